#include "gui/single_instance.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace brevan::gui {
namespace {

constexpr char kActivateRequest[] = "activate\n";
constexpr int kActivateTimeoutMs = 2000;

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), socketName_(name + QStringLiteral(".") + QString::number(::getuid())) {}

SingleInstance::~SingleInstance() = default;

LockOutcome SingleInstance::TryLock() {
  if (server_) return LockOutcome::kHolding;
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (!server->listen(socketName_)) {
    lockError_ = server->errorString();
    // A name in use says nothing by itself: only a running instance also accepts on it.
    const bool inUse = server->serverError() == QAbstractSocket::AddressInUseError;
    return inUse && InstanceListening() ? LockOutcome::kHeldByInstance : LockOutcome::kUnavailable;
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
  return LockOutcome::kHolding;
}

bool SingleInstance::InstanceListening() const {
  QLocalSocket probe;
  probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  probe.connectToServer(socketName_);
  const bool listening = probe.waitForConnected(kActivateTimeoutMs);
  probe.abort();
  return listening;
}

bool SingleInstance::ActivateRunning() {
  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(socketName_);
  if (!socket.waitForConnected(kActivateTimeoutMs)) return false;
  socket.write(kActivateRequest);
  const bool sent = socket.waitForBytesWritten(kActivateTimeoutMs);
  socket.disconnectFromServer();
  return sent;
}

}  // namespace brevan::gui
