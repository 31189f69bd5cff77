// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's notices of an outage, for real: the window against the simulator, which is
// stopped and started again, and a stand-in notification service on a private session bus that
// checks and answers every call. Without a bus, or with one that never answers, nothing fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalog_files.h"
#include "config/config.h"
#include "live/live_feed.h"
#include "message_box_capture.h"
#include "options/options_page.h"
#include "settings_sandbox.h"
#include "sim_process.h"
#include "wait_until.h"
#include "window/main_form.h"

extern char** environ;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// Has to be well above the 6000 ms for which Outage wants the link down, since noticing the loss
// comes on top.
constexpr int kOutageWaitMs = 30000;

// A bus of the test's own: a session-type dbus-daemon listening in a temporary folder, with no
// service folders, so that no notification daemon of the machine can be started on it.
class TPrivateBus {
 public:
  // Writes the configuration, starts the daemon and reads its address from a pipe. Each early
  // return leaves FAddress empty, and no process for the destructor to end.
  TPrivateBus() {
    if (!FDir.isValid()) return;
    const QString config = FDir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=" +
        QFile::encodeName(FDir.path()) +
        "</listen>\n  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
    // Closing writes out what QFile still buffers; the daemon must find the whole file.
    file.close();

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made for the child's stdout does not inherit close-on-exec, while both original
    // ends do; the daemon thus keeps the pipe only as its stdout.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string configArg = "--config-file=" + config.toStdString();
    // With --nofork the spawned process is the daemon itself, so FPid is the one to signal and
    // wait for.
    std::vector<std::string> args = {"dbus-daemon", configArg, "--print-address", "--nofork"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until the spawn; a
    // null pointer ends the list.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawnp(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
      // After a failed spawn the pid has no defined value; -1 keeps the destructor from signalling
      // some other process.
      FPid = -1;
      ::close(out[0]);
      return;
    }
    // The daemon prints its address once it listens.
    QByteArray line;
    pollfd wait{out[0], POLLIN, 0};
    // The line may come in pieces, so reading goes on until its end. kWaitMs limits each wait, not
    // the whole loop.
    while (!line.contains('\n') && ::poll(&wait, 1, kWaitMs) > 0) {
      char chunk[256];
      const ssize_t n = ::read(out[0], chunk, sizeof chunk);
      // Zero means that the daemon ended without a full line. It can be seen only because this
      // process has closed its own write end.
      if (n <= 0) break;
      line.append(chunk, n);
    }
    ::close(out[0]);
    if (line.contains('\n')) FAddress = QString::fromUtf8(line.left(line.indexOf('\n')));
  }
  ~TPrivateBus() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGTERM);
    // A signal can interrupt the wait, which is then repeated. The daemon is gone before FDir,
    // destroyed after this body, removes the folder with its socket.
    while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // A copy would end the same process a second time.
  TPrivateBus(const TPrivateBus&) = delete;
  TPrivateBus& operator=(const TPrivateBus&) = delete;

  const QString& Address() const { return FAddress; }

 private:
  QTemporaryDir FDir;
  pid_t FPid = -1;
  QString FAddress;
};

// One Notify call: its arguments in the order sent, and the id it was answered with. With an
// unexpected signature the arguments keep their defaults, and Signature shows why.
struct TNotifyCall {
  QString Signature;
  QString App;
  uint ReplacesId = 0;
  QString Icon;
  QString Summary;
  QString Body;
  QStringList Actions;
  QVariantMap Hints;
  int Timeout = 0;
  uint AnsweredId = 0;
};

