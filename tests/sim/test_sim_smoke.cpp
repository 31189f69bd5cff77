// SPDX-License-Identifier: GPL-3.0-or-later
// Speaks to vantorix-sim over a plain socket, with frames built and read by hand, so that the
// simulator is checked independently of the client's own wire code.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim_process.h"
#include "wait_until.h"

namespace {

using namespace std::string_literals;

// Goes through uint32_t so that negative values shift cleanly: Le32(-5) gives FB FF FF FF, the
// size used by the garbage test.
std::string Le32(std::int32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

// A command without payload carries no size field, so several can be joined with + and go out in
// one Send.
std::string Command(const std::string& name) { return name + '\0'; }

// The size counts both terminators: OPT_MAXZOOM with "5" gives 11 + 1 + 1 + 1 = 14. The s suffix
// makes the literal a std::string; without it, adding '\0' would be pointer arithmetic.
std::string TextOption(const std::string& option, const std::string& value) {
  const std::string payload = option + '\0' + value + '\0';
  return "SET_TEXT_OPTION"s + '\0' + Le32(static_cast<std::int32_t>(payload.size())) + payload;
}

// The flag is one raw byte with no terminator after it, so OPT_ANYVER makes a payload of 10 + 1 +
// 1 = 12 bytes.
std::string CheckOption(const std::string& option, std::uint8_t flag) {
  const std::string payload = option + '\0' + static_cast<char>(flag);
  return "SET_CHECK_OPTION"s + '\0' + Le32(static_cast<std::int32_t>(payload.size())) + payload;
}

// Reads little-endian integers and 0x00-terminated texts; any overrun marks the reader bad.
class TPayloadReader {
 public:
  // Keeps a reference to the data and copies nothing, so the string must outlive the reader.
  explicit TPayloadReader(const std::string& data) : FData(data) {}
  // Gathers the bytes in an unsigned 64-bit value and casts at the end, so that signed types come
  // out right: FF FF FF FF read as int32_t is -1. On overrun it returns zero and leaves the
  // position where it was.
  template <typename T>
  T Int() {
    if (FPos + sizeof(T) > FData.size()) {
      FOk = false;
      return T{};
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      // The inner cast to uint8_t matters where char is signed: a byte of 0xFF would otherwise
      // widen to all ones and overwrite the higher bytes.
      v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(FData[FPos + i])) << (8 * i);
    }
    FPos += sizeof(T);
    return static_cast<T>(v);
  }
  // A text without its terminator is a failed read, not a text that runs to the end of the data.
  // An empty text is valid and moves the position by one.
  std::string Text() {
    const std::size_t end = FData.find('\0', FPos);
    if (end == std::string::npos) {
      FOk = false;
      return {};
    }
    std::string out = FData.substr(FPos, end - FPos);
    FPos = end + 1;
    return out;
  }
  // Every byte read, no more and no less.
  bool Complete() const { return FOk && FPos == FData.size(); }

 private:
  const std::string& FData;
  std::size_t FPos = 0;
  // Once false it stays false, so callers may read a whole layout and ask Complete() once at the
  // end.
  bool FOk = true;
};

// Members stand in the order in which ParseOptions reads them. The paths hold the bytes as they
// came, with no conversion of encoding.
struct TOptionsPayload {
  std::uint16_t ServerPort;
  std::uint8_t UpdateRoot, CacheOnly;
  std::string TilePath, FilePath;
  std::uint8_t TcWrite, TestTiles, AnyVersion;
  std::int32_t MaxZoom;
  std::uint16_t GuiPort;
};

// The numbers take 13 bytes and each path adds its length plus a terminator; the two default
// paths, 25 and 23 characters, make 13 + 26 + 24 = 63 bytes. A payload that is too short or too
// long gives nullopt, so no half-filled result reaches a test.
std::optional<TOptionsPayload> ParseOptions(const std::string& payload) {
  TPayloadReader r(payload);
  TOptionsPayload o{};
  o.ServerPort = r.Int<std::uint16_t>();
  o.UpdateRoot = r.Int<std::uint8_t>();
  o.CacheOnly = r.Int<std::uint8_t>();
  o.TilePath = r.Text();
  o.FilePath = r.Text();
  o.TcWrite = r.Int<std::uint8_t>();
  o.TestTiles = r.Int<std::uint8_t>();
  o.AnyVersion = r.Int<std::uint8_t>();
  o.MaxZoom = r.Int<std::int32_t>();
  o.GuiPort = r.Int<std::uint16_t>();
  if (!r.Complete()) return std::nullopt;
  return o;
}

// Holds the part of a URL_DATA report that the tests look at. The texts stay raw bytes, because
// the flood test searches them for Windows-1251 and UTF-8 sequences.
struct TUrlDataPayload {
  std::int32_t Id;
  std::uint16_t HttpCode;
  std::uint32_t ErrorCode;
  std::string Url;
  std::uint64_t InetBytes, CacheBytes;
  std::uint8_t Finished;
  std::string Response, FilePath;
};

// The layout is 51 bytes of numbers and three terminated texts, so the shortest valid payload has
// 54 bytes.
std::optional<TUrlDataPayload> ParseUrlData(const std::string& payload) {
  TPayloadReader r(payload);
  TUrlDataPayload u{};
  u.Id = r.Int<std::int32_t>();
  u.HttpCode = r.Int<std::uint16_t>();
  u.ErrorCode = r.Int<std::uint32_t>();
  u.Url = r.Text();
  // Reads whose result is dropped still move the position; leaving one out would shift all fields
  // after it.
  r.Int<std::int32_t>();
  u.InetBytes = r.Int<std::uint64_t>();
  r.Int<std::int32_t>();
  r.Int<std::int64_t>();
  u.CacheBytes = r.Int<std::uint64_t>();
  r.Int<std::int64_t>();
  u.Finished = r.Int<std::uint8_t>();
  u.Response = r.Text();
  u.FilePath = r.Text();
  if (!r.Complete()) return std::nullopt;
  return u;
}

// Size is kept as received, apart from Payload, so that a negative size stays visible to the test
// while Payload is empty.
struct TEvent {
  std::string Name;
  std::int32_t Size = 0;
  std::string Payload;
};

// A blocking loopback client with a receive buffer that it splits into events.
class TRawClient {
 public:
  // The client owns its socket, so the end of its scope ends the connection. The restart test uses
  // an inner block for this.
  ~TRawClient() {
    if (FSocket >= 0) ::close(FSocket);
  }

