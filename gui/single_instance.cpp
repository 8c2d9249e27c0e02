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

bool SingleInstance::TryLock() {
  if (server_) return true;
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (!server->listen(socketName_)) return false;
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
