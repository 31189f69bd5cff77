// SPDX-License-Identifier: GPL-3.0-or-later
// One window per settings file, attacked: an unsafe socket folder, a listener or a sender of
// another user, a live instance that must not be replaced, a socket left by a crash, and
// senders of garbage or of nothing.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <future>
#include <thread>

#include "catalog_files.h"
#include "qt_print.h"
#include "wait_until.h"
#include "window/single_instance.h"

// Found by argument-dependent lookup, so beside the class: outside any namespace.
void PrintTo(TSingleInstance::THandOver outcome, std::ostream* os) {
  *os << static_cast<int>(outcome);
}

namespace {

using THandOver = TSingleInstance::THandOver;

sockaddr_un AddressOf(const QString& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name);
  std::memcpy(address.sun_path, path.constData(),
              std::min<std::size_t>(path.size(), sizeof address.sun_path - 1));
  return address;
}

// A plain listening socket at a name, as a squatter, a stopped instance or a crash leaves it.
class TRawListener {
 public:
  explicit TRawListener(const QString& name) {
    FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = AddressOf(name);
    FOk = FFd >= 0 &&
          ::bind(FFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(FFd, 4) == 0;
  }
  ~TRawListener() { Close(); }
  bool Ok() const { return FOk; }
  void Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }
  // Takes one connection and what it sends within waitMs.
  QByteArray AcceptAndRead(int waitMs) {
    pollfd ready{FFd, POLLIN, 0};
    if (::poll(&ready, 1, waitMs) <= 0) return "(no connection)";
    const int client = ::accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
    QByteArray got;
    char buffer[4096];
    pollfd in{client, POLLIN, 0};
    while (::poll(&in, 1, waitMs) > 0) {
      const ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, n);
    }
    ::close(client);
    return got;
  }

 private:
  int FFd = -1;
  bool FOk = false;
};

// Connects, sends the bytes, keeps the connection open and returns all that comes back until
// the other end closes it; "(open)" if it is still open after kWaitMs.
QByteArray Exchange(const QString& name, const QByteArray& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(name);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "(no connection)";
  }
  if (!bytes.isEmpty() && ::write(fd, bytes.constData(), bytes.size()) != bytes.size()) {
    ::close(fd);
    return "(not sent)";
  }
  QByteArray got;
  char buffer[256];
  for (;;) {
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, kWaitMs) <= 0) {
      got = "(open)";
      break;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, n);
  }
  ::close(fd);
  return got;
}

// Runs fn on another thread while this one runs its events (where the listening instance
// answers), and returns its result.
template <typename T>
T OffThread(std::function<T()> fn) {
  auto result = std::async(std::launch::async, std::move(fn));
  EXPECT_TRUE(WaitUntil(
      [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      3 * kWaitMs));
  return result.get();
}

THandOver HandOverOffThread(const QString& settings, const QString& folder,
                            const QStringList& arguments, TSingleInstance::TPeerUid peerUid = {}) {
  return OffThread<THandOver>([=] {
    TSingleInstance launch(settings, folder, nullptr);
    if (peerUid) launch.SetPeerUid(peerUid);
    return launch.HandOver(arguments);
  });
}

ino_t InodeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FFolder = FDir.filePath(QStringLiteral("sockets"));
    ASSERT_EQ(TSingleInstance::CheckSocketFolder(FFolder, true), "");
    FSettings = FDir.filePath(QStringLiteral("one.ini"));
    FName = TSingleInstance::ServerName(FSettings, FFolder);
  }

  QTemporaryDir FDir;
  QString FFolder, FSettings, FName;
};

TEST_F(SingleInstance, TheFolderIsOneOnlyThisUserCanWrite) {
  const QString good = FDir.filePath(QStringLiteral("good"));
  ASSERT_EQ(TSingleInstance::CheckSocketFolder(good, true), "");
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(good).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  const QString open = FDir.filePath(QStringLiteral("open"));
  ASSERT_TRUE(QDir().mkdir(open));
  ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
  const QString link = FDir.filePath(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(good, link));
  const QString file = FDir.filePath(QStringLiteral("file"));
  ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
  const QString foreign = FDir.filePath(QStringLiteral("foreign"));
  ASSERT_TRUE(QDir().mkdir(foreign));
  ASSERT_EQ(::chmod(QFile::encodeName(foreign).constData(), 0700), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
  }

  const struct {
    const char* Name;
    QString Folder;
    QString Problem;
  } cases[] = {
      {"made now", FDir.filePath(QStringLiteral("new")), QString()},
      {"there already", good, QString()},
      {"mode 0777", open, open + " is open to other users (mode 777)"},
      {"symbolic link", link, link + " is a symbolic link"},
      {"a file", file, file + " is not a folder"},
      {"another owner", foreign, root ? foreign + " belongs to another user" : QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Problem.isEmpty() && c.Folder == foreign) continue;  // only root can give it away
    EXPECT_EQ(TSingleInstance::CheckSocketFolder(c.Folder, true), c.Problem);
    // No socket there: neither handed over nor listened.
    if (c.Problem.isEmpty()) continue;
    TSingleInstance instance(FSettings, c.Folder, nullptr);
    EXPECT_EQ(instance.Start({}), THandOver::Unavailable);
    EXPECT_EQ(instance.Problem(), "one window per settings file is off for this run: " + c.Problem);
    EXPECT_EQ(QDir(c.Folder).entryList(QDir::System | QDir::NoDotAndDotDot).size(), 0);
  }
  EXPECT_TRUE(TSingleInstance::CheckSocketFolder(FDir.filePath(QStringLiteral("a/b")), true)
                  .startsWith("cannot make " + FDir.filePath(QStringLiteral("a/b")) + ": "));
}

