// The link thread's algorithm, driven through a fake socket and a fake clock. The fake clock
// parks the link in every sleep, so each test moves it on one loop round at a time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server_link/soc_thread.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr double kSecond = 1.0 / 86400.0;  // in days
constexpr auto kHangGuard = std::chrono::seconds(20);

// ---------------------------------------------------------------------------------------------
// Bytes of frames, built by hand.

struct Writer {
  Bytes b;
  Writer& U8(std::uint8_t v) { b.push_back(v); return *this; }
  Writer& Int(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Writer& Text(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return *this;
  }
  Writer& Raw(const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); return *this; }
};

Bytes Event(std::string_view name, const Bytes& payload = {}) {
  return Writer().Text(name).Int(payload.size(), 4).Raw(payload).b;
}

Bytes Command(std::string_view name) { return Writer().Text(name).b; }

Bytes CommandWithPayload(std::string_view name, const Bytes& payload) {
  return Writer().Text(name).Int(payload.size(), 4).Raw(payload).b;
}

Bytes StatPayload(std::int64_t first) {
  Writer w;
  for (int i = 0; i < 6; ++i) w.Int(static_cast<std::uint64_t>(first + i), 8);
  return w.b;
}

Bytes UrlPayload(std::int32_t id, std::string_view url, std::uint8_t finished = 0) {
  return Writer()
      .Int(static_cast<std::uint32_t>(id), 4).Int(200, 2).Int(0, 4).Text(url)
      .Int(0, 4).Int(1000, 8).Int(0, 4).Int(0, 8).Int(24, 8).Int(0, 8)
      .U8(finished).Text("OK").Text("/cache/file")
      .b;
}