  // Success means that the system has completed the connection, not that the simulator has taken
  // it yet; tests that need the latter wait for CONNECTED in the log. Call it once per object,
  // since it overwrites FSocket.
  bool Connect(std::uint16_t port) {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return FSocket >= 0 && ::connect(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }

  // MSG_NOSIGNAL turns a write to a closed connection into a false result; otherwise SIGPIPE could
  // end the whole test program. A partial write counts as failure too.
  bool Send(const std::string& bytes) {
    return ::send(FSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  // Reads what arrives within timeoutMs into the buffer; false once the peer has closed.
  bool Receive(int timeoutMs) {
    pollfd p{FSocket, POLLIN, 0};
    // A timeout is no sign of closing, so it returns true with the buffer unchanged. Callers must
    // keep their own deadline.
    if (::poll(&p, 1, timeoutMs) <= 0) return true;
    char chunk[65536];
    const ssize_t n = ::recv(FSocket, chunk, sizeof chunk, 0);
    // Zero is an orderly close; an error such as a connection reset counts as closed as well.
    if (n <= 0) return false;
    FBuffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  // Looks in the buffer before it touches the socket, since one read may have brought several
  // events. One deadline covers all reads, so bytes that trickle in singly don't extend the wait.
  // Timeout and closed connection both give nullopt.
  std::optional<TEvent> NextEvent(int timeoutMs = kWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (auto event = TakeEvent()) return event;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0 || !Receive(static_cast<int>(left))) return std::nullopt;
    }
  }

  // The next event other than URL_DATA (which may come in between at any time).
  std::optional<TEvent> NextAnswer() {
    // Skipped reports are lost to the caller, and each one gives the next wait its full time
    // again.
    for (;;) {
      auto event = NextEvent();
      if (!event || event->Name != "URL_DATA") return event;
    }
  }

  // A close shows up after the data sent before it has been read, so this keeps reading in short
  // slices. What arrives goes into the buffer, where NextEvent can still find it.
  bool WaitClosed() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!Receive(50)) return true;
    }
    return false;
  }

  // The bytes as received and not yet taken as events, including padding that TakeEvent would
  // drop.
  std::string& Buffer() { return FBuffer; }

 private:
  // Removes nothing from the buffer until the whole event is there, so NextEvent can simply try
  // again after more bytes. For STAT, end is 4, so 9 bytes are needed to know the size; the
  // payload starts at 9 and, with 48 bytes, ends at 57.
  std::optional<TEvent> TakeEvent() {
    // Zero bytes before a name are padding, as sent with --pad; taken as a name they would give an
    // empty one and misread the size.
    std::size_t i = 0;
    while (i < FBuffer.size() && FBuffer[i] == '\0') ++i;
    const std::size_t end = FBuffer.find('\0', i);
    if (end == std::string::npos || FBuffer.size() < end + 5) return std::nullopt;
    TEvent e;
    e.Name = FBuffer.substr(i, end - i);
    std::string sizeBytes = FBuffer.substr(end + 1, 4);
    e.Size = TPayloadReader(sizeBytes).Int<std::int32_t>();
    std::size_t next = end + 5;
    // A size of zero or below has no payload. A negative one is passed on and not refused, because
    // the malformed test wants to see it.
    if (e.Size > 0) {
      if (FBuffer.size() < next + static_cast<std::size_t>(e.Size)) return std::nullopt;
      e.Payload = FBuffer.substr(next, static_cast<std::size_t>(e.Size));
      next += static_cast<std::size_t>(e.Size);
    }
    FBuffer.erase(0, next);
    return e;
  }

