// SIGTERM and SIGINT (logout, Ctrl+C in a terminal, a test harness) close the program the way
// its tray menu does, so that the service thread is stopped and the tray icon removed. Windows
// sends a windowed program no signal; there the end of the user's session does the same.
#pragma once

#include <QObject>
#include <functional>

namespace brevan::gui {

class QuitOnSignal : public QObject {
  Q_OBJECT

 public:
  // `close` runs on the main thread once per signal received (on Windows: once the session ends,
  // and at the program's own end, when it has closed already).
  explicit QuitOnSignal(std::function<void()> close, QObject* parent = nullptr);
  ~QuitOnSignal() override;

 private:
  std::function<void()> close_;
  // What reports the request when it is an object of our own (a child, deleted before what it
  // watches); null otherwise.
  QObject* watcher_ = nullptr;
};

}  // namespace brevan::gui
