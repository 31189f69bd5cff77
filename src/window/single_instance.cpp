// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include "localization/gnugettext.h"

namespace {

// Settles which process owns a settings file. Start first tries HandOver, which connects to the
// socket named after that file and sends the command line; when nobody is there, Listen takes the
// name. On the listening side TakeConnection checks the peer, ReadMessage collects one framed
// message, answers it and emits activated. FName and FProblem carry the state between the steps:
// an empty FName means that no usable folder was found, so HandOver reports Unavailable and Listen
// fails, with the reason left in FProblem.
constexpr int kConnectMs = 500;
constexpr int kTransferMs = 2000;
constexpr char kMagic[4] = {'V', 'V', 'H', '1'};
constexpr qsizetype kHeaderBytes = 8;  // the magic, then the length of what follows
const QByteArray kTaken = QByteArrayLiteral("ok");

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Big-endian whatever the host's byte order, so that both ends read the same number; ReadUint32 is
// its counterpart.
void AppendUint32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToBigEndian(value, bytes);
  out.append(bytes, 4);
}

quint32 ReadUint32(const char* bytes) { return qFromBigEndian<quint32>(bytes); }

// Gives nullopt when the kernel cannot name the peer, which PeerIsThisUser counts as a stranger.
std::optional<uid_t> PeerCredentialsUid(qintptr descriptor) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) !=
      0)
    return std::nullopt;
  return credentials.uid;
}

// What is at a socket's name: a listener that takes connections, or a file left by a crashed
// one, which refuses them.
enum class TNameState { Answers, Refuses, Gone, Other };

// Makes one plain connect and closes it at once, so a live listener merely sees a connection that
// ends without a message. Listen uses the result to tell a socket in use from a leftover file.
TNameState ProbeName(const QString& name, int* err) {
  const QByteArray path = QFile::encodeName(name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too: the last byte must stay zero to end the name.
  if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
    *err = ENAMETOOLONG;
    return TNameState::Other;
  }
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *err = errno;
    return TNameState::Other;
  }
  const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  *err = rc == 0 ? 0 : errno;
  ::close(fd);
  if (rc == 0 || *err == EAGAIN) return TNameState::Answers;  // EAGAIN: its backlog is full
  if (*err == ECONNREFUSED) return TNameState::Refuses;
  if (*err == ENOENT) return TNameState::Gone;
  return TNameState::Other;
}

}  // namespace

// Gives an empty text when the folder is fit, otherwise the reason. A folder that already exists
// is no error for mkdir, but it then has to pass the same checks as a new one.
QString TSingleInstance::CheckSocketFolder(const QString& folder, bool create) {
  const QByteArray path = QFile::encodeName(folder);
  if (create && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
    return Translate("cannot make %1: %2").arg(folder, ErrnoText(errno));
  // lstat: a link is refused, not followed; another user may have put it there.
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0)
    return Translate("cannot read %1: %2").arg(folder, ErrnoText(errno));
  if (S_ISLNK(st.st_mode)) return Translate("%1 is a symbolic link").arg(folder);
  if (!S_ISDIR(st.st_mode)) return Translate("%1 is not a folder").arg(folder);
  if (st.st_uid != ::geteuid()) return Translate("%1 belongs to another user").arg(folder);
  // Any group or other bit is enough to refuse: 0750 & 077 leaves 050, and the text then shows the
  // mode in octal as 750.
  if ((st.st_mode & 077) != 0)
    return Translate("%1 is open to other users (mode %2)")
        .arg(folder, QString::number(st.st_mode & 07777, 8));
  return QString();
}

// A runtime folder from the environment must already exist; only the fallback in the temporary
// folder is created. If the runtime folder is unfit, the result is empty and the fallback is not
// tried.
QString TSingleInstance::SocketFolder(QString* problem) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // The shared temporary folder is writable by all: a folder of our own inside it.
  const QString folder = !runtime.isEmpty()
                             ? runtime
                             : QDir::tempPath() + QStringLiteral("/vantoview-%1").arg(::geteuid());
  QString why = CheckSocketFolder(folder, runtime.isEmpty());
  if (problem != nullptr) *problem = why;
  return why.isEmpty() ? folder : QString();
}

QString TSingleInstance::ServerName(const QString& settingsFile) {
  return ServerName(settingsFile, SocketFolder(nullptr));
}