TEST_F(SingleInstance, FolderComesFromTheRuntimeDirectoryOrIsMadeInTheTemporaryOne) {
  const QString runtime = FDir.filePath(QStringLiteral("runtime"));
  ASSERT_EQ(TSingleInstance::CheckSocketFolder(runtime, true), "");
  const QString temp = FDir.filePath(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkdir(temp));
  const TScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp).constData());
  QString problem;
  {
    const TScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime).constData());
    EXPECT_EQ(TSingleInstance::SocketFolder(&problem), runtime);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0755), 0);
    EXPECT_EQ(TSingleInstance::SocketFolder(&problem), "");
    EXPECT_EQ(problem, runtime + " is open to other users (mode 755)");
    EXPECT_EQ(TSingleInstance::ServerName(FSettings), "");
  }
  const TScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
  const QString own = temp + QStringLiteral("/vantoview-%1").arg(::geteuid());
  EXPECT_EQ(TSingleInstance::SocketFolder(&problem), own);
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(TSingleInstance::ServerName(FSettings).startsWith(own + "/vantoview-"));
  // Taken by someone else before us: refused, not used.
  ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0733), 0);
  EXPECT_EQ(TSingleInstance::SocketFolder(&problem), "");
  EXPECT_EQ(problem, own + " is open to other users (mode 733)");
}

TEST_F(SingleInstance, HandsTheArgumentsOverToTheRunningOne) {
  TSingleInstance running(FSettings, FFolder, nullptr);
  ASSERT_EQ(running.Start({}), THandOver::NoInstance);
  QSignalSpy activated(&running, &TSingleInstance::activated);
  const QStringList arguments = {
      "vantoview",        "--server", "10.0.0.1:1030", "", QString::fromUtf8("--lang=ру"),
      QString(3000, u'x')};
  // The same file spelt another way names the same socket.
  const QString spelt = FDir.path() + "/./one.ini";
  EXPECT_EQ(HandOverOffThread(spelt, FFolder, arguments), THandOver::Taken);
  ASSERT_TRUE(WaitUntil([&] { return activated.size() == 1; }));
  EXPECT_EQ(activated[0][0].toStringList(), arguments);
  // Another settings file: no instance.
  EXPECT_EQ(HandOverOffThread(FDir.filePath("two.ini"), FFolder, arguments), THandOver::NoInstance);
}

// The other end must run as this user: a listener of another user is handed nothing, a sender
// of another user is not heard.
TEST_F(SingleInstance, NothingGoesToOrComesFromAnotherUser) {
  {
    TRawListener squatter(FName);
    ASSERT_TRUE(squatter.Ok());
    auto received = std::async(std::launch::async, [&] { return squatter.AcceptAndRead(kWaitMs); });
    TSingleInstance launch(FSettings, FFolder, nullptr);
    launch.SetPeerUid([](qintptr) { return std::optional<uid_t>(65534); });
    EXPECT_EQ(launch.Start({"vantoview", "--server", "10.0.0.1"}), THandOver::Unavailable);
    EXPECT_EQ(launch.Problem(), "one window per settings file is off for this run: the socket " +
                                    FName + " is served by another user");
    EXPECT_EQ(received.get(), "");  // connected, and then not one byte
  }
  ::unlink(QFile::encodeName(FName).constData());

  TSingleInstance running(FSettings, FFolder, nullptr);
  running.SetPeerUid([](qintptr) { return std::optional<uid_t>(65534); });
  ASSERT_TRUE(running.Listen());
  QSignalSpy activated(&running, &TSingleInstance::activated);
  EXPECT_EQ(HandOverOffThread(FSettings, FFolder, {"vantoview"}), THandOver::NoAnswer);
  QCoreApplication::processEvents();
  EXPECT_EQ(activated.size(), 0);
}