  int FSocket = -1;
  std::string FBuffer;
};

// Starts the simulator and connects in the constructor, where ASSERT_TRUE can't be used because it
// returns from the function; the two flags carry the result to VV_ASSERT_SIM_UP. Client is
// declared after Process and so is destroyed first, closing the socket while the process object
// still exists.
struct TSim {
  explicit TSim(QStringList args) : Process(std::move(args)) {
    Started = Process.Start();
    if (Started) Connected = Client.Connect(Process.Port());
  }
  TSimProcess Process;
  TRawClient Client;
  bool Started = false;
  bool Connected = false;
};

// A macro and not a function, because a failing ASSERT_TRUE must leave the test itself. Waiting
// for CONNECTED settles the start of the log before a test sends anything or compares lines.
#define VV_ASSERT_SIM_UP(sim)   \
  ASSERT_TRUE((sim).Started);   \
  ASSERT_TRUE((sim).Connected); \
  ASSERT_TRUE((sim).Process.WaitForLogLine("CONNECTED", kWaitMs))

TEST(SimAnswers, QueriesGetTheirEventsAndEachThingReceivedIsLogged) {
  TSim sim({"--version", "7.1-тест"});
  VV_ASSERT_SIM_UP(sim);
  // One send with four commands and a lone zero byte between the first two, which is logged as
  // KEEPALIVE and gets no answer. The lower-case get_stat is logged as unknown and gets none
  // either, so OPTIONS comes directly after STAT.
  ASSERT_TRUE(sim.Client.Send(Command("GET_VERSION") + '\0' + Command("GET_STAT") +
                              Command("get_stat") + Command("GET_OPTIONS")));

  auto version = sim.Client.NextEvent();
  ASSERT_TRUE(version);
  EXPECT_EQ(version->Name, "VERSION");
  EXPECT_EQ(version->Payload, "7.1-\xF2\xE5\xF1\xF2\0sim\0"s);  // Windows-1251 on the wire

  auto stat = sim.Client.NextEvent();
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->Name, "STAT");
  // Six counters of 8 bytes; the monitor test adds them up one by one.
  EXPECT_EQ(stat->Size, 48);
  EXPECT_EQ(stat->Payload, std::string(48, '\0'));  // no traffic yet

  auto options = sim.Client.NextEvent();
  ASSERT_TRUE(options);
  ASSERT_EQ(options->Name, "OPTIONS");
  const auto o = ParseOptions(options->Payload);
  ASSERT_TRUE(o) << "OPTIONS payload does not match its layout";
  EXPECT_EQ(o->ServerPort, 8008);
  EXPECT_EQ(o->UpdateRoot, 1);
  EXPECT_EQ(o->CacheOnly, 0);
  EXPECT_EQ(o->TilePath, "/var/cache/vantorix/tiles");
  EXPECT_EQ(o->FilePath, "/var/cache/vantorix/web");
  EXPECT_EQ(o->TcWrite, 1);
  EXPECT_EQ(o->TestTiles, 0);
  EXPECT_EQ(o->AnyVersion, 1);
  EXPECT_EQ(o->MaxZoom, 17);
  EXPECT_EQ(o->GuiPort, sim.Process.Port());

  // The answer and the log arrive by different ways, so wait for the last command's line before
  // comparing the whole log.
  ASSERT_TRUE(sim.Process.WaitForLogLine("GET_OPTIONS", kWaitMs));
  EXPECT_EQ(sim.Process.LogLines(),
            QStringList({"CONNECTED", "GET_VERSION", "KEEPALIVE", "GET_STAT", "UNKNOWN get_stat -1",
                         "GET_OPTIONS"}));
  // Unlike LogLines(), this list has neither CONNECTED nor KEEPALIVE.
  EXPECT_EQ(sim.Process.CommandLines(),
            QStringList({"GET_VERSION", "GET_STAT", "UNKNOWN get_stat -1", "GET_OPTIONS"}));
}