// org.freedesktop.Notifications as a desktop has it, reduced to Notify: every call is kept, and
// answered with an id; a notice that replaces another keeps that one's id.
class TNotificationsStandIn : public QDBusVirtualObject {
 public:
  explicit TNotificationsStandIn(const QString& address)
      : FName(QStringLiteral("stand-in")),
        FConnection(QDBusConnection::connectToBus(address, FName)) {
    // The object goes up before the name, so whoever sees the service on the bus also finds its
    // path.
    FRegistered = FConnection.isConnected() &&
                  FConnection.registerVirtualObject(kPath, this, QDBusConnection::SingleNode) &&
                  FConnection.registerService(kService);
  }
  ~TNotificationsStandIn() override {
    FConnection.unregisterService(kService);
    FConnection.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(FName);
  }

  bool Registered() const { return FRegistered; }
  // Gives a copy, so a test can go on reading while further calls are added.
  std::vector<TNotifyCall> Calls() const {
    const std::lock_guard lock(FLock);
    return FCalls;
  }

  // False leaves the message to Qt, which answers the caller with an error.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kService || message.member() != QLatin1String("Notify"))
      return false;
    TNotifyCall call;
    call.Signature = message.signature();
    const QList<QVariant> args = message.arguments();
    // The arguments are indexed only if all eight have the expected types; otherwise args[7] might
    // not exist.
    if (call.Signature == QLatin1String("susssasa{sv}i")) {
      call.App = args[0].toString();
      call.ReplacesId = args[1].toUInt();
      call.Icon = args[2].toString();
      call.Summary = args[3].toString();
      call.Body = args[4].toString();
      call.Actions = args[5].toStringList();
      // A nested map arrives as a QDBusArgument still to be unpacked, which a plain toMap would
      // not do.
      call.Hints = qdbus_cast<QVariantMap>(args[6]);
      call.Timeout = args[7].toInt();
    }
    {
      const std::lock_guard lock(FLock);
      // The first notice has ReplacesId 0 and gets 41; one that replaces 41 is answered 41 again,
      // and the next new notice gets 42.
      call.AnsweredId = call.ReplacesId != 0 ? call.ReplacesId : FNextId++;
      FCalls.push_back(call);
    }
    connection.send(message.createReply(QVariant::fromValue(call.AnsweredId)));
    return true;
  }
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Notifications\"><method name=\"Notify\">"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/></method></interface>");
  }

 private:
  // Declared before FConnection, whose initialiser already uses it.
  QString FName;
  QDBusConnection FConnection;
  bool FRegistered = false;
  mutable std::mutex FLock;
  std::vector<TNotifyCall> FCalls;
  // Must not start at 0, which in ReplacesId means that nothing is replaced.
  uint FNextId = 41;
};

// A bus address where a socket listens and nobody ever answers. Whoever waits for it on the
// window's thread would wait for good: after a long minute the bus gives up instead, and says so.
class TSilentBus {
 public:
  TSilentBus() {
    if (!FDir.isValid()) return;
    const QByteArray path = QFile::encodeName(FDir.filePath(QStringLiteral("silent")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that just fills sun_path is refused too, to keep room for the zero at its end.
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.constData(), path.size());
    FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Nothing ever accepts: the system completes a connection from the queue of 8, so a client
    // gets connected and then waits for a reply.
    if (FSocket < 0 ||
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FSocket, 8) != 0)
      return;
    FAddress = QStringLiteral("unix:path=") + QFile::decodeName(path);
    FWatchdog = std::thread([this] {
      std::unique_lock lock(FLock);
      // False only if 90 seconds pass with FClosed still unset. The lock is held again by then,
      // hence CloseLocked and not Close, which would lock twice and join its own thread.
      if (!FClosing.wait_for(lock, std::chrono::seconds(90), [this] { return FClosed; })) {
        FGaveUp = true;
        CloseLocked();
      }
    });
  }
  ~TSilentBus() { Close(); }
  TSilentBus(const TSilentBus&) = delete;
  TSilentBus& operator=(const TSilentBus&) = delete;

