/*
 * Lets a second start find the copy already running on the same program folder. The running copy
 * listens on a local socket named by InstanceName; the newcomer sends one line, waits for "ok" and
 * reports whether it came.
 */
#include "app/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/filesystem.h"

namespace pm {
namespace {

constexpr char kRaise[] = "raise\n";

}  // namespace

QString InstanceName(const Text& programDir) {
  const QString native = QString::fromStdString(fs::NativePath(programDir));
  // Resolves links, so different paths to one folder give one name; it is empty for a folder that
  // does not exist, and then the path as given is hashed.
  const QString canonical = QDir(native).canonicalPath();
  // A hash keeps the name short and free of slashes however long the path is.
  const QByteArray hash = QCryptographicHash::hash((canonical.isEmpty() ? native : canonical).toUtf8(),
                                                   QCryptographicHash::Sha256)
                              .toHex()
                              .left(24);
  return QStringLiteral("pressmill-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(hash));
}

// The timeout applies to each wait separately, so a silent peer can hold the caller for up to
// three times as long.
bool RaiseRunningCopy(const QString& name, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kRaise);
  socket.waitForBytesWritten(timeoutMs);
  // The answer says the copy took the request (and is not a stale socket).
  const bool answered = socket.waitForReadyRead(timeoutMs) && socket.readAll().startsWith("ok");
  socket.disconnectFromServer();
  return answered;
}

InstanceListener::InstanceListener(const QString& name, std::function<void()> onRaise)
    : server_(new QLocalServer(this)), onRaise_(std::move(onRaise)) {
  // Only this account may connect.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    // A socket file left by a copy that was killed answers nobody.
    QLocalServer::removeServer(name);
    server_->listen(name);
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        // A line can arrive in pieces; an incomplete one stays buffered until the next readyRead.
        if (!client->canReadLine()) return;
        if (client->readLine().startsWith("raise")) {
          client->write("ok\n");
          // Sends the answer before the callback runs, so a slow callback does not use up the
          // other side's timeout.
          client->flush();
          if (onRaise_) onRaise_();
        }
      });
    }
  });
}

InstanceListener::~InstanceListener() = default;

// False when the second attempt to listen failed too.
bool InstanceListener::Listening() const { return server_->isListening(); }

}  // namespace pm
