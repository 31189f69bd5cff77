// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

namespace {

constexpr int kConnectMs = 500;
constexpr int kTransferMs = 2000;
// A command line is a few hundred bytes; anything far larger is not a launch of ours.
constexpr qint64 kMaxMessage = 1 << 20;

}  // namespace

TSingleInstance::TSingleInstance(const QString& settingsFile, QObject* parent)
    : QObject(parent), FName(ServerName(settingsFile)) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::ServerName(const QString& settingsFile) {
  const QFileInfo info(settingsFile);
  // The file may not exist yet (first start): its folder is then what makes it unique.
  const QString canonical = info.exists() ? info.canonicalFilePath()
                                          : QFileInfo(info.absolutePath()).canonicalFilePath() +
                                                QLatin1Char('/') + info.fileName();
  const QByteArray key = QByteArray::number(::getuid()) + '\0' + canonical.toUtf8();
  return QStringLiteral("vantoview-") +
         QString::fromLatin1(
             QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

bool TSingleInstance::HandOver(const QStringList& arguments) {
  QLocalSocket socket;
  socket.connectToServer(FName);
  if (!socket.waitForConnected(kConnectMs)) return false;
  QByteArray message;
  {
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
  }
  socket.write(message);
  if (!socket.waitForBytesWritten(kTransferMs)) return false;
  // The running instance answers once it has taken the arguments.
  return socket.waitForReadyRead(kTransferMs) && socket.readAll() == "ok";
}

bool TSingleInstance::Listen() {
  FServer = std::make_unique<QLocalServer>();
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(FName)) {
    // Nobody answered HandOver, so a socket of that name is left over from a crash.
    QLocalServer::removeServer(FName);
    if (!FServer->listen(FName)) return false;
  }
  connect(FServer.get(), &QLocalServer::newConnection, this, &TSingleInstance::TakeConnection);
  return true;
}

void TSingleInstance::TakeConnection() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto stream = std::make_shared<QDataStream>(socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, stream] {
      // The arguments may come in pieces: wait until they are whole.
      stream->startTransaction();
      QStringList arguments;
      *stream >> arguments;
      if (!stream->commitTransaction()) {
        if (socket->bytesAvailable() > kMaxMessage) socket->abort();
        return;
      }
      socket->write("ok");
      socket->flush();
      emit activated(arguments);
    });
  }
}
