// The log memo of a window as the device classes see it. Lines written from another thread are
// handed to the main thread; the widget is only ever touched there.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <memory>

#include "gui/main_thread_queue.h"
#include "platform/memo.h"

namespace brevan::gui {

class WidgetMemo : public platform::Memo {
 public:
  explicit WidgetMemo(QPlainTextEdit* edit = nullptr) { Attach(edit); }
  // On the widget's thread.
  void Attach(QPlainTextEdit* edit);

  void AppendLine(const std::string& line) override;
  void Clear() override;

 private:
  // Runs fn on the widget's thread: at once there, queued from anywhere else.
  void OnWidgetThread(std::function<void(QPlainTextEdit&)> fn);

  QPointer<QPlainTextEdit> edit_;
  std::unique_ptr<MainThreadQueue> queue_;
};

}  // namespace brevan::gui
