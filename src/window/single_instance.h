// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One window per settings file: a second launch with the same file hands its command line to
// the running one, which comes to the front, and ends. Another settings file (another server)
// gets a window of its own.
//
// Other local users are hostile: the socket lives in a folder only this user can write, both
// ends check that the other runs as this user, a socket that answers is never replaced, and a
// hand-over message is bounded and must arrive whole within a short time.
#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  // At most this many arguments of at most this many bytes in all; a command line is far less.
  static constexpr int kMaxArguments = 256;
  static constexpr qint64 kMaxMessageBytes = 64 * 1024;
  // A message not whole within this time after the connection is dropped.
  static constexpr int kReceiveMs = 1000;

  // The folder for the sockets: $XDG_RUNTIME_DIR when set, else <temp>/vantoview-<uid>, made
  // when missing. Empty, with problem set, when it is not a folder that only this user can
  // write (a symbolic link, another owner, group or other bits in its mode).
  static QString SocketFolder(QString* problem);
  // The checks above for one folder; made with mode 0700 when missing and create is set. An
  // empty text: fit for the sockets.
  static QString CheckSocketFolder(const QString& folder, bool create);

  // The socket for a settings file: the same for the same file, whoever spells its path.
  // Empty when there is no safe folder.
  static QString ServerName(const QString& settingsFile);
  static QString ServerName(const QString& settingsFile, const QString& folder);

  // In the folder SocketFolder() gives; Problem() says why not when there is none.
  explicit TSingleInstance(const QString& settingsFile, QObject* parent = nullptr);
  // In the given folder, which is checked as SocketFolder() checks its own.
  TSingleInstance(const QString& settingsFile, const QString& folder, QObject* parent);
  ~TSingleInstance() override;

  enum class THandOver {
    Taken,        // an instance runs and took the arguments: this launch ends
    NoInstance,   // nobody listens: this launch is the instance (Start: and listens)
    NoAnswer,     // an instance runs but did not take them (busy or stopped)
    Unavailable,  // no safe folder, or the listener runs as another user: see Problem()
  };
  // What a launch does: hands the arguments over, or else listens itself (and hands over after
  // all when another launch began to listen in between). Problem() then holds the line to
  // print for NoAnswer and Unavailable.
  THandOver Start(const QStringList& arguments);
  THandOver HandOver(const QStringList& arguments);
  // Listens for later launches. A socket file left by a crashed instance, one that refuses
  // connections, is replaced; one that answers never is. False: see Problem().
  bool Listen();
  QString Problem() const { return FProblem; }

  // The user id of the process at the other end of a local socket; SO_PEERCRED unless replaced
  // (tests pose as another user with it).
  using TPeerUid = std::function<std::optional<uid_t>(qintptr descriptor)>;
  void SetPeerUid(TPeerUid peerUid);

  // The message that carries a command line, and its reading: nullopt for anything but one
  // whole, well-formed message within the bounds.
  static QByteArray EncodeArguments(const QStringList& arguments);
  static std::optional<QStringList> DecodeArguments(const QByteArray& message);

 signals:
  void activated(const QStringList& arguments);

 private:
  void TakeConnection();
  void ReadMessage(QLocalSocket* socket);
  bool PeerIsThisUser(qintptr descriptor) const;

  QString FSettingsFile;
  QString FName;
  QString FProblem;
  TPeerUid FPeerUid;
  std::unique_ptr<QLocalServer> FServer;
};
