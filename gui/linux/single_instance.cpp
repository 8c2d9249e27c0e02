#include "gui/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "platform/linux/runtime_folder.h"

namespace brevan::gui {

struct SingleInstance::Held {
  std::unique_ptr<QLocalServer> server;
};

namespace {

constexpr char kActivateRequest[] = "activate\n";
constexpr int kActivateTimeoutMs = 2000;

// Listens on `path`; null on failure, with `error` saying why and `inUse` whether the path was
// taken already.
std::unique_ptr<QLocalServer> Listen(const QString& path, QString& error, bool& inUse) {
  auto server = std::make_unique<QLocalServer>();
  // No access options: with them the socket is made elsewhere and renamed over the path,
  // replacing a running instance's socket instead of failing on it. The folder is private.
  if (!server->listen(path)) {
    error = server->errorString();
    inUse = server->serverError() == QAbstractSocket::AddressInUseError;
    return nullptr;
  }
  error.clear();
  return server;
}

// Whether an instance accepts on the socket; `stale` tells a socket file nobody listens on.
bool InstanceListening(const QString& path, bool& stale) {
  QLocalSocket probe;
  probe.connectToServer(path);
  const bool listening = probe.waitForConnected(kActivateTimeoutMs);
  stale = !listening && probe.error() == QLocalSocket::ConnectionRefusedError;
  probe.abort();
  return listening;
}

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
  lockName_ = QString::fromStdString(folder) + QLatin1Char('/') + name;
}

SingleInstance::~SingleInstance() = default;

LockOutcome SingleInstance::TryLock() {
  if (held_) return LockOutcome::kHolding;
  if (lockName_.isEmpty()) return LockOutcome::kUnavailable;  // lockError_ says why
  bool inUse = false;
  std::unique_ptr<QLocalServer> server = Listen(lockName_, lockError_, inUse);
  if (!server) {
    if (!inUse) return LockOutcome::kUnavailable;
    // A name in use says nothing by itself: only a running instance also accepts on it.
    bool stale = false;
    if (InstanceListening(lockName_, stale)) return LockOutcome::kHeldByInstance;
    if (!stale) return LockOutcome::kUnavailable;
    // Left by an instance that died. The folder is this user's alone, so the file is ours.
    if (!QLocalServer::removeServer(lockName_)) {
      lockError_ = QStringLiteral("cannot remove the stale socket ") + lockName_;
      return LockOutcome::kUnavailable;
    }
    server = Listen(lockName_, lockError_, inUse);
    if (!server) return LockOutcome::kUnavailable;
  }
  connect(server.get(), &QLocalServer::newConnection, this, [this, listening = server.get()] {
    while (QLocalSocket* peer = listening->nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (peer->readAll().startsWith("activate")) emit activationRequested();
        peer->disconnectFromServer();
      });
    }
  });
  held_ = std::make_unique<Held>(Held{std::move(server)});
  return LockOutcome::kHolding;
}

bool SingleInstance::ActivateRunning() {
  if (lockName_.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(lockName_);
  if (!socket.waitForConnected(kActivateTimeoutMs)) return false;
  socket.write(kActivateRequest);
  const bool sent = socket.waitForBytesWritten(kActivateTimeoutMs);
  socket.disconnectFromServer();
  return sent;
}

}  // namespace brevan::gui
