// The log memo of a window as the device classes see it. Lines written from another thread are
// handed to the main thread; the widget is only ever touched there.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "platform/memo.h"

namespace brevan::gui {

class WidgetMemo : public platform::Memo {
 public:
  explicit WidgetMemo(QPlainTextEdit* edit = nullptr) : edit_(edit) {}
  void Attach(QPlainTextEdit* edit) { edit_ = edit; }

  void AppendLine(const std::string& line) override;
  void Clear() override;

 private:
  // Runs fn on the widget's thread: at once there, queued from anywhere else.
  void OnWidgetThread(std::function<void(QPlainTextEdit&)> fn);

  QPointer<QPlainTextEdit> edit_;
};

}  // namespace brevan::gui