TEST(SimAnswers, SetCommandsChangeTheNextOptionsAndAreLoggedEscaped) {
  TSim sim({});
  VV_ASSERT_SIM_UP(sim);
  // Written in the wire's Windows-1251 bytes, while the expected log line is Unicode. The
  // backslash, the quote and the control byte each exercise an escape in the log.
  const std::string cyrillicPath = "D:\\\xEA\xFD\xF8\\\"t\"\x01";  // D:\кэш\"t" and 0x01
  struct TSet {
    std::string Frame;
    QString LogLine;
  };
  // The order matters: "port" comes after "8080 ", so the final 8080 shows both that a trailing
  // space is accepted and that a bad number leaves the current value, not the default, in place.
  const std::vector<TSet> sets = {
      {TextOption("OPT_SERVERPORT", "8080 "), R"(SET_TEXT_OPTION OPT_SERVERPORT "8080 ")"},
      {TextOption("OPT_GUIPORT", "12345"), R"(SET_TEXT_OPTION OPT_GUIPORT "12345")"},
      {TextOption("OPT_TILE_PATH", cyrillicPath),
       QString::fromUtf8(R"(SET_TEXT_OPTION OPT_TILE_PATH "D:\\кэш\\\"t\"\x01")")},
      {TextOption("OPT_FILE_PATH", "/srv/web"), R"(SET_TEXT_OPTION OPT_FILE_PATH "/srv/web")"},
      {TextOption("OPT_MAXZOOM", "5"), R"(SET_TEXT_OPTION OPT_MAXZOOM "5")"},
      {TextOption("OPT_SERVERPORT", "port"), R"(SET_TEXT_OPTION OPT_SERVERPORT "port")"},
      {CheckOption("OPT_CACHEONLY", 1), "SET_CHECK_OPTION OPT_CACHEONLY 1"},
      {CheckOption("OPT_UPDATEROOT", 0), "SET_CHECK_OPTION OPT_UPDATEROOT 0"},
      {CheckOption("OPT_ANYVER", 0), "SET_CHECK_OPTION OPT_ANYVER 0"},
      {CheckOption("OPT_TESTTILES", 1), "SET_CHECK_OPTION OPT_TESTTILES 1"},
  };
  QStringList expectedLog;
  for (const TSet& s : sets) {
    ASSERT_TRUE(sim.Client.Send(s.Frame));
    expectedLog += s.LogLine;
  }
  // Sent before any answer is read, so the OPTIONS event must come after all the OKs and reflect
  // all the changes.
  ASSERT_TRUE(sim.Client.Send(Command("GET_OPTIONS")));
  expectedLog += "GET_OPTIONS";

  for (std::size_t i = 0; i < sets.size(); ++i) {  // each SET is answered, in order
    auto ok = sim.Client.NextEvent();
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->Name, "OK") << i;
    EXPECT_EQ(ok->Size, 0);
  }
  auto options = sim.Client.NextEvent();
  ASSERT_TRUE(options);
  ASSERT_EQ(options->Name, "OPTIONS");
  const auto o = ParseOptions(options->Payload);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->ServerPort, 8080);  // "port" is no number and changes nothing
  EXPECT_EQ(o->GuiPort, 12345);
  EXPECT_EQ(o->TilePath, cyrillicPath);
  EXPECT_EQ(o->FilePath, "/srv/web");
  EXPECT_EQ(o->MaxZoom, 5);
  EXPECT_EQ(o->CacheOnly, 1);
  EXPECT_EQ(o->UpdateRoot, 0);
  EXPECT_EQ(o->AnyVersion, 0);
  EXPECT_EQ(o->TestTiles, 1);
  // No command above touches this one, so it must still have its default.
  EXPECT_EQ(o->TcWrite, 1);

  ASSERT_TRUE(sim.Process.WaitForLogLine("GET_OPTIONS", kWaitMs));
  EXPECT_EQ(sim.Process.CommandLines(), expectedLog);
}

// A refused option is answered like any other, and the next OPTIONS still holds its old value.
TEST(SimAnswers, RefuseKeepsTheOldValueOfThatOptionOnly) {
  TSim sim({"--refuse", "OPT_TESTTILES", "--refuse", "OPT_SERVERPORT"});
  VV_ASSERT_SIM_UP(sim);
  // Two refused options and two accepted ones: the accepted values prove that the refusal doesn't
  // spread to other options.
  for (const std::string& frame :
       {CheckOption("OPT_TESTTILES", 1), TextOption("OPT_SERVERPORT", "8443 "),
        CheckOption("OPT_CACHEONLY", 1), TextOption("OPT_GUIPORT", "2025 ")})
    ASSERT_TRUE(sim.Client.Send(frame));
  ASSERT_TRUE(sim.Client.Send(Command("GET_OPTIONS")));
  for (int i = 0; i < 4; ++i) {
    auto ok = sim.Client.NextEvent();
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->Name, "OK") << i;
  }
  auto options = sim.Client.NextEvent();
  ASSERT_TRUE(options);
  ASSERT_EQ(options->Name, "OPTIONS");
  const auto o = ParseOptions(options->Payload);
  ASSERT_TRUE(o);
  // The refused options keep the defaults, 0 and 8008, which the first test also checks.
  EXPECT_EQ(o->TestTiles, 0);
  EXPECT_EQ(o->ServerPort, 8008);
  EXPECT_EQ(o->CacheOnly, 1);
  EXPECT_EQ(o->GuiPort, 2025);
}

