#include "gui/quit_on_signal.h"

#include <QCoreApplication>

namespace brevan::gui {

// When the user's session ends, Qt reports aboutToQuit from the system's notice, and the system
// ends the process once that has been handled: the orderly close runs there.
QuitOnSignal::QuitOnSignal(std::function<void()> close, QObject* parent)
    : QObject(parent), close_(std::move(close)) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  connect(app, &QCoreApplication::aboutToQuit, this, [this] {
    if (close_) close_();
  });
}

QuitOnSignal::~QuitOnSignal() = default;

}  // namespace brevan::gui