// A name that answers belongs to a live instance, however slow it is: never replaced. Only a
// name that refuses connections is left over from a crash.
TEST_F(SingleInstance, ALiveInstanceIsNeverReplacedAStaleSocketIs) {
  {
    // Stopped or busy: it takes connections into its queue but never answers.
    TRawListener busy(FName);
    ASSERT_TRUE(busy.Ok());
    const ino_t inode = InodeOf(FName);
    TSingleInstance launch(FSettings, FFolder, nullptr);
    EXPECT_EQ(launch.Start({"vantoview"}), THandOver::NoAnswer);
    EXPECT_EQ(launch.Problem(), "the window for " + FSettings +
                                    " runs but does not answer; no second window is "
                                    "started");
    EXPECT_FALSE(launch.Listen());
    EXPECT_EQ(InodeOf(FName), inode);
    EXPECT_EQ(busy.AcceptAndRead(1000).left(4), "VVH1");  // the socket still is the busy one's
  }
  // The busy one has gone without removing its socket, as a crash leaves it.
  ASSERT_NE(InodeOf(FName), 0u);
  TSingleInstance running(FSettings, FFolder, nullptr);
  ASSERT_EQ(running.Start({}), THandOver::NoInstance);
  QSignalSpy activated(&running, &TSingleInstance::activated);

  // A live instance: another launch may not listen in its place, and it keeps being handed over.
  const ino_t inode = InodeOf(FName);
  TSingleInstance second(FSettings, FFolder, nullptr);
  EXPECT_FALSE(second.Listen());
  EXPECT_EQ(second.Problem(), "another instance already listens at " + FName);
  EXPECT_EQ(InodeOf(FName), inode);
  EXPECT_EQ(HandOverOffThread(FSettings, FFolder, {"vantoview", "again"}), THandOver::Taken);
  EXPECT_TRUE(WaitUntil([&] { return activated.size() == 1; }));
}

TEST_F(SingleInstance, SomethingElseAtTheNameIsLeftAlone) {
  {
    QFile file(FName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
  }
  TSingleInstance launch(FSettings, FFolder, nullptr);
  EXPECT_EQ(launch.Start({}), THandOver::Unavailable);
  QFile file(FName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "mine");
}

QByteArray Message(quint32 declared, const QByteArray& body) {
  char length[4];
  qToBigEndian(declared, length);
  return QByteArray("VVH1") + QByteArray(length, 4) + body;
}

QByteArray Uint32(quint32 value) {
  char bytes[4];
  qToBigEndian(value, bytes);
  return QByteArray(bytes, 4);
}

// Only one whole, well-formed message within the bounds is taken; anything else, sent at once,
// slowly or not at all, ends with the connection closed and nothing taken.
TEST_F(SingleInstance, GarbageAndSlowSendersAreDropped) {
  TSingleInstance running(FSettings, FFolder, nullptr);
  ASSERT_TRUE(running.Listen());
  QSignalSpy activated(&running, &TSingleInstance::activated);
  const QByteArray good = TSingleInstance::EncodeArguments({"vantoview", "x"});
  const QByteArray oneArgument = Uint32(1) + Uint32(2) + "ab";
  const struct {
    const char* Name;
    QByteArray Bytes;
    QByteArray Answer;
  } cases[] = {
      {"a whole message", good, "ok"},
      {"HTTP", "GET / HTTP/1.0\r\n\r\n", ""},
      {"a gigabyte announced", Message(1u << 30, oneArgument), ""},
      {"the bound plus one", Message(TSingleInstance::kMaxMessageBytes - 7, oneArgument), ""},
      {"a million arguments", Message(8, Uint32(1000000) + Uint32(0)), ""},
      {"an argument past the end", Message(8, Uint32(1) + Uint32(100)), ""},
      {"bytes after the message", good + "x", ""},
      {"stalls after the header", Message(100, "abc"), ""},
      {"stalls inside the header", "VVH", ""},
      {"sends nothing", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString name = FName;
    const QByteArray bytes = c.Bytes;
    EXPECT_EQ(OffThread<QByteArray>([name, bytes] { return Exchange(name, bytes); }), c.Answer);
  }
  QCoreApplication::processEvents();
  ASSERT_EQ(activated.size(), 1);
  EXPECT_EQ(activated[0][0].toStringList(), (QStringList{"vantoview", "x"}));
}

TEST(SingleInstanceMessage, IsReadOnlyWholeAndWithinItsBounds) {
  const QStringList arguments = {"vantoview", "", QString::fromUtf8("карта"), "--lang=en"};
  const QByteArray message = TSingleInstance::EncodeArguments(arguments);
  EXPECT_EQ(TSingleInstance::DecodeArguments(message), arguments);
  EXPECT_EQ(TSingleInstance::DecodeArguments(TSingleInstance::EncodeArguments({})), QStringList());
  for (qsizetype cut = 0; cut < message.size(); ++cut)
    EXPECT_EQ(TSingleInstance::DecodeArguments(message.left(cut)), std::nullopt) << cut;
  const QStringList many(TSingleInstance::kMaxArguments + 1, QStringLiteral("a"));
  EXPECT_EQ(TSingleInstance::DecodeArguments(TSingleInstance::EncodeArguments(many)), std::nullopt);
  const QStringList most(TSingleInstance::kMaxArguments, QStringLiteral("a"));
  EXPECT_EQ(TSingleInstance::DecodeArguments(TSingleInstance::EncodeArguments(most)), most);
  const QStringList huge = {QString(TSingleInstance::kMaxMessageBytes, u'a')};
  EXPECT_EQ(TSingleInstance::DecodeArguments(TSingleInstance::EncodeArguments(huge)), std::nullopt);
}

}  // namespace