// Names are matched exactly: opt_testtiles is refused here although the test above uses
// OPT_TESTTILES. The program is run directly because it must exit by itself with code 2 and a
// message on standard error.
TEST(SimAnswers, RefuseTakesOnlyTheNamesOfOptions) {
  for (const char* bad : {"OPT_NOSUCH", "opt_testtiles", ""}) {
    QProcess sim;
    sim.start(qEnvironmentVariable("VV_SIM"), {"--refuse", bad});
    ASSERT_TRUE(sim.waitForFinished(kWaitMs)) << bad;
    EXPECT_EQ(sim.exitCode(), 2) << bad;
    EXPECT_TRUE(sim.readAllStandardError().contains("bad value for --refuse")) << bad;
  }
}

TEST(SimMonitor, StreamsPairedReportsUntilStopped) {
  TSim sim({"--rate", "100"});
  VV_ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.Client.Send(Command("START_MONITOR")));
  auto started = sim.Client.NextEvent();
  ASSERT_TRUE(started);
  EXPECT_EQ(started->Name, "MONITOR_STARTED");

  // Ids that have started and not yet finished. insert() reports a second start of an open Id, and
  // erase() returns 0 for a finish without a start; an Id may come again once it has finished.
  std::set<std::int32_t> open;
  int finishes = 0;
  for (int i = 0; i < 60; ++i) {
    auto event = sim.Client.NextEvent();
    ASSERT_TRUE(event);
    ASSERT_EQ(event->Name, "URL_DATA");
    const auto u = ParseUrlData(event->Payload);
    ASSERT_TRUE(u) << "URL_DATA payload does not match its layout";
    EXPECT_FALSE(u->Url.empty());
    if (u->Finished == 0) {
      EXPECT_TRUE(open.insert(u->Id).second) << "Id " << u->Id << " started twice";
    } else {
      EXPECT_EQ(open.erase(u->Id), 1u) << "finish of Id " << u->Id << " without its start";
      ++finishes;
    }
  }
  EXPECT_GT(finishes, 0);

  // Both commands go in one send, so the STAT answer marks the place right after the stop. Reports
  // already on their way are skipped by NextAnswer; after that, plain NextEvent is used so that a
  // late URL_DATA would show up as a wrong name.
  ASSERT_TRUE(sim.Client.Send(Command("STOP_MONITOR") + Command("GET_STAT")));
  auto stopped = sim.Client.NextAnswer();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->Name, "MONITOR_STOPPED");
  auto stat = sim.Client.NextEvent();
  ASSERT_TRUE(stat);
  ASSERT_EQ(stat->Name, "STAT");  // nothing in between: no URL_DATA after MONITOR_STOPPED
  std::int64_t total = 0;
  TPayloadReader r(stat->Payload);
  for (int i = 0; i < 6; ++i) total += r.Int<std::int64_t>();
  EXPECT_TRUE(r.Complete());
  EXPECT_GT(total, 0) << "finished requests leave no trace in the counters";
  // STAT shows that nothing came directly after the stop; this short silence shows that the stream
  // doesn't resume later.
  EXPECT_FALSE(sim.Client.NextEvent(300)) << "reports went on after MONITOR_STOPPED";
}

TEST(SimMonitor, FloodSendsExactlyItsCountWithTheWholeMixOfOutcomes) {
  TSim sim({"--flood", "3000", "--rate", "0"});
  VV_ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.Client.Send(Command("START_MONITOR")));
  auto started = sim.Client.NextEvent();
  ASSERT_TRUE(started);
  EXPECT_EQ(started->Name, "MONITOR_STARTED");

  // One report may count under several kinds, such as "network" and "above 4 GiB". A kind that
  // never came is created as 0 by seen[kind] below and fails with its name.
  std::map<std::string, int> seen;
  for (int i = 0; i < 3000; ++i) {
    auto event = sim.Client.NextEvent();
    ASSERT_TRUE(event) << "only " << i << " reports arrived";
    ASSERT_EQ(event->Name, "URL_DATA");
    const auto u = ParseUrlData(event->Payload);
    ASSERT_TRUE(u);
    // Stands before the Finished test so that starts count here too; the checks below need the
    // outcome and look at finishes alone.
    if (u->Url.find('\xEA') != std::string::npos) ++seen["Windows-1251 URL"];  // к
    if (u->Finished == 0) continue;
    if (u->HttpCode == 200 && u->CacheBytes > 0 && u->InetBytes == 0 && !u->FilePath.empty()) {
      ++seen["cache"];
    }
    if (u->HttpCode == 200 && u->InetBytes > 0 && u->CacheBytes == 0) ++seen["network"];
    if (u->HttpCode == 200 && u->InetBytes > 0 && u->CacheBytes > 0) ++seen["both"];
    if (u->HttpCode == 404 && u->Response == "Not Found") ++seen["404"];
    if (u->HttpCode == 0 && u->ErrorCode == 10053) ++seen["10053"];
    if (u->HttpCode == 0 && u->ErrorCode == 10060) ++seen["10060"];
    // The limit is 4294967296, one more than 32 bits can hold, so a counter cut to 32 bits
    // anywhere on the way would never pass it.
    if (u->InetBytes > (4ULL << 30)) ++seen["above 4 GiB"];
    if (u->FilePath.find("\xD1\x81\xD1\x85") != std::string::npos) ++seen["UTF-8 file path"];  // сх
  }
  for (const char* kind : {"Windows-1251 URL", "cache", "network", "both", "404", "10053", "10060",
                           "above 4 GiB", "UTF-8 file path"}) {
    EXPECT_GT(seen[kind], 0) << kind;
  }
  EXPECT_FALSE(sim.Client.NextEvent(300)) << "more than the flood with --rate 0";
}

