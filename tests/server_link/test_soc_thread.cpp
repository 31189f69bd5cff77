// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "wire_bytes.h"

namespace {

// The link's clock counts in days, so the tests multiply by this to add seconds.
constexpr double kSecond = 1.0 / 86400.0;  // in days
// Real time, unlike the fake clock. It limits how long a test waits for a link that is stuck; a
// passing test doesn't use it up.
constexpr auto kHangGuard = std::chrono::seconds(20);

// ---------------------------------------------------------------------------------------------
// Bytes of frames, built by hand.

TBytes Event(std::string_view name, const TBytes& payload = {}) { return Frame(name, payload); }

// A plain command is its name and a zero byte, with no size field: GET_STAT takes 9 bytes. Events
// and option commands go through Frame(), which adds a size and a payload.
TBytes Command(std::string_view name) { return TBytesBuilder().Text(name).Take(); }

// Six 64-bit counters with consecutive values, 48 bytes in all. StatPayload(10) gives 10 to 15, so
// a counter read from the wrong place shows a wrong number.
TBytes StatPayload(std::int64_t first) {
  TBytesBuilder w;
  for (int i = 0; i < 6; ++i) w.U64(static_cast<std::uint64_t>(first + i));
  return w.Take();
}

// The fields stand in wire order. The tests vary the id, the address and the finished mark; the
// rest is fixed filler that still has to be there for the record to parse.
TBytes UrlPayload(std::int32_t id, std::string_view url, std::uint8_t finished = 0) {
  return TBytesBuilder()
      .U32(static_cast<std::uint32_t>(id))
      .U16(200)
      .U32(0)
      .Text(url)
      .U32(0)
      .U64(1000)
      .U32(0)
      .U64(0)
      .U64(24)
      .U64(0)
      .U8(finished)
      .Text("OK")
      .Text("/cache/file")
      .Take();
}

// Wire order again: the server port comes first and the GUI port last, with the two paths and the
// level 7 between them. AutoComplete of fields is not possible, so a change of the record's layout
// must be repeated here.
TBytes OptionsPayload(std::uint16_t serverPort) {
  return TBytesBuilder()
      .U16(serverPort)
      .U8(1)
      .U8(0)
      .Text("/tiles")
      .Text("/web")
      .U8(0)
      .U8(1)
      .U8(0)
      .U32(7)
      .U16(1025)
      .Take();
}

// ---------------------------------------------------------------------------------------------
// Fakes.

class TFakeSocket final : public ILinkSocket {
 public:
  // Scripted results of the next writes: at most this many bytes taken, 0 a time-out, -1 a
  // failure. With no script every write takes everything.
  void ScriptWrites(std::initializer_list<int> limits) {
    // Adds to the script, so several calls queue up one after the other.
    std::lock_guard l(FMutex);
    FWriteLimits.insert(FWriteLimits.end(), limits);
  }
  // One entry is one read; a peer close makes the next read fail.
  void Feed(const TBytes& bytes) {
    std::lock_guard l(FMutex);
    FReads.push_back({bytes, false});
  }
  // Makes each byte an entry of its own, so the link gets one byte per read and has to put the
  // frames together itself.
  void FeedBytewise(const TBytes& bytes) {
    for (std::uint8_t b : bytes) Feed(TBytes{b});
  }
  // Queued behind the bytes fed earlier, so the link reads those first and then meets the failure.
  void PeerClose() {
    std::lock_guard l(FMutex);
    FReads.push_back({{}, true});
  }
  // Takes effect at the next Open(); a connection that is already open stays up.
  void SetAcceptOpen(bool accept) {
    std::lock_guard l(FMutex);
    FAcceptOpen = accept;
  }
  void SetOpenHangs(bool hangs) {
    std::lock_guard l(FMutex);
    FOpenHangs = hangs;
  }

  TBytes Sent() const {
    std::lock_guard l(FMutex);
    return FSent;
  }
  std::vector<int> Offered() const {
    std::lock_guard l(FMutex);
    return FOffered;
  }
  int Opens() const {
    std::lock_guard l(FMutex);
    return FOpens;
  }
  int Closes() const {
    std::lock_guard l(FMutex);
    return FCloses;
  }
  std::vector<std::string> Addresses() const {
    std::lock_guard l(FMutex);
    return FAddresses;
  }
  void ClearSent() {
    std::lock_guard l(FMutex);
    FSent.clear();
    FOffered.clear();
  }