// Hashes the user id and the canonical path, so that links and relative spellings of one file meet
// at one socket. The name adds a fixed 43 characters to the folder (11 for "/vantoview-", 32 hex
// digits), however long the settings path is, which matters because ProbeName shows how short a
// socket path must be.
QString TSingleInstance::ServerName(const QString& settingsFile, const QString& folder) {
  if (folder.isEmpty()) return QString();
  const QFileInfo info(settingsFile);
  // The file may not exist yet (first start): its folder is then what makes it unique.
  const QString canonical = info.exists() ? info.canonicalFilePath()
                                          : QFileInfo(info.absolutePath()).canonicalFilePath() +
                                                QLatin1Char('/') + info.fileName();
  const QByteArray key = QByteArray::number(::geteuid()) + '\0' + canonical.toUtf8();
  return folder + QStringLiteral("/vantoview-") +
         QString::fromLatin1(
             QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

// An unfit folder does not stop construction: FName stays empty, FProblem keeps the reason, and
// HandOver and Listen test FName first.
TSingleInstance::TSingleInstance(const QString& settingsFile, QObject* parent)
    : QObject(parent), FSettingsFile(settingsFile) {
  QString problem;
  FName = ServerName(settingsFile, SocketFolder(&problem));
  FProblem = problem;
}

TSingleInstance::TSingleInstance(const QString& settingsFile, const QString& folder,
                                 QObject* parent)
    : QObject(parent), FSettingsFile(settingsFile) {
  FProblem = CheckSocketFolder(folder, true);
  if (FProblem.isEmpty()) FName = ServerName(settingsFile, folder);
}

TSingleInstance::~TSingleInstance() = default;

void TSingleInstance::SetPeerUid(TPeerUid peerUid) { FPeerUid = std::move(peerUid); }

// An unset FPeerUid falls back to the kernel's answer. An unknown uid counts as a mismatch, so a
// failed lookup refuses the peer.
bool TSingleInstance::PeerIsThisUser(qintptr descriptor) const {
  const std::optional<uid_t> uid = FPeerUid ? FPeerUid(descriptor) : PeerCredentialsUid(descriptor);
  return uid.has_value() && *uid == ::geteuid();
}

// The layout is the magic, the body's length, the argument count, then a length and UTF-8 bytes
// per argument. For "-a" and "b" the body is 4 + (4 + 2) + (4 + 1) = 15 bytes and the message 23.
// No limits are applied here; the receiver enforces them.
QByteArray TSingleInstance::EncodeArguments(const QStringList& arguments) {
  QByteArray body;
  AppendUint32(body, static_cast<quint32>(arguments.size()));
  for (const QString& argument : arguments) {
    const QByteArray utf8 = argument.toUtf8();
    AppendUint32(body, static_cast<quint32>(utf8.size()));
    body += utf8;
  }
  QByteArray message(kMagic, sizeof kMagic);
  AppendUint32(message, static_cast<quint32>(body.size()));
  return message + body;
}

std::optional<QStringList> TSingleInstance::DecodeArguments(const QByteArray& message) {
  // The shortest valid message is 12 bytes: the header and a count of zero. The size test comes
  // first because ReadUint32 reads bytes 4 to 7 unchecked.
  if (message.size() < kHeaderBytes + 4 || message.size() > kMaxMessageBytes ||
      !message.startsWith(QByteArrayView(kMagic, sizeof kMagic)) ||
      ReadUint32(message.constData() + 4) != static_cast<quint32>(message.size() - kHeaderBytes))
    return std::nullopt;
  const char* data = message.constData();
  qsizetype at = kHeaderBytes;
  const quint32 count = ReadUint32(data + at);
  at += 4;
  // Checked before reserve, so a made-up count cannot ask for a huge allocation.
  if (count > static_cast<quint32>(kMaxArguments)) return std::nullopt;
  QStringList arguments;
  arguments.reserve(static_cast<qsizetype>(count));
  for (quint32 i = 0; i < count; ++i) {
    if (message.size() - at < 4) return std::nullopt;
    const quint32 length = ReadUint32(data + at);
    at += 4;
    // Compared with what is left rather than by adding to at, so a huge length cannot overflow and
    // at never passes the end.
    if (length > static_cast<quint32>(message.size() - at)) return std::nullopt;
    arguments << QString::fromUtf8(data + at, static_cast<qsizetype>(length));
    at += length;
  }
  // Bytes after the last argument make the whole message invalid.
  if (at != message.size()) return std::nullopt;
  return arguments;
}

// Blocks on the socket's own waits and so needs no running event loop. The limits apply per wait,
// not to the exchange as a whole.
TSingleInstance::THandOver TSingleInstance::HandOver(const QStringList& arguments) {
  if (FName.isEmpty()) return THandOver::Unavailable;
  QLocalSocket socket;
  socket.connectToServer(FName);
  if (!socket.waitForConnected(kConnectMs)) {
    switch (socket.error()) {
      // Either there is no file at the name, or there is one with no listener behind it; both mean
      // that this launch may listen. A timeout is kept apart, since it suggests a live instance
      // that must not be doubled.
      case QLocalSocket::ServerNotFoundError:
      case QLocalSocket::ConnectionRefusedError: return THandOver::NoInstance;
      case QLocalSocket::SocketTimeoutError: return THandOver::NoAnswer;
      default: FProblem = socket.errorString(); return THandOver::Unavailable;
    }
  }
  // Only an instance of this user is handed the command line.
  if (!PeerIsThisUser(socket.socketDescriptor())) {
    socket.abort();
    FProblem = Translate("the socket %1 is served by another user").arg(FName);
    return THandOver::Unavailable;
  }
  socket.write(EncodeArguments(arguments));
  if (!socket.waitForBytesWritten(kTransferMs)) return THandOver::NoAnswer;
  QByteArray answer;
  // The answer may come in pieces, so reading goes on until both bytes are there. A timeout or a
  // closed connection ends the loop with a short answer, which counts as NoAnswer; that is also
  // how a message the receiver rejects ends.
  while (answer.size() < kTaken.size() && socket.waitForReadyRead(kTransferMs))
    answer += socket.read(kTaken.size() - answer.size());
  return answer == kTaken ? THandOver::Taken : THandOver::NoAnswer;
}

TSingleInstance::THandOver TSingleInstance::Start(const QStringList& arguments) {
  THandOver outcome = THandOver::NoInstance;
  // The second round is for a lost race: if another launch takes the name between HandOver and
  // Listen, Listen fails and the next HandOver finds that launch.
  for (int attempt = 0; attempt < 2 && outcome == THandOver::NoInstance; ++attempt) {
    outcome = HandOver(arguments);
    if (outcome == THandOver::NoInstance && Listen()) return outcome;
  }
  if (outcome == THandOver::NoInstance) outcome = THandOver::Unavailable;  // Listen failed
  if (outcome == THandOver::NoAnswer)
    FProblem = Translate("the window for %1 runs but does not answer; no second window is started")
                   .arg(FSettingsFile);
  else if (outcome == THandOver::Unavailable)
    FProblem = Translate("one window per settings file is off for this run: %1").arg(FProblem);
  return outcome;
}

// Tries up to three times, because clearing a leftover file or finding the name gone only makes
// the next listen possible. Each failure drops FServer and leaves its reason in FProblem.
bool TSingleInstance::Listen() {
  if (FName.isEmpty()) return false;
  FServer = std::make_unique<QLocalServer>();
  // No access options: Qt would bind elsewhere and rename over the name, replacing a live
  // instance's socket. The folder alone keeps other users out.
  FServer->setSocketOptions(QLocalServer::NoOptions);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (FServer->listen(FName)) {
      connect(FServer.get(), &QLocalServer::newConnection, this, &TSingleInstance::TakeConnection);
      return true;
    }
    // Only a taken name is worth probing; other errors leave the loop, and the server's own text
    // is reported below.
    if (FServer->serverError() != QAbstractSocket::AddressInUseError) break;
    int err = 0;
    switch (ProbeName(FName, &err)) {
      case TNameState::Answers:
        FProblem = Translate("another instance already listens at %1").arg(FName);
        FServer.reset();
        return false;
      case TNameState::Refuses: {
        // Left over from a crash; only a socket file is removed.
        struct stat st {};
        // ENOENT from unlink is accepted: the file is gone, which is all the next attempt needs.
        if (::lstat(QFile::encodeName(FName).constData(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            (::unlink(QFile::encodeName(FName).constData()) != 0 && errno != ENOENT)) {
          FProblem = Translate("cannot replace %1").arg(FName);
          FServer.reset();
          return false;
        }
        break;
      }
      case TNameState::Gone: break;
      case TNameState::Other:
        FProblem = ErrnoText(err);
        FServer.reset();
        return false;
    }
  }
  FProblem = FServer->errorString();
  FServer.reset();
  return false;
}

void TSingleInstance::TakeConnection() {
  // One newConnection signal may stand for several waiting connections, so the queue is emptied.
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // A sender that stalls is not waited for.
    QTimer::singleShot(kReceiveMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadMessage(socket); });
  }
}

// Runs again at each readyRead and keeps no state of its own: the header is peeked, not read, so
// the bytes stay buffered until the message is whole.
void TSingleInstance::ReadMessage(QLocalSocket* socket) {
  const qint64 available = socket->bytesAvailable();
  if (available < kHeaderBytes) return;
  const QByteArray header = socket->peek(kHeaderBytes);
  // Summed in 64 bits, so even the largest length field cannot wrap round and slip under
  // kMaxMessageBytes. A length of 15 gives a total of 23.
  const qint64 total = kHeaderBytes + ReadUint32(header.constData() + 4);
  // A bad header is dropped at once, without waiting for the rest. More bytes than announced are
  // refused as well, as a connection carries a single message.
  if (!header.startsWith(QByteArrayView(kMagic, sizeof kMagic)) || total > kMaxMessageBytes ||
      available > total) {
    socket->abort();
    return;
  }
  if (available < total) return;  // the rest is on its way
  const std::optional<QStringList> arguments = DecodeArguments(socket->read(total));
  if (!arguments) {
    socket->abort();
    return;
  }
  // The answer goes out before activated is emitted, so slow handlers do not use up the time the
  // sender waits. The arguments are already copied out of the socket by then.
  socket->write(kTaken);
  socket->disconnectFromServer();
  emit activated(*arguments);
}