// A fixed script: exactly N starts, then only the finishes of those, and a counts file that agrees
// with what was sent.
TEST(SimMonitor, RequestLimitStopsStartsAndTheCountsFileTellsWhatWasSent) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString countsFile = dir.filePath(QStringLiteral("counts"));
  // The flood is far larger than the 300 requests, so it's the request limit that ends the starts.
  TSim sim({"--flood", "100000", "--rate", "0", "--requests", "300", "--counts-file", countsFile});
  VV_ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.Client.Send(Command("START_MONITOR")));
  int starts = 0, finishes = 0;
  for (;;) {
    // No event marks the end of the script; half a second without one does. MONITOR_STARTED also
    // passes through this loop and is skipped by name.
    auto event = sim.Client.NextEvent(500);
    if (!event) break;
    if (event->Name != "URL_DATA") continue;
    const auto u = ParseUrlData(event->Payload);
    ASSERT_TRUE(u);
    ++(u->Finished ? finishes : starts);
  }
  EXPECT_EQ(starts, 300);
  EXPECT_GT(finishes, 250);  // a few never finish
  EXPECT_LE(finishes, 300);
  QFile file(countsFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The exact text is compared, with the finishes counted here, so the file must agree with what
  // really came over the socket.
  EXPECT_EQ(file.readAll().toStdString(),
            "started 300\nfinished " + std::to_string(finishes) + "\n");
}

// With --tile-files, each tile a report names as cached is there when the report comes: a real
// picture, PNG or JPEG as its name says, of land and sea.
TEST(SimMonitor, TileFilesAreRealPicturesOfTheirPartOfTheWorld) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TSim sim({"--flood", "1500", "--rate", "0", "--tile-files", dir.path()});
  VV_ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.Client.Send(Command("START_MONITOR")));
  ASSERT_TRUE(sim.Client.NextEvent());  // MONITOR_STARTED
  int pictures = 0;
  int mixed = 0;  // pictures with two colours over a tenth each: land and sea
  std::set<std::string> formats;
  for (int i = 0; i < 1500; ++i) {
    auto event = sim.Client.NextEvent();
    ASSERT_TRUE(event) << "only " << i << " reports arrived";
    const auto u = ParseUrlData(event->Payload);
    ASSERT_TRUE(u);
    // Starts, reports without a file and the example-web addresses are left out; the rest must
    // name a tile picture.
    if (u->Finished == 0 || u->FilePath.empty() || u->Url.find("example-web") != std::string::npos)
      continue;
    const QString path = QString::fromStdString(u->FilePath);
    ASSERT_TRUE(path.startsWith(dir.path() + "/")) << u->FilePath;
    QImageReader reader(path);
    // Makes the reader judge by the content alone, so that comparing the format with the file's
    // suffix below is a real check.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(256, 256))
        << u->FilePath << ": " << reader.errorString().toStdString();
    const bool jpeg = path.endsWith(".jpg") || path.endsWith(".jpeg");
    EXPECT_EQ(format, jpeg ? "jpeg" : "png") << u->FilePath;
    formats.insert(format.toStdString());
    ++pictures;
    std::map<QRgb, int> colours;
    // Every fourth pixel both ways gives 64 x 64 = 4096 samples. The mask drops the low four bits
    // of each channel, and the alpha, so that slight JPEG differences mostly fall into one colour.
    for (int y = 0; y < 256; y += 4)
      for (int x = 0; x < 256; x += 4) ++colours[image.pixel(x, y) & 0xF0F0F0];
    int large = 0;
    // 4096 / 10 is 409 in integers, so a colour needs at least 410 samples to count as large.
    for (const auto& [colour, count] : colours) large += count > 4096 / 10 ? 1 : 0;
    if (large >= 2) ++mixed;
  }
  EXPECT_GT(pictures, 100);
  // One mixed picture is enough, since a tile may well show nothing but land or sea.
  EXPECT_GT(mixed, 0) << "no picture shows a coast";
  EXPECT_EQ(formats, (std::set<std::string>{"jpeg", "png"}));
}

