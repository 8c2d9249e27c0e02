/*
 * Turns SIGTERM and SIGINT into a call of close_ on the Qt event loop: the handler writes one byte
 * into a socket pair, and a QSocketNotifier on the other end drains it and calls close_.
 */
#include "gui/quit_on_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace brevan::gui {
namespace {

// The write end is all a signal handler may touch.
int signalPipe[2] = {-1, -1};

// Only write is called here; a full nonblocking socket drops the byte, which does no harm, since
// bytes already waiting wake the notifier.
void OnSignal(int) {
  const char byte = 1;
  (void)!::write(signalPipe[1], &byte, 1);
}

}  // namespace

QuitOnSignal::QuitOnSignal(std::function<void()> close, QObject* parent)
    : QObject(parent), close_(std::move(close)) {
  // Without the pair, no handler is installed and both signals keep their default action.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  watcher_ = notifier;
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    // Draining the nonblocking socket until empty gives one close_ for several queued signals.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (close_) close_();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
  // Default actions return before the descriptors close, so a late signal never writes to a closed
  // one.
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  // The notifier goes before the descriptor it watches.
  delete watcher_;
  watcher_ = nullptr;
  for (int& fd : signalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace brevan::gui
