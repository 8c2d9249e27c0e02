/*
 * Sends each memo write through OnWidgetThread, which runs it at once on the widget's thread and
 * otherwise posts it to a queue bound to that widget.
 */
#include "gui/widget_memo.h"

#include <QThread>

namespace brevan::gui {

void WidgetMemo::Attach(QPlainTextEdit* edit) {
  queue_.reset();
  edit_ = edit;
  if (edit) queue_ = std::make_unique<MainThreadQueue>(edit);
}

void WidgetMemo::OnWidgetThread(std::function<void(QPlainTextEdit&)> fn) {
  if (!edit_) return;
  if (QThread::currentThread() == edit_->thread()) {
    fn(*edit_);
    return;
  }
  // The guarded pointer is captured, so a queued write that runs after the widget is gone is
  // dropped.
  QPointer<QPlainTextEdit> target = edit_;
  queue_->Post([target, fn = std::move(fn)] {
    if (target) fn(*target);
  });
}

void WidgetMemo::AppendLine(const std::string& line) {
  OnWidgetThread(
      [text = QString::fromStdString(line)](QPlainTextEdit& e) { e.appendPlainText(text); });
}

void WidgetMemo::Clear() {
  OnWidgetThread([](QPlainTextEdit& e) { e.clear(); });
}

}  // namespace brevan::gui
