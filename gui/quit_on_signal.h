// SIGTERM and SIGINT (logout, Ctrl+C in a terminal, a test harness) close the program the way
// its tray menu does, so that the service thread is stopped and the tray icon removed.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace brevan::gui {

class QuitOnSignal : public QObject {
  Q_OBJECT

 public:
  // `close` runs on the main thread once per signal received.
  explicit QuitOnSignal(std::function<void()> close, QObject* parent = nullptr);
  ~QuitOnSignal() override;

 private:
  std::function<void()> close_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace brevan::gui
