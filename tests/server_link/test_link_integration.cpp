// SPDX-License-Identifier: GPL-3.0-or-later
// The link against the simulated server over loopback: the real socket, clock and thread.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server_link/soc_thread.h"
#include "sim_process.h"
#include "wait_until.h"

namespace {

// What the window would keep of the callbacks.
struct TReceived {
  // Counts the callbacks instead of noting that one came, so a test can tell one answer from two.
  int Versions = 0;
  std::string Version;
  // Records are copied out of the pointers the callbacks get, so tests can look at them after the
  // callback has returned.
  std::vector<TUrlData> Urls;
  std::vector<TServerConfig> Options;
  // Once true it stays true, because each callback ORs its own result in. One check at the end
  // then covers all callbacks so far.
  bool WrongThread = false;
};

// Runs a real TSocThread against a simulated server process. Connect() starts the server and calls
// Attach(), which creates the link, installs callbacks that store into FGot and starts the thread.
// Tests then queue requests on the main thread and use WaitUntil() until the callbacks or the
// link's flags show the answers. The server's own log gives the other side of the story: which
// commands arrived, in which order and on which connection.
class LinkIntegration : public ::testing::Test {
 protected:
  // A failed ASSERT here leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // end the test as well.
  void Connect(TSimProcess& sim) {
    ASSERT_TRUE(sim.Start());
    Attach("127.0.0.1", sim.Port());
    ASSERT_TRUE(WaitUntil([&] { return FLink->IsConnected(); }));
  }
  void Attach(const std::string& address, std::uint16_t port) {
    FLink = std::make_unique<TSocThread>(&FContext, address, port);
    QThread* const main = QThread::currentThread();
    // The callbacks are installed before start(), while no other thread can be reading them.
    FLink->OnVersion = [this, main](TSocThread* s) {
      FGot.WrongThread |= QThread::currentThread() != main;
      ++FGot.Versions;
      FGot.Version = ServerVersion;
      // Setting this flag is the version handler's job, as it is in the window; the link sets its
      // other flags itself.
      s->VersionReceived = true;
    };
    FLink->OnUrlData = [this, main](TSocThread*, const TUrlData* d) {
      FGot.WrongThread |= QThread::currentThread() != main;
      FGot.Urls.push_back(*d);
    };
    FLink->OnOptions = [this, main](TSocThread*, const TServerConfig* c) {
      FGot.WrongThread |= QThread::currentThread() != main;
      FGot.Options.push_back(*c);
    };
    FLink->start();
  }
  // The thread has to end before the globals are reset, or a late event could fill them again for
  // the next test. It must also end before the members go: FGot is destroyed ahead of FLink, and
  // the callbacks write into it.
  void TearDown() override {
    if (FLink) FLink->Stop();
    ResetServerStat();
    ServerVersion.clear();
    ServerVersion2.clear();
  }
  // The sim's log lines of the current connection's commands (after its last CONNECTED).
  static QStringList CommandsOfLastConnection(const TSimProcess& sim) {
    const QStringList lines = sim.LogLines();
    QStringList commands;
    for (const QString& line : lines) {
      // Each CONNECTED empties the list, so what is left belongs to the newest connection.
      // CONNECTED, GET_STAT, DISCONNECTED, CONNECTED, GET_OPTIONS gives just GET_OPTIONS.
      if (line == QLatin1String("CONNECTED"))
        commands.clear();
      else if (line != QLatin1String("DISCONNECTED") && line != QLatin1String("KEEPALIVE"))
        commands << line;
    }
    return commands;
  }