TEST(SimFaults, ChunksAndPaddingStillMakeWholeEvents) {
  TSim sim({"--chunk", "1", "--pad", "3"});
  VV_ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.Client.Send(Command("GET_VERSION") + Command("GET_OPTIONS")));
  // Three zero bytes of padding, the name, the size and the payload: 3 + 8 + 4 + 12 = 27 bytes.
  // The size 12 counts both terminators and leaves out the padding.
  const std::string expected = "\0\0\0VERSION\0"s + Le32(12) + "1.0-sim\0sim\0"s;
  while (sim.Client.Buffer().size() < expected.size()) ASSERT_TRUE(sim.Client.Receive(kWaitMs));
  // Compares the raw bytes before NextEvent takes them, because TakeEvent would hide the padding.
  EXPECT_EQ(sim.Client.Buffer().substr(0, expected.size()), expected);
  EXPECT_TRUE(sim.Client.NextEvent());
  auto options = sim.Client.NextEvent();
  ASSERT_TRUE(options);
  EXPECT_EQ(options->Name, "OPTIONS");
  EXPECT_TRUE(ParseOptions(options->Payload));
}

TEST(SimFaults, DropAfterClosesTheConnectionAndTheNextClientIsServed) {
  TSim sim({"--drop-after", "2"});
  VV_ASSERT_SIM_UP(sim);
  // Three commands against a limit of two answers: the connection must close with GET_OPTIONS
  // still open.
  ASSERT_TRUE(
      sim.Client.Send(Command("GET_STAT") + Command("GET_VERSION") + Command("GET_OPTIONS")));
  auto first = sim.Client.NextEvent();
  auto second = sim.Client.NextEvent();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Name, "STAT");
  EXPECT_EQ(second->Name, "VERSION");
  EXPECT_TRUE(sim.Client.WaitClosed());
  EXPECT_TRUE(sim.Process.WaitForLogLine("DISCONNECTED", kWaitMs));

  // A fresh client on the same port shows that the drop ended the connection and not the
  // simulator.
  TRawClient next;
  ASSERT_TRUE(next.Connect(sim.Process.Port()));
  ASSERT_TRUE(next.Send(Command("GET_STAT")));
  auto stat = next.NextEvent();
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->Name, "STAT");
}

TEST(SimFaults, MalformedSendsANegativeSizeAfterTheFirstAnswer) {
  TSim sim({"--malformed"});
  VV_ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.Client.Send(Command("GET_STAT")));
  auto stat = sim.Client.NextEvent();
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->Name, "STAT");
  auto bad = sim.Client.NextEvent();
  ASSERT_TRUE(bad);
  // TakeEvent hands over an event with a negative size without waiting for a payload, so this
  // returns as soon as the size is there.
  EXPECT_EQ(bad->Size, -1);
}

TEST(SimFaults, OkEverySendsOkUnasked) {
  TSim sim({"--ok-every", "0.1"});
  VV_ASSERT_SIM_UP(sim);
  // Nothing has been sent, so this OK can't be the answer to a command.
  auto ok = sim.Client.NextEvent();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->Name, "OK");
  EXPECT_EQ(ok->Size, 0);
}

TEST(SimFaults, NoReadLeavesCommandsUnreadAndUnanswered) {
  TSim sim({"--no-read"});
  VV_ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.Client.Send(Command("GET_STAT")));
  // The send above succeeds because the system buffers the bytes; the missing answer and the
  // missing log line together show that the command was not processed.
  EXPECT_FALSE(sim.Client.NextEvent(300));
  EXPECT_EQ(sim.Process.LogLines(), QStringList({"CONNECTED"}));
}