Bytes OptionsPayload(std::uint16_t serverPort) {
  return Writer()
      .Int(serverPort, 2).U8(1).U8(0).Text("/tiles").Text("/web")
      .U8(0).U8(1).U8(0).Int(7, 4).Int(1025, 2)
      .b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// ---------------------------------------------------------------------------------------------
// Fakes.

class FakeSocket final : public ILinkSocket {
 public:
  // Scripted results of the next writes: at most this many bytes taken, 0 a time-out, -1 a
  // failure. With no script every write takes everything.
  void ScriptWrites(std::initializer_list<int> limits) {
    std::lock_guard l(m);
    writeLimits.insert(writeLimits.end(), limits);
  }
  // One entry is one read; a peer close makes the next read fail.
  void Feed(const Bytes& bytes) {
    std::lock_guard l(m);
    reads.push_back({bytes, false});
  }
  void FeedBytewise(const Bytes& bytes) {
    for (std::uint8_t b : bytes) Feed(Bytes{b});
  }
  void PeerClose() {
    std::lock_guard l(m);
    reads.push_back({{}, true});
  }
  void SetAcceptOpen(bool accept) { std::lock_guard l(m); acceptOpen = accept; }
  void SetOpenHangs(bool hangs) { std::lock_guard l(m); openHangs = hangs; }

  Bytes Sent() const { std::lock_guard l(m); return sent; }
  std::vector<int> Offered() const { std::lock_guard l(m); return offered; }
  int Opens() const { std::lock_guard l(m); return opens; }
  int Closes() const { std::lock_guard l(m); return closes; }
  std::vector<std::string> Addresses() const { std::lock_guard l(m); return addresses; }
  void ClearSent() { std::lock_guard l(m); sent.clear(); offered.clear(); }

  bool Open(const std::string& address, std::uint16_t, const std::atomic<bool>& cancel) override {
    bool hangs;
    {
      std::lock_guard l(m);
      ++opens;
      addresses.push_back(address);
      hangs = openHangs;
    }
    while (hangs && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard l(m);
    active = acceptOpen && !hangs;
    return active;
  }
  void Close() override {
    std::lock_guard l(m);
    if (active) ++closes;
    active = false;
  }
  bool Active() const override { std::lock_guard l(m); return active; }
  bool Connected() const override { return Active(); }
  int Write(const std::uint8_t* data, int size, int) override {
    std::lock_guard l(m);
    offered.push_back(size);
    int take = size;
    if (!writeLimits.empty()) {
      take = std::min(size, writeLimits.front());
      writeLimits.pop_front();
    }
    if (take < 0) return -1;
    sent.insert(sent.end(), data, data + take);
    return take;
  }
  bool WaitForData(int) override { std::lock_guard l(m); return !reads.empty(); }
  int Read(std::uint8_t* buffer, int maximum) override {
    std::lock_guard l(m);
    if (reads.empty()) return 0;
    Chunk& chunk = reads.front();
    if (chunk.peerClosed) {
      reads.pop_front();
      return -1;
    }
    const int n = std::min<int>(maximum, static_cast<int>(chunk.bytes.size()));
    std::memcpy(buffer, chunk.bytes.data(), static_cast<std::size_t>(n));
    chunk.bytes.erase(chunk.bytes.begin(), chunk.bytes.begin() + n);
    if (chunk.bytes.empty()) reads.pop_front();
    return n;
  }

 private:
  struct Chunk {
    Bytes bytes;
    bool peerClosed;
  };
  mutable std::mutex m;
  bool acceptOpen = true, openHangs = false, active = false;
  int opens = 0, closes = 0;
  std::vector<std::string> addresses;
  std::deque<int> writeLimits;
  std::deque<Chunk> reads;
  Bytes sent;
  std::vector<int> offered;
};

// Time moves only when the test sets it or the link sleeps; every sleep parks the link until
// the test lets it go on.
class FakeClock final : public ILinkClock {
 public:
  explicit FakeClock(double now) : now_(now) {}

  double NowDays() const override { std::lock_guard l(m_); return now_; }
  void SleepMs(int ms) override {
    std::unique_lock l(m_);
    now_ += ms * kSecond / 1000.0;
    sleeps_.push_back(ms);
    const std::uint64_t ticket = ++entered_;
    changed_.notify_all();
    changed_.wait(l, [&] { return released_ >= ticket || interrupted_; });
  }
  void Interrupt() override {
    std::lock_guard l(m_);
    interrupted_ = true;
    changed_.notify_all();
  }

  void SetNow(double days) { std::lock_guard l(m_); now_ = days; }
  std::vector<int> Sleeps() const { std::lock_guard l(m_); return sleeps_; }

  // Waits, running the main thread's events meanwhile, until the link has entered its
  // count-th sleep.
  bool WaitParked(std::uint64_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    for (;;) {
      QCoreApplication::processEvents();
      std::unique_lock l(m_);
      if (entered_ >= count) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      changed_.wait_for(l, std::chrono::milliseconds(1));
    }
  }
  // Lets the parked link go on, without waiting for anything.
  std::uint64_t Release() {
    std::lock_guard l(m_);
    released_ = entered_;
    changed_.notify_all();
    return entered_;
  }
  // One loop round: lets the link go on and waits until it sleeps again.
  bool Step() { return WaitParked(Release() + 1); }

 private:
  mutable std::mutex m_;
  std::condition_variable changed_;
  double now_;
  std::uint64_t entered_ = 0, released_ = 0;
  bool interrupted_ = false;
  std::vector<int> sleeps_;
};

// ---------------------------------------------------------------------------------------------

constexpr double kStart = 46000.25;  // a day in 2025, 6 a.m.

class LinkTest : public ::testing::Test {
 protected:
  void Create(const std::string& address = "127.0.0.1") {
    auto socket = std::make_unique<FakeSocket>();
    auto clock = std::make_unique<FakeClock>(kStart);
    sock = socket.get();
    clk = clock.get();
    link = std::make_unique<TSocThread>(&context, address, 1025, std::move(socket),
                                        std::move(clock));
  }
  // Starts the link and waits for its first sleep: after the connect, an idle read pass.
  void Start() {
    link->start();
    ASSERT_TRUE(clk->WaitParked(1));
  }
  void CreateAndStart() {
    Create();
    Start();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(clk->Step()) << "round " << i;
  }
  void TearDown() override {
    if (link) link->Stop();
    ResetServerStat();
  }

  QObject context;
  FakeSocket* sock = nullptr;
  FakeClock* clk = nullptr;
  std::unique_ptr<TSocThread> link;
};

// ---------------------------------------------------------------------------------------------
// Queue rules, seen in the bytes written.

struct QueueCase {
  const char* name;
  std::function<void(TSocThread&)> queue;
  Bytes expected;
};

void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

class QueueRules : public LinkTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(QueueRules, WritesTheQueuedFramesInOrder) {
  CreateAndStart();
  GetParam().queue(*link);
  Steps(6);  // more rounds than commands: nothing else may follow
  EXPECT_EQ(sock->Sent(), GetParam().expected);
}

Bytes TextOptionFrame(std::string_view name, std::string_view value) {
  return CommandWithPayload("SET_TEXT_OPTION", Writer().Text(name).Text(value).b);
}

INSTANTIATE_TEST_SUITE_P(
    Link, QueueRules,
    ::testing::Values(
        QueueCase{"StatTwiceIsOne",
                  [](TSocThread& l) { l.RequestStat(); l.RequestStat(); },
                  Command("GET_STAT")},
        QueueCase{"StatVersionStatIsThree",
                  [](TSocThread& l) { l.RequestStat(); l.RequestVersion(); l.RequestStat(); },
                  Concat({Command("GET_STAT"), Command("GET_VERSION"), Command("GET_STAT")})},
        QueueCase{"StartMonitorTwiceIsTwo",
                  [](TSocThread& l) { l.StartMonitor(); l.StartMonitor(); },
                  Concat({Command("START_MONITOR"), Command("START_MONITOR")})},
        QueueCase{"PlainCommands",
                  [](TSocThread& l) { l.RequestOptions(); l.StopMonitor(); l.QueueCommand("X"); },
                  Concat({Command("GET_OPTIONS"), Command("STOP_MONITOR"), Command("X")})},
        QueueCase{"Options",
                  [](TSocThread& l) {
                    l.SetTextOption("OPT_MAXZOOM", "5");
                    l.SetCheckOption("OPT_CACHEONLY", true);
                    l.SetCheckOption("OPT_UPDATEROOT", false);
                  },
                  Concat({TextOptionFrame("OPT_MAXZOOM", "5"),
                          CommandWithPayload("SET_CHECK_OPTION",
                                             Writer().Text("OPT_CACHEONLY").U8(1).b),
                          CommandWithPayload("SET_CHECK_OPTION",
                                             Writer().Text("OPT_UPDATEROOT").U8(0).b)})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, RequestStatQueuesAgainOnceTheLastOneWasSent) {
  CreateAndStart();
  link->RequestStat();
  Steps(1);
  link->RequestStat();
  Steps(2);
  EXPECT_EQ(sock->Sent(), Concat({Command("GET_STAT"), Command("GET_STAT")}));
}

TEST_F(LinkTest, EachCommandIsFollowedByAPause) {
  CreateAndStart();
  link->RequestStat();
  link->RequestVersion();
  Steps(1);
  EXPECT_EQ(sock->Sent(), Command("GET_STAT"));  // parked in the pause after the first one
  Steps(1);
  EXPECT_EQ(sock->Sent(), Concat({Command("GET_STAT"), Command("GET_VERSION")}));
}

TEST_F(LinkTest, CommandsQueuedBeforeTheFirstConnectAreDropped) {
  Create();
  link->RequestVersion();
  link->SetTextOption("OPT_GUIPORT", "2000");
  Start();
  Steps(3);
  EXPECT_TRUE(sock->Sent().empty());
  EXPECT_TRUE(link->IsConnected());
  link->RequestVersion();
  Steps(1);
  EXPECT_EQ(sock->Sent(), Command("GET_VERSION"));
}

TEST_F(LinkTest, CommandsQueuedWhileDisconnectedAreDroppedAtTheReconnect) {
  CreateAndStart();
  sock->SetAcceptOpen(false);
  sock->PeerClose();
  Steps(1);  // the read fails, the socket closes, the open fails: the 500 ms retry sleep
  EXPECT_FALSE(link->IsConnected());
  EXPECT_EQ(clk->Sleeps().back(), 500);
  link->RequestVersion();
  link->StartMonitor();
  sock->SetAcceptOpen(true);
  Steps(3);
  EXPECT_TRUE(link->IsConnected());
  EXPECT_EQ(sock->Opens(), 3);
  EXPECT_TRUE(sock->Sent().empty());
}

TEST_F(LinkTest, RetriesTheConnectEvery500ms) {
  Create();
  sock->SetAcceptOpen(false);
  Start();
  Steps(2);
  EXPECT_EQ(sock->Opens(), 3);
  EXPECT_EQ(clk->Sleeps(), (std::vector<int>{500, 500, 500}));
  EXPECT_FALSE(link->IsConnected());
}

// ---------------------------------------------------------------------------------------------
// Writes that time out, or take only part of a frame.

struct WriteCase {
  const char* name;
  std::vector<int> limits;
  std::vector<int> offered;  // bytes offered by each write
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteFaults : public LinkTest, public ::testing::WithParamInterface<WriteCase> {};

// The frame is 43 bytes: "SET_TEXT_OPTION", 0, size, "OPT_TILE_PATH", 0, "/tiles/x", 0.
TEST_P(WriteFaults, EveryByteOfEveryFrameGoesOutOnceAndInOrder) {
  CreateAndStart();
  const Bytes frame = TextOptionFrame("OPT_TILE_PATH", "/tiles/x");
  ASSERT_EQ(frame.size(), 43u);
  for (int limit : GetParam().limits) sock->ScriptWrites({limit});
  link->SetTextOption("OPT_TILE_PATH", "/tiles/x");
  link->RequestStat();
  Steps(8);
  EXPECT_EQ(sock->Sent(), Concat({frame, Command("GET_STAT")}));
  EXPECT_EQ(sock->Offered(), GetParam().offered);
  EXPECT_EQ(sock->Opens(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Link, WriteFaults,
    ::testing::Values(WriteCase{"TimedOutFrameIsWrittenAgainWhole", {0}, {43, 43, 9}},
                      WriteCase{"TwoTimeOuts", {0, 0}, {43, 43, 43, 9}},
                      WriteCase{"PartialFrameResumes", {5}, {43, 38, 9}},
                      WriteCase{"PartialThenTimeOutThenRest", {5, 0, 30}, {43, 38, 38, 8, 9}},
                      WriteCase{"OneByteAtATime",
                                {1, 1, 1, 0, 1},
                                {43, 42, 41, 40, 40, 39, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, AFailedWriteClosesAndTheCommandIsDroppedAtTheReconnect) {
  CreateAndStart();
  sock->ScriptWrites({-1});
  link->RequestVersion();
  link->RequestStat();
  Steps(3);
  EXPECT_EQ(sock->Opens(), 2);
  EXPECT_EQ(sock->Closes(), 1);
  EXPECT_TRUE(sock->Sent().empty());
  EXPECT_TRUE(link->IsConnected());
}

// The send loop finishes a cut frame before the keep-alive is looked at again.
TEST_F(LinkTest, AResumedFrameIsNotSplitByAKeepAlive) {
  CreateAndStart();
  sock->ScriptWrites({3});
  link->RequestVersion();
  Steps(1);
  clk->SetNow(kStart + 2 * 25921 * kSecond);  // long past the keep-alive time
  Steps(1);
  EXPECT_EQ(sock->Sent(), Command("GET_VERSION"));
}

// ---------------------------------------------------------------------------------------------
// Keep-alive.

TEST_F(LinkTest, KeepAliveComesAfter25921SecondsOfSilenceNotAfter25920) {
  CreateAndStart();  // no write yet: the silence counts from the link's creation
  clk->SetNow(kStart + 25920 * kSecond);
  Steps(1);
  EXPECT_TRUE(sock->Sent().empty());
  clk->SetNow(kStart + 25921 * kSecond);
  Steps(1);
  EXPECT_EQ(sock->Sent(), Bytes{0});
  Steps(1);
  EXPECT_EQ(sock->Sent(), Bytes{0});  // the keep-alive itself is a write
}

TEST_F(LinkTest, AnyWriteRestartsTheSilence) {
  CreateAndStart();
  clk->SetNow(kStart + 20000 * kSecond);
  link->RequestStat();
  Steps(1);
  clk->SetNow(kStart + 30000 * kSecond);
  Steps(1);
  EXPECT_EQ(sock->Sent(), Command("GET_STAT"));
}

class KeepAliveTest : public LinkTest {
 protected:
  double now = kStart;
  void KeepAlives(int n) {
    for (int i = 0; i < n; ++i) {
      now += 25921 * kSecond;
      clk->SetNow(now);
      Steps(1);
    }
  }
};

TEST_F(KeepAliveTest, SixKeepAlivesKeepTheConnectionTheSeventhCloses) {
  CreateAndStart();
  KeepAlives(6);
  EXPECT_EQ(sock->Sent(), Bytes(6, 0));
  EXPECT_EQ(sock->Closes(), 0);
  EXPECT_EQ(sock->Opens(), 1);
  KeepAlives(1);
  EXPECT_EQ(sock->Sent(), Bytes(7, 0));
  EXPECT_EQ(sock->Closes(), 1);
  EXPECT_EQ(sock->Opens(), 2);  // and the loop connects again
}

TEST_F(KeepAliveTest, AnOkEventStartsTheCountAgain) {
  CreateAndStart();
  KeepAlives(6);
  sock->Feed(Event("OK"));
  Steps(1);
  KeepAlives(6);
  EXPECT_EQ(sock->Closes(), 0);
  KeepAlives(1);
  EXPECT_EQ(sock->Closes(), 1);
}

TEST_F(KeepAliveTest, AReconnectStartsTheCountAgain) {
  CreateAndStart();
  KeepAlives(6);
  sock->PeerClose();
  Steps(1);
  ASSERT_EQ(sock->Opens(), 2);
  KeepAlives(6);
  EXPECT_EQ(sock->Closes(), 1);
}

// ---------------------------------------------------------------------------------------------
// Events and flags.

TEST_F(LinkTest, OkClearsTheSessionFlagsButNotStatReceived) {
  CreateAndStart();
  sock->Feed(Concat({Event("STAT", StatPayload(10)), Event("MONITOR_STARTED"),
                     Event("OPTIONS", OptionsPayload(8080))}));
  Steps(1);
  link->VersionReceived = true;  // the window's version handler does this
  EXPECT_TRUE(link->StatReceived);
  EXPECT_TRUE(link->MonitorStarted);
  EXPECT_TRUE(link->OptionsReceived);
  EXPECT_EQ(GetServerStat().CounterD1, 10);
  EXPECT_EQ(GetServerStat().CounterW, 15);

  sock->Feed(Event("OK"));
  Steps(1);
  EXPECT_FALSE(link->VersionReceived);
  EXPECT_FALSE(link->MonitorStarted);
  EXPECT_FALSE(link->OptionsReceived);
  EXPECT_TRUE(link->StatReceived);
}

TEST_F(LinkTest, AReconnectClearsTheSessionFlagsButNotStatReceived) {
  CreateAndStart();
  sock->Feed(Concat({Event("STAT", StatPayload(1)), Event("MONITOR_STARTED")}));
  Steps(1);
  sock->PeerClose();
  Steps(1);
  ASSERT_EQ(sock->Opens(), 2);
  EXPECT_FALSE(link->MonitorStarted);
  EXPECT_TRUE(link->StatReceived);
}

struct FlagCase {
  const char* name;
  Bytes events;
  bool monitorStarted, optionsReceived, statReceived;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class FlagsWithoutCallbacks : public LinkTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagsWithoutCallbacks, AreSetByTheEvents) {
  CreateAndStart();
  sock->Feed(GetParam().events);
  Steps(1);
  EXPECT_EQ(link->MonitorStarted, GetParam().monitorStarted);
  EXPECT_EQ(link->OptionsReceived, GetParam().optionsReceived);
  EXPECT_EQ(link->StatReceived, GetParam().statReceived);
  EXPECT_EQ(link->Counters().HandOffs, 0u);  // nothing for the main thread to do
}

INSTANTIATE_TEST_SUITE_P(
    Link, FlagsWithoutCallbacks,
    ::testing::Values(
        FlagCase{"UrlDataSetsMonitorStarted", Event("URL_DATA", UrlPayload(1, "http://a/")),
                 true, false, false},
        FlagCase{"OptionsSetsOptionsReceived", Event("OPTIONS", OptionsPayload(80)), false,
                 true, false},
        FlagCase{"MonitorStarted", Event("MONITOR_STARTED"), true, false, false},
        FlagCase{"MonitorStoppedChangesNothing",
                 Concat({Event("MONITOR_STARTED"), Event("MONITOR_STOPPED")}), true, false,
                 false},
        FlagCase{"StatSetsStatReceived", Event("STAT", StatPayload(0)), false, false, true},
        FlagCase{"ShortStatIsDropped", Event("STAT", Bytes(47, 1)), false, false, false},
        FlagCase{"UnknownAndLowerCaseNamesAreIgnored",
                 Concat({Event("ok"), Event("SOMETHING", Bytes{1, 2, 3})}), false, false,
                 false},
        FlagCase{"OkAfterFlagsClearsThem",
                 Concat({Event("MONITOR_STARTED"), Event("OPTIONS", OptionsPayload(1)),
                         Event("OK")}),
                 false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, EventsCutAcrossReadsArriveWhole) {
  CreateAndStart();
  std::vector<std::int32_t> ids;
  link->OnUrlData = [&](TSocThread*, const TUrlData* d) { ids.push_back(d->Id); };
  const Bytes stream = Concat({Bytes{0, 0}, Event("URL_DATA", UrlPayload(7, "http://x/y")),
                               Event("STAT", StatPayload(100)), Bytes{0},
                               Event("URL_DATA", UrlPayload(8, "http://x/z"))});
  sock->FeedBytewise(stream);
  Steps(1);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{7, 8}));
  EXPECT_EQ(GetServerStat().CounterD1, 100);
  EXPECT_EQ(sock->Opens(), 1);
}

TEST_F(LinkTest, AProtocolErrorReconnectsAfterTheEventsBeforeIt) {
  CreateAndStart();
  Bytes broken = Writer().Text("STAT").Int(0xFFFFFFFFu, 4).b;  // size -1
  sock->Feed(Concat({Event("STAT", StatPayload(5)), broken}));
  Steps(1);
  EXPECT_EQ(GetServerStat().CounterD1, 5);
  EXPECT_EQ(sock->Closes(), 1);
  EXPECT_EQ(sock->Opens(), 2);
  EXPECT_TRUE(link->IsConnected());
  sock->Feed(Event("STAT", StatPayload(6)));
  Steps(1);
  EXPECT_EQ(GetServerStat().CounterD1, 6);
}

TEST_F(LinkTest, HalfAnEventFromAnOldConnectionIsForgotten) {
  CreateAndStart();
  const Bytes stat = Event("STAT", StatPayload(9));
  sock->Feed(Bytes(stat.begin(), stat.begin() + 20));
  sock->PeerClose();
  Steps(1);
  ASSERT_EQ(sock->Opens(), 2);
  sock->Feed(Event("STAT", StatPayload(3)));
  Steps(1);
  EXPECT_EQ(GetServerStat().CounterD1, 3);
  EXPECT_EQ(sock->Opens(), 2);
}

// ---------------------------------------------------------------------------------------------
// Callbacks on the main thread.

TEST_F(LinkTest, CallbacksRunOnTheMainThreadInOrderWithTheirFlags) {
  CreateAndStart();
  std::vector<std::string> seen;
  QThread* const main = QThread::currentThread();
  auto where = [&] { return QThread::currentThread() == main ? "" : " (wrong thread)"; };
  link->OnVersion = [&](TSocThread* s) {
    seen.push_back("version " + ServerVersion + "/" + ServerVersion2 + where());
    s->VersionReceived = true;
  };
  link->OnUrlData = [&](TSocThread* s, const TUrlData* d) {
    seen.push_back("url " + std::to_string(d->Id) + " " + d->Url + " monitor " +
                   std::to_string(s->MonitorStarted.load()) + where());
  };
  link->OnOptions = [&](TSocThread* s, const TServerConfig* c) {
    seen.push_back("options " + std::to_string(c->ServerPort) + " " + c->TileCachePath +
                   " received " + std::to_string(s->OptionsReceived.load()) + where());
  };
  sock->Feed(Concat({Event("VERSION", Writer().Text("2.5").Text("beta").b),
                     Event("URL_DATA", UrlPayload(1, "http://a/")),
                     Event("URL_DATA", UrlPayload(2, "http://b/", 1)),
                     Event("OPTIONS", OptionsPayload(8080)), Event("OK"),
                     Event("URL_DATA", UrlPayload(3, "http://c/"))}));
  Steps(1);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "version 2.5/beta",
                      "url 1 http://a/ monitor 0",
                      "url 2 http://b/ monitor 1",
                      "options 8080 /tiles received 0",
                      "url 3 http://c/ monitor 0",
                  }));
  EXPECT_EQ(link->Counters().HandOffs, 1u);  // one hop for the whole read
  EXPECT_EQ(link->Counters().EventsReceived, 6u);
  // The "OK" came after the version and the options, the last URL_DATA after the "OK".
  EXPECT_FALSE(link->VersionReceived);
  EXPECT_FALSE(link->OptionsReceived);
  EXPECT_TRUE(link->MonitorStarted);
}

TEST_F(LinkTest, OptionsReceivedIsSetAfterItsCallback) {
  CreateAndStart();
  TServerConfig got;
  link->OnOptions = [&](TSocThread*, const TServerConfig* c) { got = *c; };
  sock->Feed(Event("OPTIONS", OptionsPayload(3128)));
  Steps(1);
  EXPECT_TRUE(link->OptionsReceived);
  EXPECT_EQ(got.ServerPort, 3128);
  EXPECT_EQ(got.FileCachePath, "/web");
  EXPECT_EQ(got.MaxZoom, 7);
  EXPECT_EQ(got.GuiPort, 1025);
}

// ---------------------------------------------------------------------------------------------
// Stopping.

TEST_F(LinkTest, StopWhileAHandOffIsPendingReturnsAndTheCallNeverRuns) {
  CreateAndStart();
  bool called = false;
  link->OnVersion = [&](TSocThread*) { called = true; };
  sock->Feed(Event("VERSION", Writer().Text("1").Text("2").b));
  clk->Release();  // the main thread does not run events from here on
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (link->Counters().HandOffs == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_EQ(link->Counters().HandOffs, 1u);
  link->Stop();
  EXPECT_TRUE(link->isFinished());
  link.reset();  // the posted call outlives the link
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST_F(LinkTest, StopFromInsideACallbackDoesNotDeadlock) {
  CreateAndStart();
  int calls = 0;
  link->OnUrlData = [&](TSocThread* s, const TUrlData*) {
    ++calls;
    s->Stop();
  };
  sock->Feed(Concat({Event("URL_DATA", UrlPayload(1, "a")), Event("URL_DATA", UrlPayload(2, "b"))}));
  clk->Release();
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (!link->isFinished() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents();
  EXPECT_TRUE(link->isFinished());
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(link->MonitorStarted);  // the rest of the batch was given up
}

TEST_F(LinkTest, StopDuringTheRetrySleep) {
  Create();
  sock->SetAcceptOpen(false);
  Start();
  link->Stop();
  EXPECT_TRUE(link->isFinished());
}

TEST_F(LinkTest, StopDuringAConnectThatDoesNotAnswer) {
  Create();
  sock->SetOpenHangs(true);
  link->start();
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (sock->Opens() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_EQ(sock->Opens(), 1);
  link->Stop();
  EXPECT_TRUE(link->isFinished());
  EXPECT_FALSE(link->IsConnected());
}

// ---------------------------------------------------------------------------------------------
// The address.

struct AddressCase {
  const char* text;
  const char* normalized;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class LinkAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LinkAddress, IsReadAsTheSettingsPageReadsIt) {
  EXPECT_EQ(NormalizeLinkAddress(QString::fromUtf8(GetParam().text)), GetParam().normalized);
}

INSTANTIATE_TEST_SUITE_P(
    Link, LinkAddress,
    ::testing::Values(AddressCase{"127.0.0.1", "127.0.0.1"},
                      AddressCase{" 127..0.0.1 ", "127.0.0.1"},
                      AddressCase{".10.1.2.3.", "10.1.2.3"},
                      AddressCase{"192.168. 1.2", "192.168.1.2"},
                      AddressCase{"$7F.0.0.0x1", "127.0.0.1"},
                      AddressCase{"010.0.0.1", "10.0.0.1"},
                      AddressCase{"192.168 .1.2", ""},
                      AddressCase{"256.0.0.1", ""},
                      AddressCase{"1.2.3", ""},
                      AddressCase{"1.2.3.4.5", ""},
                      AddressCase{"-1.2.3.4", ""},
                      AddressCase{"localhost", ""},
                      AddressCase{"'1.2.3.4'", ""},
                      AddressCase{"", ""}));

TEST_F(LinkTest, ConnectsToTheLenientlyReadAddress) {
  Create(" 127..0.0.1 ");
  Start();
  EXPECT_EQ(sock->Addresses(), std::vector<std::string>{"127.0.0.1"});
  EXPECT_TRUE(link->IsConnected());
}

TEST_F(LinkTest, AnInvalidAddressNeverConnects) {
  Create("tile.server.local");
  Start();
  Steps(2);
  EXPECT_EQ(sock->Opens(), 0);
  EXPECT_EQ(clk->Sleeps(), (std::vector<int>{500, 500, 500}));
  EXPECT_FALSE(link->IsConnected());
}

}  // namespace