  const QString& Address() const { return FAddress; }
  // Whoever still waits for an answer gets a closed connection.
  void Close() {
    {
      const std::lock_guard lock(FLock);
      CloseLocked();
    }
    FClosing.notify_all();
    // Joined without the lock, since the thread needs it to leave its wait. A second call, as from
    // the destructor after the test's own, finds nothing to join.
    if (FWatchdog.joinable()) FWatchdog.join();
  }
  bool GaveUp() {
    const std::lock_guard lock(FLock);
    return FGaveUp;
  }

 private:
  // The caller holds FLock. FSocket becomes -1 so that a later call does not close a number given
  // out again since.
  void CloseLocked() {
    if (FSocket >= 0) ::close(FSocket);
    FSocket = -1;
    FClosed = true;
  }

  QTemporaryDir FDir;
  int FSocket = -1;
  QString FAddress;
  std::mutex FLock;
  std::condition_variable FClosing;
  bool FClosed = false;
  bool FGaveUp = false;
  std::thread FWatchdog;
};

class DesktopNotifications : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    ASSERT_TRUE(FSim.Start());
    // The form takes its port from here, so this has to be set before a test makes one.
    GUIConf.GUIPort = FSim.Port();
  }

  QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(FSim.Port()); }
  static bool Up(TForm1& form) { return form.LiveFeed().Link().Up; }
  // Connected first; then the server gone until a notice is due, and back.
  void Outage(TForm1& form) {
    ASSERT_TRUE(WaitUntil([&] { return Up(form); }));
    FSim.Kill();
    ASSERT_TRUE(WaitUntil(
        [&] {
          // A link lost at 10000 on the feed's clock passes from 16000 on, beyond the 5 s that the
          // first test expects as the shortest outage told.
          const TLinkTimeline& link = form.LiveFeed().Link();
          return !link.Up && form.LiveFeed().Now() - link.SinceMs >= 6000;
        },
        kOutageWaitMs));
    ASSERT_TRUE(FSim.Restart());
    ASSERT_TRUE(WaitUntil([&] { return Up(form); }, kOutageWaitMs));
  }
  // Lets the window run count more ticks.
  static void Ticks(TForm1& form, int count) {
    // The handler stays with the feed after this method returns, so it shares ownership of the
    // counter instead of referring to a local.
    auto ticks = std::make_shared<int>(0);
    form.LiveFeed().AddTickHandler([ticks](qint64) { ++*ticks; });
    ASSERT_TRUE(WaitUntil([&] { return *ticks >= count; }));
  }

  TSettingsSandbox FSettings;
  TSimProcess FSim;
};

TEST_F(DesktopNotifications, AnOutageGivesOnePairTheBackReplacingTheNotice) {
  TPrivateBus bus;
  ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
  TNotificationsStandIn standIn(bus.Address());
  ASSERT_TRUE(standIn.Registered());
  const TScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8().constData());
  TForm1 form;
  // The link has to be up before the kill, or there would be no connection to lose.
  ASSERT_TRUE(WaitUntil([&] { return Up(form); }));

  FSim.Kill();
  ASSERT_TRUE(WaitUntil([&] { return !standIn.Calls().empty(); }, kOutageWaitMs));
  const TNotifyCall down = standIn.Calls().front();
  EXPECT_EQ(down.Signature, "susssasa{sv}i");
  EXPECT_EQ(down.App, "Vantoview");
  EXPECT_EQ(down.ReplacesId, 0u);
  EXPECT_EQ(down.Summary, "Vantorix at " + Server() + " is not answering");
  EXPECT_EQ(down.Body, "");
  EXPECT_TRUE(down.Actions.isEmpty());
  EXPECT_EQ(down.Hints.value("desktop-entry").toString(), "io.github.vantoview.Vantoview");
  // By the notification protocol -1 leaves it to the service how long the notice is shown.
  EXPECT_EQ(down.Timeout, -1);
  EXPECT_FALSE(Up(form));

  ASSERT_TRUE(FSim.Restart());
  ASSERT_TRUE(WaitUntil([&] { return standIn.Calls().size() >= 2; }, kOutageWaitMs));
  const TNotifyCall back = standIn.Calls()[1];
  EXPECT_EQ(back.App, "Vantoview");
  EXPECT_EQ(back.ReplacesId, down.AnsweredId);
  // The address is escaped because its dots would match any character; the anchors allow no text
  // around the sentence.
  const QRegularExpressionMatch match =
      QRegularExpression("^Vantorix at " + QRegularExpression::escape(Server()) +
                         " is back after ([0-9]+) s$")
          .match(back.Summary);
  ASSERT_TRUE(match.hasMatch()) << back.Summary.toStdString();
  EXPECT_GE(match.captured(1).toInt(), 5);

  // Nothing for the first connection, nothing after the pair.
  Ticks(form, 3);
  EXPECT_EQ(standIn.Calls().size(), 2u);
}