  // The attempt is counted before it can hang, so a test can wait for Opens() to rise and know the
  // link is inside the call. The hanging loop runs without the mutex, or that very query would
  // block. It ends when cancel is set, and a hanging open reports failure even then.
  bool Open(const std::string& address, std::uint16_t, const std::atomic<bool>& cancel) override {
    bool hangs;
    {
      std::lock_guard l(FMutex);
      ++FOpens;
      FAddresses.push_back(address);
      hangs = FOpenHangs;
    }
    while (hangs && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard l(FMutex);
    FActive = FAcceptOpen && !hangs;
    return FActive;
  }
  void Close() override {
    std::lock_guard l(FMutex);
    // Counts just the closing of an open connection, so a repeated Close() or one after a failed
    // open leaves the number alone.
    if (FActive) ++FCloses;
    FActive = false;
  }
  bool Active() const override {
    std::lock_guard l(FMutex);
    return FActive;
  }
  bool Connected() const override { return Active(); }
  int Write(const std::uint8_t* data, int size, int) override {
    std::lock_guard l(FMutex);
    // Notes what was offered before the script decides, so timed-out and failed writes are listed
    // too.
    FOffered.push_back(size);
    int take = size;
    if (!FWriteLimits.empty()) {
      // The limit caps the size and is used up by this one write. Offered 38 bytes with a limit of
      // 30, the socket takes 30; a limit of -1 stays -1 and becomes the failure below.
      take = std::min(size, FWriteLimits.front());
      FWriteLimits.pop_front();
    }
    if (take < 0) return -1;
    FSent.insert(FSent.end(), data, data + take);
    return take;
  }
  // Answers at once instead of waiting, so no real time passes. A queued peer close counts as
  // data, which makes the link read and find the failure.
  bool WaitForData(int) override {
    std::lock_guard l(FMutex);
    return !FReads.empty();
  }
  int Read(std::uint8_t* buffer, int maximum) override {
    std::lock_guard l(FMutex);
    if (FReads.empty()) return 0;
    TChunk& chunk = FReads.front();
    if (chunk.PeerClosed) {
      FReads.pop_front();
      return -1;
    }
    // Returns bytes from one entry at most. If the buffer is smaller than the entry, the rest
    // stays in front for the next read.
    const int n = std::min<int>(maximum, static_cast<int>(chunk.Bytes.size()));
    std::memcpy(buffer, chunk.Bytes.data(), static_cast<std::size_t>(n));
    chunk.Bytes.erase(chunk.Bytes.begin(), chunk.Bytes.begin() + n);
    if (chunk.Bytes.empty()) FReads.pop_front();
    return n;
  }

 private:
  struct TChunk {
    TBytes Bytes;
    bool PeerClosed;
  };
  mutable std::mutex FMutex;
  bool FAcceptOpen = true, FOpenHangs = false, FActive = false;
  int FOpens = 0, FCloses = 0;
  std::vector<std::string> FAddresses;
  std::deque<int> FWriteLimits;
  std::deque<TChunk> FReads;
  TBytes FSent;
  std::vector<int> FOffered;
};

// Time moves only when the test sets it or the link sleeps; every sleep parks the link until
// the test lets it go on.
class TFakeClock final : public ILinkClock {
 public:
  explicit TFakeClock(double now) : FNow(now) {}

  double NowDays() const override {
    std::lock_guard l(FMutex);
    return FNow;
  }
  // Moves the time on, then parks the calling link thread. Each sleep takes the next number as its
  // ticket and ends when FReleased has reached it: the third sleep waits for a release of 3 or
  // more.
  void SleepMs(int ms) override {
    std::unique_lock l(FMutex);
    FNow += ms * kSecond / 1000.0;
    FSleeps.push_back(ms);
    const std::uint64_t ticket = ++FEntered;
    // Wakes a test that is waiting in WaitParked() for this sleep to begin.
    FChanged.notify_all();
    FChanged.wait(l, [&] { return FReleased >= ticket || FInterrupted; });
  }
  // Stays in force, so the sleep that is parked and those after it return without a release. This
  // is what lets a stopped link get out of a sleep.
  void Interrupt() override {
    std::lock_guard l(FMutex);
    FInterrupted = true;
    FChanged.notify_all();
  }

  void SetNow(double days) {
    std::lock_guard l(FMutex);
    FNow = days;
  }
  std::vector<int> Sleeps() const {
    std::lock_guard l(FMutex);
    return FSleeps;
  }

  // Waits, running the main thread's events meanwhile, until the link has entered its
  // count-th sleep.
  bool WaitParked(std::uint64_t count) {
    // The count runs from the clock's creation and not from the last call. Main thread events have
    // to run here because the link waits for its callbacks; without them it would not reach its
    // next sleep.
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    for (;;) {
      QCoreApplication::processEvents();
      std::unique_lock l(FMutex);
      if (FEntered >= count) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Wakes after a millisecond even without a change, so that the events are looked at again.
      FChanged.wait_for(l, std::chrono::milliseconds(1));
    }
  }
  // Lets the parked link go on, without waiting for anything.
  std::uint64_t Release() {
    std::lock_guard l(FMutex);
    // Releases the sleeps entered so far and no later one, so the link parks again at its next
    // sleep.
    FReleased = FEntered;
    FChanged.notify_all();
    return FEntered;
  }
  // One loop round: lets the link go on and waits until it sleeps again.
  bool Step() { return WaitParked(Release() + 1); }