  // Declared before FLink, which keeps its address, so it is destroyed after the link.
  QObject FContext;
  std::unique_ptr<TSocThread> FLink;
  TReceived FGot;
};

void CheckUrlRecord(const TUrlData& d) {
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // prefix test.
  EXPECT_TRUE(d.Url.rfind("http://", 0) == 0 || d.Url.rfind("https://", 0) == 0) << d.Url;
  if (d.Finished) {
    EXPECT_FALSE(d.Response.empty()) << d.Url;  // a start report has none
  }
}

TEST_F(LinkIntegration, AsksAndReceivesVersionStatOptionsAndUrlData) {
  TSimProcess sim({"--rate", "50"});
  ASSERT_NO_FATAL_FAILURE(Connect(sim));
  FLink->RequestVersion();
  FLink->RequestStat();
  // Queued ahead of the options request, so the answer must already carry port 8090. That proves
  // the server applied the commands in the order they were queued.
  FLink->SetTextOption("OPT_SERVERPORT", "8090");
  FLink->RequestOptions();
  FLink->StartMonitor();
  ASSERT_TRUE(WaitUntil([&] {
    return FGot.Versions == 1 && FLink->StatReceived && FLink->OptionsReceived &&
           FLink->MonitorStarted && FGot.Urls.size() >= 5;
  }));
  EXPECT_EQ(FGot.Version, "1.0-sim");
  EXPECT_EQ(ServerVersion2, "sim");
  // Stops the test here if there isn't exactly one record, since the next line indexes it.
  ASSERT_EQ(FGot.Options.size(), 1u);
  EXPECT_EQ(FGot.Options[0].ServerPort, 8090);
  for (const TUrlData& d : FGot.Urls) CheckUrlRecord(d);
  EXPECT_FALSE(FGot.WrongThread);
  EXPECT_EQ(sim.CommandLines(),
            (QStringList{"GET_VERSION", "GET_STAT", "SET_TEXT_OPTION OPT_SERVERPORT \"8090\"",
                         "GET_OPTIONS", "START_MONITOR"}));
}

TEST_F(LinkIntegration, IsBackAfterTheServerRestartsWithItsFlagsReset) {
  TSimProcess sim;
  ASSERT_NO_FATAL_FAILURE(Connect(sim));
  FLink->RequestStat();
  FLink->RequestOptions();
  FLink->StartMonitor();
  ASSERT_TRUE(WaitUntil(
      [&] { return FLink->StatReceived && FLink->OptionsReceived && FLink->MonitorStarted; }));

  sim.Kill();
  // The link has to notice the loss first. Otherwise the wait for the new connection could be
  // satisfied by the old one.
  ASSERT_TRUE(WaitUntil([&] { return !FLink->IsConnected(); }));
  // The link keeps the address and port it was created with, so the server must come back on the
  // same port to be found.
  ASSERT_TRUE(sim.Restart());
  ASSERT_TRUE(WaitUntil([&] { return FLink->IsConnected(); }));
  EXPECT_EQ(FLink->Counters().Connects, 2u);
  EXPECT_FALSE(FLink->OptionsReceived);
  EXPECT_FALSE(FLink->MonitorStarted);
  // The statistics flag outlives a reconnect, unlike the two flags above.
  EXPECT_TRUE(FLink->StatReceived);

  FLink->RequestOptions();
  ASSERT_TRUE(WaitUntil([&] { return FLink->OptionsReceived.load(); }));
  // The link does not repeat earlier requests by itself: the new connection has seen the one
  // command queued after it.
  EXPECT_EQ(CommandsOfLastConnection(sim), QStringList{"GET_OPTIONS"});
}

TEST_F(LinkIntegration, EventsWrittenOneByteAtATimeArriveWhole) {
  TSimProcess sim({"--chunk", "1", "--rate", "20", "--pad", "3"});
  ASSERT_NO_FATAL_FAILURE(Connect(sim));
  FLink->RequestVersion();
  FLink->RequestOptions();
  FLink->StartMonitor();
  ASSERT_TRUE(WaitUntil(
      [&] { return FGot.Versions == 1 && FGot.Options.size() == 1 && FGot.Urls.size() >= 5; }));
  EXPECT_EQ(FGot.Version, "1.0-sim");
  for (const TUrlData& d : FGot.Urls) CheckUrlRecord(d);
  // A frame put together wrongly would count as a protocol error and cause a reconnect. One
  // connection on both sides rules that out.
  EXPECT_EQ(FLink->Counters().Connects, 1u);
  EXPECT_EQ(sim.LogLines().count(QStringLiteral("CONNECTED")), 1);
}

TEST_F(LinkIntegration, AMalformedFrameMakesTheLinkReconnect) {
  TSimProcess sim({"--malformed"});
  ASSERT_NO_FATAL_FAILURE(Connect(sim));
  FLink->RequestStat();
  // Counts connections in the server's log, because IsConnected() may still be true from the first
  // one at this moment.
  ASSERT_TRUE(sim.WaitForLogCount(QStringLiteral("CONNECTED"), 2, kWaitMs));
  EXPECT_TRUE(FLink->StatReceived);  // the answer before the broken frame was taken
  ASSERT_TRUE(WaitUntil([&] { return FLink->IsConnected(); }));
  FLink->RequestVersion();
  ASSERT_TRUE(WaitUntil([&] { return FGot.Versions == 1; }));
  EXPECT_EQ(FLink->Counters().Connects, 2u);
}

// Queues 29 commands without waiting: 24 paths, 4 check options and the final request. The
// server's log must show the same list, so a loss, a repeat or a swap all fail the comparison.
TEST_F(LinkIntegration, NoCommandIsLostOrDoubled) {
  TSimProcess sim;
  ASSERT_NO_FATAL_FAILURE(Connect(sim));
  QStringList expected;
  const std::string big(200000, 'x');  // more than a socket takes in one go, perhaps
  for (int i = 0; i < 24; ++i) {
    // Number 11 is the big value, and each fifth number from 0 on gets non-ASCII letters, so byte
    // counts and character counts differ there.
    const std::string value =
        i == 11 ? big : "/tiles/" + std::to_string(i) + (i % 5 ? "" : "/тайлы");
    FLink->SetTextOption("OPT_TILE_PATH", value);
    expected << QStringLiteral("SET_TEXT_OPTION OPT_TILE_PATH \"%1\"")
                    .arg(QString::fromStdString(value));
    if (i % 6 == 0) {
      FLink->SetCheckOption("OPT_CACHEONLY", i % 12 == 0);
      expected << QStringLiteral("SET_CHECK_OPTION OPT_CACHEONLY %1").arg(i % 12 == 0 ? 1 : 0);
    }
  }
  // Comes last, so its answer means that the commands before it have been handled. It reports the
  // final values: path 23, and CacheOnly 0 from number 18, the last one that set it.
  FLink->RequestOptions();
  expected << QStringLiteral("GET_OPTIONS");
  ASSERT_TRUE(WaitUntil([&] { return FGot.Options.size() == 1; }, 20000));
  EXPECT_EQ(sim.CommandLines(), expected);
  EXPECT_EQ(FGot.Options[0].TileCachePath, "/tiles/23");
  EXPECT_EQ(FGot.Options[0].CacheOnly, 0);
  EXPECT_EQ(FLink->Counters().Connects, 1u);
}

// A loopback port that refuses connections, or one that takes none in (its backlog full).
class TLoopbackPort {
 public:
  // Port 0 in the zeroed address lets the system choose a free port, which getsockname() then
  // reads back. The socket stays bound for the object's lifetime, so no one else can take the
  // port. Bound but not listening, it refuses connections.
  explicit TLoopbackPort(bool listening) {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    // On failure FPort stays 0, which the test checks before it goes on.
    if (::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      return;
    FPort = ntohs(a.sin_port);
    if (!listening) return;
    ::listen(FSocket, 0);
    for (int i = 0; i < 4; ++i) {  // fill the accept queue; later handshakes get no answer
      // Non-blocking, since the connects that find the queue full get no answer and would hold up
      // the test.
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
      // Kept open so that the queue stays full until the destructor runs.
      FFillers.push_back(c);
    }
  }
  ~TLoopbackPort() {
    for (int c : FFillers) ::close(c);
    if (FSocket >= 0) ::close(FSocket);
  }
  std::uint16_t Port() const { return FPort; }

 private:
  int FSocket = -1;
  std::uint16_t FPort = 0;
  std::vector<int> FFillers;
};

class LinkStop : public LinkIntegration, public ::testing::WithParamInterface<bool> {};

TEST_P(LinkStop, EndsPromptlyWhileTheServerDoesNotAnswer) {
  TLoopbackPort port(GetParam());
  ASSERT_NE(port.Port(), 0);
  Attach("127.0.0.1", port.Port());
  // The condition can't come true, so this is a plain wait of 300 ms.
  WaitUntil([] { return false; }, 300);  // inside a connect attempt or its retry sleep
  EXPECT_FALSE(FLink->IsConnected());
  // Must break off a connect that gets no answer as well as the sleep between attempts. The thread
  // has ended when it returns, as the next line checks.
  FLink->Stop();
  EXPECT_TRUE(FLink->isFinished());
  EXPECT_EQ(FLink->Counters().Connects, 0u);
}

INSTANTIATE_TEST_SUITE_P(Link, LinkStop, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BacklogFull" : "Refused"; });

}  // namespace