TEST_F(DesktopNotifications, SwitchedOffOnTheOptionsPageAnOutageSendsNothing) {
  TPrivateBus bus;
  ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
  TNotificationsStandIn standIn(bus.Address());
  ASSERT_TRUE(standIn.Registered());
  const TScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8().constData());
  TForm1 form;
  ASSERT_TRUE(form.tsOptions->chbNotifications->isChecked());
  // Clicked before the outage; the setting has to change at once, with no restart of the window.
  form.tsOptions->chbNotifications->click();
  EXPECT_FALSE(GUIConf.Notifications);
  Outage(form);
  Ticks(form, 2);
  EXPECT_TRUE(standIn.Calls().empty());
}

// No bus at all, a bus without a notification service, a bus that never answers: the window
// goes through an outage as it always did, and says nothing of it.
class DesktopNotificationsMissing : public DesktopNotifications,
                                    public testing::WithParamInterface<const char*> {};

TEST_P(DesktopNotificationsMissing, NothingFails) {
  // As a std::string, so that the comparisons below are of text and not of pointers.
  const std::string what = GetParam();
  QTemporaryDir empty;
  std::optional<TPrivateBus> bus;
  std::optional<TSilentBus> silent;
  // Stands for NoBusAtAll: a path in an empty folder, where no socket exists. The other two cases
  // replace it and start only the bus they need, which outlives the form.
  QString address = QStringLiteral("unix:path=") + empty.filePath(QStringLiteral("no-bus-here"));
  if (what == "ABusWithoutTheService") address = bus.emplace().Address();
  if (what == "ABusThatNeverAnswers") address = silent.emplace().Address();
  ASSERT_FALSE(address.isEmpty());
  const TScopedEnv env("DBUS_SESSION_BUS_ADDRESS", address.toUtf8().constData());
  TMessageBoxCapture boxes;
  {
    // The form ends with this block, so a message box shown while it closes is caught by the check
    // below as well.
    TForm1 form;
    Outage(form);
    Ticks(form, 2);
    EXPECT_EQ(form.LiveFeed().Link().Reconnects, 1u);
    EXPECT_EQ(form.StatusPanels[4]->text(), "[" + Server() + "]    ");
  }
  EXPECT_TRUE(boxes.Shown.empty());
  if (silent) {
    // Asked before Close: it is true only if the 90 seconds ran out, not when the test closes the
    // bus itself.
    EXPECT_FALSE(silent->GaveUp()) << "the window waited for the bus";
    // Whoever still waits on it is let go; connecting anywhere now waits for that, so nothing
    // of this test is left running.
    silent->Close();
    QDBusConnection::connectToBus(address, QStringLiteral("after"));
    QDBusConnection::disconnectFromBus(QStringLiteral("after"));
  }
}

INSTANTIATE_TEST_SUITE_P(Buses, DesktopNotificationsMissing,
                         testing::Values("NoBusAtAll", "ABusWithoutTheService",
                                         "ABusThatNeverAnswers"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // The parameter serves as the test's name, so it may hold only letters,
                           // digits and underscores. NothingFails compares the same texts: a name
                           // it does not know would run as the case without a bus.
                           return std::string(info.param);
                         });

}  // namespace