 private:
  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  double FNow;
  std::uint64_t FEntered = 0, FReleased = 0;
  bool FInterrupted = false;
  std::vector<int> FSleeps;
};

// ---------------------------------------------------------------------------------------------

constexpr double kStart = 46000.25;  // a day in 2025, 6 a.m.

// Drives the real TSocThread through a fake socket and a fake clock. Between steps the link thread
// is parked in a sleep, so a test can feed bytes, queue commands and set the time without a race,
// then let one round run and look at the result. Create() builds the parts, Start() runs the link
// to its first sleep and Steps() moves it on. Tests that need the link in some other place than a
// sleep call Release() or start() themselves.
class Link : public ::testing::Test {
 protected:
  void Create(const std::string& address = "127.0.0.1") {
    auto socket = std::make_unique<TFakeSocket>();
    auto clock = std::make_unique<TFakeClock>(kStart);
    // The link takes over both fakes, so these plain pointers are good as long as FLink lives.
    // They are taken before the move empties the owners.
    FSock = socket.get();
    FClock = clock.get();
    FLink =
        std::make_unique<TSocThread>(&FContext, address, 1025, std::move(socket), std::move(clock));
  }
  // Starts the link and waits for its first sleep: after the connect, an idle read pass.
  void Start() {
    FLink->start();
    ASSERT_TRUE(FClock->WaitParked(1));
  }
  void CreateAndStart() {
    Create();
    Start();
  }
  void Steps(int n) {
    // A link that doesn't reach its next sleep fails here with the number of the round, instead of
    // hanging the run.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(FClock->Step()) << "round " << i;
  }
  // Stopping comes first, since the link thread writes the statistics. They are global, so without
  // the reset one test's counters would be seen by the next.
  void TearDown() override {
    if (FLink) FLink->Stop();
    ResetServerStat();
  }

