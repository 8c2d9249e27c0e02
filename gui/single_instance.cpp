#include "gui/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "platform/linux/runtime_folder.h"

namespace brevan::gui {
namespace {

constexpr char kActivateRequest[] = "activate\n";
constexpr int kActivateTimeoutMs = 2000;

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral(".") ||
      name == QStringLiteral("..")) {
    lockError_ = QStringLiteral("the instance name \"%1\" is not a file name").arg(name);
    return;
  }
  const std::string folder = platform::linux_os::UserRuntimeFolder();
  if (folder.empty()) {
    lockError_ = QStringLiteral("no private runtime folder");
    return;
  }
  socketName_ = QString::fromStdString(folder) + QLatin1Char('/') + name;
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Listen() {
  auto server = std::make_unique<QLocalServer>();
  // No access options: with them the socket is made elsewhere and renamed over the path,
  // replacing a running instance's socket instead of failing on it. The folder is private.
  if (!server->listen(socketName_)) {
    lockError_ = server->errorString();
    lastListenInUse_ = server->serverError() == QAbstractSocket::AddressInUseError;
    return false;
  }
  lockError_.clear();
  connect(server.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (peer->readAll().startsWith("activate")) emit activationRequested();
        peer->disconnectFromServer();
      });
    }
  });
  server_ = std::move(server);
  return true;
}

LockOutcome SingleInstance::TryLock() {
  if (server_) return LockOutcome::kHolding;
  if (socketName_.isEmpty()) return LockOutcome::kUnavailable;  // lockError_ says why
  if (Listen()) return LockOutcome::kHolding;
  if (!lastListenInUse_) return LockOutcome::kUnavailable;
  // A name in use says nothing by itself: only a running instance also accepts on it.
  bool stale = false;
  if (InstanceListening(stale)) return LockOutcome::kHeldByInstance;
  if (!stale) return LockOutcome::kUnavailable;
  // Left by an instance that died. The folder is this user's alone, so the file is ours.
  if (!QLocalServer::removeServer(socketName_)) {
    lockError_ = QStringLiteral("cannot remove the stale socket ") + socketName_;
    return LockOutcome::kUnavailable;
  }
  return Listen() ? LockOutcome::kHolding : LockOutcome::kUnavailable;
}

bool SingleInstance::InstanceListening(bool& stale) const {
  QLocalSocket probe;
  probe.connectToServer(socketName_);
  const bool listening = probe.waitForConnected(kActivateTimeoutMs);
  stale = !listening && probe.error() == QLocalSocket::ConnectionRefusedError;
  probe.abort();
  return listening;
}

bool SingleInstance::ActivateRunning() {
  if (socketName_.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(socketName_);
  if (!socket.waitForConnected(kActivateTimeoutMs)) return false;
  socket.write(kActivateRequest);
  const bool sent = socket.waitForBytesWritten(kActivateTimeoutMs);
  socket.disconnectFromServer();
  return sent;
}

}  // namespace brevan::gui