TEST(SimRobustness, GarbageIsLoggedAsBadAndDropsOnlyThatConnection) {
  TSim sim({});
  VV_ASSERT_SIM_UP(sim);
  // Each case breaks one rule. The 70 letters have no terminator, so length alone must trigger the
  // refusal. The payload of 4 bytes is just the name and its zero, with no value after it. The one
  // of 7 has three bytes after the name where one flag belongs.
  const std::vector<std::pair<std::string, QString>> cases = {
      {"GET\xFF"s, "BAD byte 0xFF in a command name"},
      {std::string(70, 'A'), "BAD command name longer than 64 bytes"},
      {"SET_TEXT_OPTION\0"s + Le32(-5), "BAD SET_TEXT_OPTION with payload size -5"},
      {"SET_TEXT_OPTION\0"s + Le32(4) + "OPT\0"s,
       "BAD SET_TEXT_OPTION value without its terminator"},
      {"SET_CHECK_OPTION\0"s + Le32(7) + "OPT\0\1\1\1"s,
       "BAD SET_CHECK_OPTION payload is not name, 0x00, flag"},
  };
  QStringList expectedLog{"CONNECTED"};
  TRawClient* client = &sim.Client;
  // Pointers keep the clients in place while the vector grows, so client stays valid.
  std::vector<std::unique_ptr<TRawClient>> later;
  for (const auto& [garbage, line] : cases) {
    // The valid command in front must still be logged, which shows that the garbage affects just
    // what follows it.
    ASSERT_TRUE(client->Send(Command("GET_STAT") + garbage));
    EXPECT_TRUE(client->WaitClosed()) << line.toStdString();
    expectedLog += {"GET_STAT", line, "DISCONNECTED"};
    later.push_back(std::make_unique<TRawClient>());
    client = later.back().get();
    ASSERT_TRUE(client->Connect(sim.Process.Port()));
    expectedLog += "CONNECTED";
    // The first client counts as well, hence the + 1: after the first case, two CONNECTED lines
    // are due. Without this wait the next command, or the final comparison, could run ahead of the
    // log.
    ASSERT_TRUE(
        sim.Process.WaitForLogCount("CONNECTED", static_cast<int>(later.size()) + 1, kWaitMs));
  }
  EXPECT_EQ(sim.Process.LogLines(), expectedLog);
}

TEST(SimRobustness, ANewConnectionReplacesTheOldOne) {
  TSim sim({});
  VV_ASSERT_SIM_UP(sim);
  TRawClient second;
  ASSERT_TRUE(second.Connect(sim.Process.Port()));
  EXPECT_TRUE(sim.Client.WaitClosed());
  ASSERT_TRUE(second.Send(Command("GET_STAT")));
  EXPECT_TRUE(second.NextEvent());
  // The order shows that the old connection is logged as ended before the new one is logged as
  // taken.
  EXPECT_EQ(sim.Process.LogLines(),
            QStringList({"CONNECTED", "DISCONNECTED", "CONNECTED", "GET_STAT"}));
}

TEST(SimProcessSupport, RestartKeepsThePortAndTheLogOfEveryRun) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start());
  const std::uint16_t port = sim.Port();
  {
    TRawClient client;
    ASSERT_TRUE(client.Connect(port));
    // Wait before the block closes the socket, so that the first run has its CONNECTED line in the
    // log before the restart.
    ASSERT_TRUE(sim.WaitForLogLine("CONNECTED", kWaitMs));
  }
  ASSERT_TRUE(sim.Restart());
  EXPECT_EQ(sim.Port(), port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_TRUE(client.Send(Command("GET_STAT")));
  EXPECT_TRUE(client.NextEvent());
  // One line from each run: two are found only if the restart kept the first run's log.
  EXPECT_TRUE(sim.WaitForLogCount("CONNECTED", 2, kWaitMs));
}

TEST(SimProcessSupport, SigtermEndsTheSimulatorCleanly) {
  QTemporaryDir dir;
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  const QString portFile = dir.filePath("port");
  const QString log = dir.filePath("log");
  process.start(qEnvironmentVariable("VV_SIM"),
                {"--port", "0", "--port-file", portFile, "--log", log});
  ASSERT_TRUE(process.waitForStarted(kWaitMs));
  // One deadline for both waits below, so together they can't take longer than kWaitMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!QFile::exists(portFile) && std::chrono::steady_clock::now() < deadline) {
    // Serves as a pause of 10 ms that ends early if the simulator exits.
    process.waitForFinished(10);
  }
  QFile file(portFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  TRawClient client;
  ASSERT_TRUE(client.Connect(static_cast<std::uint16_t>(file.readAll().trimmed().toUInt())));
  QFile logFile(log);
  // An empty log means that the connection has not been taken yet; ending the simulator now could
  // leave out the CONNECTED line expected below.
  while (logFile.size() == 0 && std::chrono::steady_clock::now() < deadline) {
    process.waitForFinished(10);  // until the connection has been taken
  }
  process.terminate();
  ASSERT_TRUE(process.waitForFinished(kWaitMs));
  // A process killed by SIGTERM would be reported as CrashExit, so NormalExit shows that the
  // simulator handles the signal and leaves by itself.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  // The client is still open here, so DISCONNECTED must come from the simulator's own shutdown.
  EXPECT_EQ(logFile.readAll(), "CONNECTED\nDISCONNECTED\n");
  EXPECT_TRUE(client.WaitClosed());
}

}  // namespace