  QObject FContext;
  TFakeSocket* FSock = nullptr;
  TFakeClock* FClock = nullptr;
  std::unique_ptr<TSocThread> FLink;
};

// ---------------------------------------------------------------------------------------------
// Queue rules, seen in the bytes written.

struct TQueueCase {
  const char* Name;
  // Queues the commands of the case on a link that is parked, so none of them can go out before
  // the last one is queued.
  std::function<void(TSocThread&)> Queue;
  TBytes Expected;
};

// Lets gtest print the case's name in place of the raw contents of the struct.
void PrintTo(const TQueueCase& c, std::ostream* os) { *os << c.Name; }

class QueueRules : public Link, public ::testing::WithParamInterface<TQueueCase> {};

TEST_P(QueueRules, WritesTheQueuedFramesInOrder) {
  CreateAndStart();
  GetParam().Queue(*FLink);
  Steps(6);  // more rounds than commands: nothing else may follow
  EXPECT_EQ(FSock->Sent(), GetParam().Expected);
}

TBytes TextOptionFrame(std::string_view name, std::string_view value) {
  return Frame("SET_TEXT_OPTION", TBytesBuilder().Text(name).Text(value).Take());
}

// A statistics request is dropped when the last command in the queue is one already: two in a row
// give one frame, but with a version request between them both go out. Other commands are not
// merged, so START_MONITOR twice is sent twice. Option commands carry a size and a payload; a
// check option ends in a byte 1 or 0.
INSTANTIATE_TEST_SUITE_P(
    Link, QueueRules,
    ::testing::Values(
        TQueueCase{"StatTwiceIsOne",
                   [](TSocThread& l) {
                     l.RequestStat();
                     l.RequestStat();
                   },
                   Command("GET_STAT")},
        TQueueCase{"StatVersionStatIsThree",
                   [](TSocThread& l) {
                     l.RequestStat();
                     l.RequestVersion();
                     l.RequestStat();
                   },
                   Concat({Command("GET_STAT"), Command("GET_VERSION"), Command("GET_STAT")})},
        TQueueCase{"StartMonitorTwiceIsTwo",
                   [](TSocThread& l) {
                     l.StartMonitor();
                     l.StartMonitor();
                   },
                   Concat({Command("START_MONITOR"), Command("START_MONITOR")})},
        TQueueCase{"PlainCommands",
                   [](TSocThread& l) {
                     l.RequestOptions();
                     l.StopMonitor();
                     l.QueueCommand("X");
                   },
                   Concat({Command("GET_OPTIONS"), Command("STOP_MONITOR"), Command("X")})},
        TQueueCase{
            "Options",
            [](TSocThread& l) {
              l.SetTextOption("OPT_MAXZOOM", "5");
              l.SetCheckOption("OPT_CACHEONLY", true);
              l.SetCheckOption("OPT_UPDATEROOT", false);
            },
            Concat({TextOptionFrame("OPT_MAXZOOM", "5"),
                    Frame("SET_CHECK_OPTION", TBytesBuilder().Text("OPT_CACHEONLY").U8(1).Take()),
                    Frame("SET_CHECK_OPTION",
                          TBytesBuilder().Text("OPT_UPDATEROOT").U8(0).Take())})}),
    [](const auto& info) { return std::string(info.param.Name); });

// Merging looks at what is still waiting. The first request has left the queue after one round, so
// the second one counts as new.
TEST_F(Link, RequestStatQueuesAgainOnceTheLastOneWasSent) {
  CreateAndStart();
  FLink->RequestStat();
  Steps(1);
  FLink->RequestStat();
  Steps(2);
  EXPECT_EQ(FSock->Sent(), Concat({Command("GET_STAT"), Command("GET_STAT")}));
}

// One round sends one command. With both queued together, the first step must show the first frame
// alone.
TEST_F(Link, EachCommandIsFollowedByAPause) {
  CreateAndStart();
  FLink->RequestStat();
  FLink->RequestVersion();
  Steps(1);
  EXPECT_EQ(FSock->Sent(), Command("GET_STAT"));  // parked in the pause after the first one
  Steps(1);
  EXPECT_EQ(FSock->Sent(), Concat({Command("GET_STAT"), Command("GET_VERSION")}));
}

// The queue is emptied when a connection is made, so requests made too early vanish without a
// message. Whoever needs them has to ask once the link is connected, as the last part does.
TEST_F(Link, CommandsQueuedBeforeTheFirstConnectAreDropped) {
  Create();
  FLink->RequestVersion();
  FLink->SetTextOption("OPT_GUIPORT", "2000");
  Start();
  Steps(3);
  EXPECT_TRUE(FSock->Sent().empty());
  EXPECT_TRUE(FLink->IsConnected());
  FLink->RequestVersion();
  Steps(1);
  EXPECT_EQ(FSock->Sent(), Command("GET_VERSION"));
}

TEST_F(Link, CommandsQueuedWhileDisconnectedAreDroppedAtTheReconnect) {
  CreateAndStart();
  FSock->SetAcceptOpen(false);
  FSock->PeerClose();
  Steps(1);  // the read fails, the socket closes, the open fails: the 500 ms retry sleep
  EXPECT_FALSE(FLink->IsConnected());
  EXPECT_EQ(FClock->Sleeps().back(), 500);
  FLink->RequestVersion();
  FLink->StartMonitor();
  // The open may succeed again, but the two commands above were queued while the link was down, so
  // the new connection must start with an empty queue.
  FSock->SetAcceptOpen(true);
  Steps(3);
  EXPECT_TRUE(FLink->IsConnected());
  // The first connect, the failed attempt and the successful retry.
  EXPECT_EQ(FSock->Opens(), 3);
  EXPECT_TRUE(FSock->Sent().empty());
}

// Start() ends in the sleep after the first failed open, and each of the two steps adds one more
// attempt and one more sleep.
TEST_F(Link, RetriesTheConnectEvery500ms) {
  Create();
  FSock->SetAcceptOpen(false);
  Start();
  Steps(2);
  EXPECT_EQ(FSock->Opens(), 3);
  EXPECT_EQ(FClock->Sleeps(), (std::vector<int>{500, 500, 500}));
  EXPECT_FALSE(FLink->IsConnected());
}

// ---------------------------------------------------------------------------------------------
// Writes that time out, or take only part of a frame.

struct TWriteCase {
  const char* Name;
  std::vector<int> Limits;
  std::vector<int> Offered;  // bytes offered by each write
};

void PrintTo(const TWriteCase& c, std::ostream* os) { *os << c.Name; }

class WriteFaults : public Link, public ::testing::WithParamInterface<TWriteCase> {};

// The frame is 43 bytes: "SET_TEXT_OPTION", 0, size, "OPT_TILE_PATH", 0, "/tiles/x", 0.
TEST_P(WriteFaults, EveryByteOfEveryFrameGoesOutOnceAndInOrder) {
  CreateAndStart();
  const TBytes frame = TextOptionFrame("OPT_TILE_PATH", "/tiles/x");
  // The table below is worked out for this length. A change of the frame would fail here first and
  // not as a puzzling list of numbers.
  ASSERT_EQ(frame.size(), 43u);
  for (int limit : GetParam().Limits) FSock->ScriptWrites({limit});
  FLink->SetTextOption("OPT_TILE_PATH", "/tiles/x");
  // A second command shows where the first frame ends: its 9 bytes may be offered just when the 43
  // are out.
  FLink->RequestStat();
  Steps(8);
  EXPECT_EQ(FSock->Sent(), Concat({frame, Command("GET_STAT")}));
  EXPECT_EQ(FSock->Offered(), GetParam().Offered);
  // A time-out or a partial write is no reason to drop the connection.
  EXPECT_EQ(FSock->Opens(), 1);
}

// The link goes on from the first byte not yet taken. With limits 5, 0 and 30 it offers 43 and
// loses 5, offers 38 twice because of the time-out, then the last 8, and at the end the 9 bytes of
// GET_STAT. A time-out before the first byte means the same 43 bytes are offered again.
INSTANTIATE_TEST_SUITE_P(
    Link, WriteFaults,
    ::testing::Values(TWriteCase{"TimedOutFrameIsWrittenAgainWhole", {0}, {43, 43, 9}},
                      TWriteCase{"TwoTimeOuts", {0, 0}, {43, 43, 43, 9}},
                      TWriteCase{"PartialFrameResumes", {5}, {43, 38, 9}},
                      TWriteCase{"PartialThenTimeOutThenRest", {5, 0, 30}, {43, 38, 38, 8, 9}},
                      TWriteCase{"OneByteAtATime", {1, 1, 1, 0, 1}, {43, 42, 41, 40, 40, 39, 9}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The failed command is not kept for the new connection, and neither is the one waiting behind it:
// the reconnect empties the queue. The result is a working link that has sent nothing.
TEST_F(Link, AFailedWriteClosesAndTheCommandIsDroppedAtTheReconnect) {
  CreateAndStart();
  FSock->ScriptWrites({-1});
  FLink->RequestVersion();
  FLink->RequestStat();
  Steps(3);
  EXPECT_EQ(FSock->Opens(), 2);
  EXPECT_EQ(FSock->Closes(), 1);
  EXPECT_TRUE(FSock->Sent().empty());
  EXPECT_TRUE(FLink->IsConnected());
}

// The send loop finishes a cut frame before the keep-alive is looked at again.
TEST_F(Link, AResumedFrameIsNotSplitByAKeepAlive) {
  CreateAndStart();
  FSock->ScriptWrites({3});
  FLink->RequestVersion();
  Steps(1);
  FClock->SetNow(kStart + 2 * 25921 * kSecond);  // long past the keep-alive time
  Steps(1);
  // The keep-alive is a single zero byte. Between the 3 bytes taken first and the other 9 it would
  // cut the command in two, and the comparison would fail.
  EXPECT_EQ(FSock->Sent(), Command("GET_VERSION"));
}

// ---------------------------------------------------------------------------------------------
// Keep-alive.

TEST_F(Link, KeepAliveComesAfter25921SecondsOfSilenceNotAfter25920) {
  CreateAndStart();  // no write yet: the silence counts from the link's creation
  FClock->SetNow(kStart + 25920 * kSecond);
  Steps(1);
  EXPECT_TRUE(FSock->Sent().empty());
  FClock->SetNow(kStart + 25921 * kSecond);
  Steps(1);
  EXPECT_EQ(FSock->Sent(), TBytes{0});
  // The time has hardly moved since the keep-alive, so a link that didn't count it as a write
  // would send another one here.
  Steps(1);
  EXPECT_EQ(FSock->Sent(), TBytes{0});  // the keep-alive itself is a write
}

// At 30000 seconds the link is older than the limit, but the last write at 20000 is just 10000
// seconds back, so no zero byte follows.
TEST_F(Link, AnyWriteRestartsTheSilence) {
  CreateAndStart();
  FClock->SetNow(kStart + 20000 * kSecond);
  FLink->RequestStat();
  Steps(1);
  FClock->SetNow(kStart + 30000 * kSecond);
  Steps(1);
  EXPECT_EQ(FSock->Sent(), Command("GET_STAT"));
}

// Adds a way to let several keep-alives pass. FNow holds the time of the last one, and each round
// goes 25921 seconds further, just past the limit, so each round sends exactly one.
class KeepAlive : public Link {
 protected:
  double FNow = kStart;
  void KeepAlives(int n) {
    for (int i = 0; i < n; ++i) {
      FNow += 25921 * kSecond;
      FClock->SetNow(FNow);
      Steps(1);
    }
  }
};

// The seventh keep-alive without an answer is still written, and then the connection is closed.
// The new connect follows within the same round.
TEST_F(KeepAlive, SixKeepAlivesKeepTheConnectionTheSeventhCloses) {
  CreateAndStart();
  KeepAlives(6);
  EXPECT_EQ(FSock->Sent(), TBytes(6, 0));
  EXPECT_EQ(FSock->Closes(), 0);
  EXPECT_EQ(FSock->Opens(), 1);
  KeepAlives(1);
  EXPECT_EQ(FSock->Sent(), TBytes(7, 0));
  EXPECT_EQ(FSock->Closes(), 1);
  EXPECT_EQ(FSock->Opens(), 2);  // and the loop connects again
}

// Twelve keep-alives pass without a close because the OK after the sixth sets the count back to
// zero. The seventh after the OK closes the connection.
TEST_F(KeepAlive, AnOkEventStartsTheCountAgain) {
  CreateAndStart();
  KeepAlives(6);
  FSock->Feed(Event("OK"));
  Steps(1);
  KeepAlives(6);
  EXPECT_EQ(FSock->Closes(), 0);
  KeepAlives(1);
  EXPECT_EQ(FSock->Closes(), 1);
}

// The one close counted is the peer's. If the six from the old connection were carried over, the
// first keep-alive on the new one would cause a second close.
TEST_F(KeepAlive, AReconnectStartsTheCountAgain) {
  CreateAndStart();
  KeepAlives(6);
  FSock->PeerClose();
  Steps(1);
  ASSERT_EQ(FSock->Opens(), 2);
  KeepAlives(6);
  EXPECT_EQ(FSock->Closes(), 1);
}

// ---------------------------------------------------------------------------------------------
// Events and flags.

TEST_F(Link, OkClearsTheSessionFlagsButNotStatReceived) {
  CreateAndStart();
  FSock->Feed(Concat({Event("STAT", StatPayload(10)), Event("MONITOR_STARTED"),
                      Event("OPTIONS", OptionsPayload(8080))}));
  Steps(1);
  FLink->VersionReceived = true;  // the window's version handler does this
  EXPECT_TRUE(FLink->StatReceived);
  EXPECT_TRUE(FLink->MonitorStarted);
  EXPECT_TRUE(FLink->OptionsReceived);
  // StatPayload(10) runs from 10 to 15; checking the first and the last counter covers both ends
  // of the record.
  EXPECT_EQ(GetServerStat().CounterD1, 10);
  EXPECT_EQ(GetServerStat().CounterW, 15);

  FSock->Feed(Event("OK"));
  Steps(1);
  EXPECT_FALSE(FLink->VersionReceived);
  EXPECT_FALSE(FLink->MonitorStarted);
  EXPECT_FALSE(FLink->OptionsReceived);
  EXPECT_TRUE(FLink->StatReceived);
}

// The flags fall with the new connection itself, without an OK from the server.
TEST_F(Link, AReconnectClearsTheSessionFlagsButNotStatReceived) {
  CreateAndStart();
  FSock->Feed(Concat({Event("STAT", StatPayload(1)), Event("MONITOR_STARTED")}));
  Steps(1);
  FSock->PeerClose();
  Steps(1);
  ASSERT_EQ(FSock->Opens(), 2);
  EXPECT_FALSE(FLink->MonitorStarted);
  EXPECT_TRUE(FLink->StatReceived);
}

// Events fed in one read, and the three flags they must leave on a link that has no callbacks.
struct TFlagCase {
  const char* Name;
  TBytes Events;
  bool MonitorStarted, OptionsReceived, StatReceived;
};

void PrintTo(const TFlagCase& c, std::ostream* os) { *os << c.Name; }

class FlagsWithoutCallbacks : public Link, public ::testing::WithParamInterface<TFlagCase> {};

TEST_P(FlagsWithoutCallbacks, AreSetByTheEvents) {
  CreateAndStart();
  FSock->Feed(GetParam().Events);
  Steps(1);
  EXPECT_EQ(FLink->MonitorStarted, GetParam().MonitorStarted);
  EXPECT_EQ(FLink->OptionsReceived, GetParam().OptionsReceived);
  EXPECT_EQ(FLink->StatReceived, GetParam().StatReceived);
  // With no callback installed the link thread handles the events alone and doesn't wait for the
  // main thread.
  EXPECT_EQ(FLink->Counters().HandOffs, 0u);  // nothing for the main thread to do
}

// URL data proves that the monitor runs, so it sets MonitorStarted as well; MONITOR_STOPPED does
// not clear it. Statistics of 47 bytes are one short of six counters and are dropped whole. Names
// are matched by case, so "ok" is not an OK. Events take effect in order, so an OK at the end
// clears what came before it.
INSTANTIATE_TEST_SUITE_P(
    Link, FlagsWithoutCallbacks,
    ::testing::Values(
        TFlagCase{"UrlDataSetsMonitorStarted", Event("URL_DATA", UrlPayload(1, "http://a/")), true,
                  false, false},
        TFlagCase{"OptionsSetsOptionsReceived", Event("OPTIONS", OptionsPayload(80)), false, true,
                  false},
        TFlagCase{"MonitorStarted", Event("MONITOR_STARTED"), true, false, false},
        TFlagCase{"MonitorStoppedChangesNothing",
                  Concat({Event("MONITOR_STARTED"), Event("MONITOR_STOPPED")}), true, false, false},
        TFlagCase{"StatSetsStatReceived", Event("STAT", StatPayload(0)), false, false, true},
        TFlagCase{"ShortStatIsDropped", Event("STAT", TBytes(47, 1)), false, false, false},
        TFlagCase{"UnknownAndLowerCaseNamesAreIgnored",
                  Concat({Event("ok"), Event("SOMETHING", TBytes{1, 2, 3})}), false, false, false},
        TFlagCase{
            "OkAfterFlagsClearsThem",
            Concat({Event("MONITOR_STARTED"), Event("OPTIONS", OptionsPayload(1)), Event("OK")}),
            false, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Link, EventsCutAcrossReadsArriveWhole) {
  CreateAndStart();
  std::vector<std::int32_t> ids;
  // The link is parked now, so the callback can be set without the link thread reading it at the
  // same time.
  FLink->OnUrlData = [&](TSocThread*, const TUrlData* d) { ids.push_back(d->Id); };
  // Zero bytes between events carry nothing and must be skipped, at the start as well as in the
  // middle.
  const TBytes stream = Concat({TBytes{0, 0}, Event("URL_DATA", UrlPayload(7, "http://x/y")),
                                Event("STAT", StatPayload(100)), TBytes{0},
                                Event("URL_DATA", UrlPayload(8, "http://x/z"))});
  FSock->FeedBytewise(stream);
  // One round reads until nothing is left, so a single step is enough for the whole stream of
  // single bytes.
  Steps(1);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{7, 8}));
  EXPECT_EQ(GetServerStat().CounterD1, 100);
  EXPECT_EQ(FSock->Opens(), 1);
}

TEST_F(Link, AProtocolErrorReconnectsAfterTheEventsBeforeIt) {
  CreateAndStart();
  TBytes broken = TBytesBuilder().Text("STAT").U32(0xFFFFFFFFu).Take();  // size -1
  // A whole event and a broken one arrive in the same read. The first must take effect although
  // the read as a whole ends in an error.
  FSock->Feed(Concat({Event("STAT", StatPayload(5)), broken}));
  Steps(1);
  EXPECT_EQ(GetServerStat().CounterD1, 5);
  EXPECT_EQ(FSock->Closes(), 1);
  EXPECT_EQ(FSock->Opens(), 2);
  EXPECT_TRUE(FLink->IsConnected());
  // The reader has to start clean on the new connection, or the remains of the broken frame would
  // spoil this event.
  FSock->Feed(Event("STAT", StatPayload(6)));
  Steps(1);
  EXPECT_EQ(GetServerStat().CounterD1, 6);
}

TEST_F(Link, HalfAnEventFromAnOldConnectionIsForgotten) {
  CreateAndStart();
  const TBytes stat = Event("STAT", StatPayload(9));
  // The name with its zero byte and the size take 9 bytes, so 20 bytes cut the event 11 bytes into
  // its payload. If they were kept, the next connection's bytes would be taken for the rest of it
  // and the counter would not be 3.
  FSock->Feed(TBytes(stat.begin(), stat.begin() + 20));
  FSock->PeerClose();
  Steps(1);
  ASSERT_EQ(FSock->Opens(), 2);
  FSock->Feed(Event("STAT", StatPayload(3)));
  Steps(1);
  EXPECT_EQ(GetServerStat().CounterD1, 3);
  EXPECT_EQ(FSock->Opens(), 2);
}

// ---------------------------------------------------------------------------------------------
// Callbacks on the main thread.

TEST_F(Link, CallbacksRunOnTheMainThreadInOrderWithTheirFlags) {
  CreateAndStart();
  std::vector<std::string> seen;
  QThread* const main = QThread::currentThread();
  // Adds a note to the recorded text when a callback runs on another thread, so the comparison of
  // the list fails and shows which one it was.
  auto where = [&] { return QThread::currentThread() == main ? "" : " (wrong thread)"; };
  FLink->OnVersion = [&](TSocThread* s) {
    seen.push_back("version " + ServerVersion + "/" + ServerVersion2 + where());
    s->VersionReceived = true;
  };
  FLink->OnUrlData = [&](TSocThread* s, const TUrlData* d) {
    seen.push_back("url " + std::to_string(d->Id) + " " + d->Url + " monitor " +
                   std::to_string(s->MonitorStarted.load()) + where());
  };
  FLink->OnOptions = [&](TSocThread* s, const TServerConfig* c) {
    seen.push_back("options " + std::to_string(c->ServerPort) + " " + c->TileCachePath +
                   " received " + std::to_string(s->OptionsReceived.load()) + " oks " +
                   std::to_string(s->Counters().Oks) + where());
  };
  FSock->Feed(Concat({Event("VERSION", TBytesBuilder().Text("2.5").Text("beta").Take()),
                      Event("URL_DATA", UrlPayload(1, "http://a/")),
                      Event("URL_DATA", UrlPayload(2, "http://b/", 1)),
                      Event("OPTIONS", OptionsPayload(8080)), Event("OK"),
                      Event("URL_DATA", UrlPayload(3, "http://c/"))}));
  Steps(1);
  // The flags change one event at a time, not once for the batch. The first URL still sees monitor
  // 0 because its flag is set after its callback, the second sees 1, and the third sees 0 again
  // because of the OK before it. The options callback likewise runs before OptionsReceived is set.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "version 2.5/beta",
                      "url 1 http://a/ monitor 0",
                      "url 2 http://b/ monitor 1",
                      "options 8080 /tiles received 0 oks 0",  // the OK is counted after it
                      "url 3 http://c/ monitor 0",
                  }));
  // The events of one read share a hand-off, so the link thread waits for the main thread once and
  // not for each event.
  EXPECT_EQ(FLink->Counters().HandOffs, 1u);  // one hop for the whole read
  EXPECT_EQ(FLink->Counters().EventsReceived, 6u);
  EXPECT_EQ(FLink->Counters().Oks, 1u);
  // The "OK" came after the version and the options, the last URL_DATA after the "OK".
  EXPECT_FALSE(FLink->VersionReceived);
  EXPECT_FALSE(FLink->OptionsReceived);
  EXPECT_TRUE(FLink->MonitorStarted);
}

// OptionsReceived goes up after the callback has returned, so whoever sees the flag can count on
// the settings having been delivered. The values checked come from both ends of the record, which
// shows that no field is skipped or shifted.
TEST_F(Link, OptionsReceivedIsSetAfterItsCallback) {
  CreateAndStart();
  TServerConfig got;
  FLink->OnOptions = [&](TSocThread*, const TServerConfig* c) { got = *c; };
  FSock->Feed(Event("OPTIONS", OptionsPayload(3128)));
  Steps(1);
  EXPECT_TRUE(FLink->OptionsReceived);
  EXPECT_EQ(got.ServerPort, 3128);
  EXPECT_EQ(got.FileCachePath, "/web");
  EXPECT_EQ(got.MaxZoom, 7);
  EXPECT_EQ(got.GuiPort, 1025);
}

// ---------------------------------------------------------------------------------------------
// Stopping.

TEST_F(Link, StopWhileAHandOffIsPendingReturnsAndTheCallNeverRuns) {
  CreateAndStart();
  bool called = false;
  FLink->OnVersion = [&](TSocThread*) { called = true; };
  FSock->Feed(Event("VERSION", TBytesBuilder().Text("1").Text("2").Take()));
  // Step() would run the main thread's events and with them the waiting call. Release() lets the
  // link go on while the call stays in the queue.
  FClock->Release();  // the main thread does not run events from here on
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  // Yields without running events, for the same reason.
  while (FLink->Counters().HandOffs == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_EQ(FLink->Counters().HandOffs, 1u);
  // The link thread is waiting for a call that this thread isn't going to run, so Stop() has to
  // end that wait itself.
  FLink->Stop();
  EXPECT_TRUE(FLink->isFinished());
  FLink.reset();  // the posted call outlives the link
  // Delivers the call that was posted earlier. It has to notice that the link is gone and do
  // nothing.
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST_F(Link, StopFromInsideACallbackDoesNotDeadlock) {
  CreateAndStart();
  int calls = 0;
  FLink->OnUrlData = [&](TSocThread* s, const TUrlData*) {
    ++calls;
    // The link thread is waiting for this callback to return. If Stop() waited for the thread
    // here, each would wait for the other.
    s->Stop();
  };
  FSock->Feed(
      Concat({Event("URL_DATA", UrlPayload(1, "a")), Event("URL_DATA", UrlPayload(2, "b"))}));
  // A step would wait for a sleep that a stopping link may not enter.
  FClock->Release();
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  // Stop() has returned before the thread ended, so the test waits for the end itself and keeps
  // running events meanwhile.
  while (!FLink->isFinished() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents();
  EXPECT_TRUE(FLink->isFinished());
  // The second record of the same read is not delivered once the link has been told to stop.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(FLink->MonitorStarted);  // the rest of the batch was given up
}

TEST_F(Link, StopDuringTheRetrySleep) {
  Create();
  FSock->SetAcceptOpen(false);
  Start();
  // The link is parked in its 500 ms sleep and no test releases it, so Stop() can return just by
  // interrupting the clock.
  FLink->Stop();
  EXPECT_TRUE(FLink->isFinished());
}

TEST_F(Link, StopDuringAConnectThatDoesNotAnswer) {
  Create();
  FSock->SetOpenHangs(true);
  // Start() would wait for a first sleep, which the link doesn't reach while the open hangs.
  FLink->start();
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (FSock->Opens() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_EQ(FSock->Opens(), 1);
  // Sets the cancel flag that the hanging open looks at each millisecond, then waits for the
  // thread.
  FLink->Stop();
  EXPECT_TRUE(FLink->isFinished());
  EXPECT_FALSE(FLink->IsConnected());
}

// ---------------------------------------------------------------------------------------------
// The address.

struct TAddressCase {
  // The text as typed, and the address it is read as; an empty result means it was turned down.
  const char* Text;
  const char* Normalized;
};

void PrintTo(const TAddressCase& c, std::ostream* os) { *os << '"' << c.Text << '"'; }

class LinkAddress : public ::testing::TestWithParam<TAddressCase> {};

TEST_P(LinkAddress, IsReadAsTheSettingsPageReadsIt) {
  EXPECT_EQ(NormalizeLinkAddress(QString::fromUtf8(GetParam().Text)), GetParam().Normalized);
}

// Outer blanks and empty parts are dropped, so " 127..0.0.1 " still has four numbers. A blank may
// stand before a number but not between a number and its dot. Hexadecimal is read with $ or 0x:
// $7F is 127. A leading zero doesn't mean octal, so 010 is 10. There must be exactly four parts
// from 0 to 255, and host names are not looked up.
INSTANTIATE_TEST_SUITE_P(
    Link, LinkAddress,
    ::testing::Values(
        TAddressCase{"127.0.0.1", "127.0.0.1"}, TAddressCase{" 127..0.0.1 ", "127.0.0.1"},
        TAddressCase{".10.1.2.3.", "10.1.2.3"}, TAddressCase{"192.168. 1.2", "192.168.1.2"},
        TAddressCase{"$7F.0.0.0x1", "127.0.0.1"}, TAddressCase{"010.0.0.1", "10.0.0.1"},
        TAddressCase{"192.168 .1.2", ""}, TAddressCase{"256.0.0.1", ""}, TAddressCase{"1.2.3", ""},
        TAddressCase{"1.2.3.4.5", ""}, TAddressCase{"-1.2.3.4", ""}, TAddressCase{"localhost", ""},
        TAddressCase{"'1.2.3.4'", ""}, TAddressCase{"", ""}));

// The socket must be given the cleaned-up address, not the text the link was created with.
TEST_F(Link, ConnectsToTheLenientlyReadAddress) {
  Create(" 127..0.0.1 ");
  Start();
  EXPECT_EQ(FSock->Addresses(), std::vector<std::string>{"127.0.0.1"});
  EXPECT_TRUE(FLink->IsConnected());
}

// A host name is not an address here, so the link doesn't even try to open the socket. It still
// sleeps 500 ms per round instead of spinning, and can be stopped like any other.
TEST_F(Link, AnInvalidAddressNeverConnects) {
  Create("tile.server.local");
  Start();
  Steps(2);
  EXPECT_EQ(FSock->Opens(), 0);
  EXPECT_EQ(FClock->Sleeps(), (std::vector<int>{500, 500, 500}));
  EXPECT_FALSE(FLink->IsConnected());
}

}  // namespace
