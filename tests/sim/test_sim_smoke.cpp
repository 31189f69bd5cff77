// Speaks to vantorix-sim over a plain socket, with frames built and read by hand, so that the
// simulator is checked independently of the client's own wire code.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

std::string Le32(std::int32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

std::string Command(const std::string& name) { return name + '\0'; }

std::string TextOption(const std::string& option, const std::string& value) {
  const std::string payload = option + '\0' + value + '\0';
  return "SET_TEXT_OPTION"s + '\0' + Le32(static_cast<std::int32_t>(payload.size())) + payload;
}

std::string CheckOption(const std::string& option, std::uint8_t flag) {
  const std::string payload = option + '\0' + static_cast<char>(flag);
  return "SET_CHECK_OPTION"s + '\0' + Le32(static_cast<std::int32_t>(payload.size())) + payload;
}

// Reads little-endian integers and 0x00-terminated texts; any overrun marks the reader bad.
class PayloadReader {
 public:
  explicit PayloadReader(const std::string& data) : data_(data) {}
  template <typename T>
  T Int() {
    if (pos_ + sizeof(T) > data_.size()) {
      ok_ = false;
      return T{};
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(data_[pos_ + i])) << (8 * i);
    }
    pos_ += sizeof(T);
    return static_cast<T>(v);
  }
  std::string Text() {
    const std::size_t end = data_.find('\0', pos_);
    if (end == std::string::npos) {
      ok_ = false;
      return {};
    }
    std::string out = data_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return out;
  }
  // Every byte read, no more and no less.
  bool Complete() const { return ok_ && pos_ == data_.size(); }

 private:
  const std::string& data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

struct Options {
  std::uint16_t serverPort;
  std::uint8_t updateRoot, cacheOnly;
  std::string tilePath, filePath;
  std::uint8_t tcWrite, testTiles, anyVersion;
  std::int32_t maxZoom;
  std::uint16_t guiPort;
};

std::optional<Options> ParseOptions(const std::string& payload) {
  PayloadReader r(payload);
  Options o{};
  o.serverPort = r.Int<std::uint16_t>();
  o.updateRoot = r.Int<std::uint8_t>();
  o.cacheOnly = r.Int<std::uint8_t>();
  o.tilePath = r.Text();
  o.filePath = r.Text();
  o.tcWrite = r.Int<std::uint8_t>();
  o.testTiles = r.Int<std::uint8_t>();
  o.anyVersion = r.Int<std::uint8_t>();
  o.maxZoom = r.Int<std::int32_t>();
  o.guiPort = r.Int<std::uint16_t>();
  if (!r.Complete()) return std::nullopt;
  return o;
}

struct UrlData {
  std::int32_t id;
  std::uint16_t httpCode;
  std::uint32_t errorCode;
  std::string url;
  std::uint64_t inetBytes, cacheBytes;
  std::uint8_t finished;
  std::string response, filePath;
};

std::optional<UrlData> ParseUrlData(const std::string& payload) {
  PayloadReader r(payload);
  UrlData u{};
  u.id = r.Int<std::int32_t>();
  u.httpCode = r.Int<std::uint16_t>();
  u.errorCode = r.Int<std::uint32_t>();
  u.url = r.Text();
  r.Int<std::int32_t>();
  u.inetBytes = r.Int<std::uint64_t>();
  r.Int<std::int32_t>();
  r.Int<std::int64_t>();
  u.cacheBytes = r.Int<std::uint64_t>();
  r.Int<std::int64_t>();
  u.finished = r.Int<std::uint8_t>();
  u.response = r.Text();
  u.filePath = r.Text();
  if (!r.Complete()) return std::nullopt;
  return u;
}

struct Event {
  std::string name;
  std::int32_t size = 0;
  std::string payload;
};

// A blocking loopback client with a receive buffer that it splits into events.
class RawClient {
 public:
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Connect(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }

  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  // Reads what arrives within timeoutMs into the buffer; false once the peer has closed.
  bool Receive(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return true;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  std::optional<Event> NextEvent(int timeoutMs = kWaitMs) {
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
  std::optional<Event> NextAnswer() {
    for (;;) {
      auto event = NextEvent();
      if (!event || event->name != "URL_DATA") return event;
    }
  }

  bool WaitClosed() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!Receive(50)) return true;
    }
    return false;
  }

  std::string& Buffer() { return buf_; }

 private:
  std::optional<Event> TakeEvent() {
    std::size_t i = 0;
    while (i < buf_.size() && buf_[i] == '\0') ++i;
    const std::size_t end = buf_.find('\0', i);
    if (end == std::string::npos || buf_.size() < end + 5) return std::nullopt;
    Event e;
    e.name = buf_.substr(i, end - i);
    std::string sizeBytes = buf_.substr(end + 1, 4);
    e.size = PayloadReader(sizeBytes).Int<std::int32_t>();
    std::size_t next = end + 5;
    if (e.size > 0) {
      if (buf_.size() < next + static_cast<std::size_t>(e.size)) return std::nullopt;
      e.payload = buf_.substr(next, static_cast<std::size_t>(e.size));
      next += static_cast<std::size_t>(e.size);
    }
    buf_.erase(0, next);
    return e;
  }

  int fd_ = -1;
  std::string buf_;
};

struct Sim {
  explicit Sim(QStringList args) : process(std::move(args)) {
    started = process.Start();
    if (started) connected = client.Connect(process.Port());
  }
  TSimProcess process;
  RawClient client;
  bool started = false;
  bool connected = false;
};

#define ASSERT_SIM_UP(sim)      \
  ASSERT_TRUE((sim).started);   \
  ASSERT_TRUE((sim).connected); \
  ASSERT_TRUE((sim).process.WaitForLogLine("CONNECTED", kWaitMs))

TEST(SimAnswers, QueriesGetTheirEventsAndEachThingReceivedIsLogged) {
  Sim sim({"--version", "7.1-тест"});
  ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.client.Send(Command("GET_VERSION") + '\0' + Command("GET_STAT") +
                              Command("get_stat") + Command("GET_OPTIONS")));

  auto version = sim.client.NextEvent();
  ASSERT_TRUE(version);
  EXPECT_EQ(version->name, "VERSION");
  EXPECT_EQ(version->payload, "7.1-\xF2\xE5\xF1\xF2\0sim\0"s);  // Windows-1251 on the wire

  auto stat = sim.client.NextEvent();
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->name, "STAT");
  EXPECT_EQ(stat->size, 48);
  EXPECT_EQ(stat->payload, std::string(48, '\0'));  // no traffic yet

  auto options = sim.client.NextEvent();
  ASSERT_TRUE(options);
  ASSERT_EQ(options->name, "OPTIONS");
  const auto o = ParseOptions(options->payload);
  ASSERT_TRUE(o) << "OPTIONS payload does not match its layout";
  EXPECT_EQ(o->serverPort, 8008);
  EXPECT_EQ(o->updateRoot, 1);
  EXPECT_EQ(o->cacheOnly, 0);
  EXPECT_EQ(o->tilePath, "/var/cache/vantorix/tiles");
  EXPECT_EQ(o->filePath, "/var/cache/vantorix/web");
  EXPECT_EQ(o->tcWrite, 1);
  EXPECT_EQ(o->testTiles, 0);
  EXPECT_EQ(o->anyVersion, 1);
  EXPECT_EQ(o->maxZoom, 17);
  EXPECT_EQ(o->guiPort, sim.process.Port());

  ASSERT_TRUE(sim.process.WaitForLogLine("GET_OPTIONS", kWaitMs));
  EXPECT_EQ(sim.process.LogLines(),
            QStringList({"CONNECTED", "GET_VERSION", "KEEPALIVE", "GET_STAT", "UNKNOWN get_stat -1",
                         "GET_OPTIONS"}));
  EXPECT_EQ(sim.process.CommandLines(),
            QStringList({"GET_VERSION", "GET_STAT", "UNKNOWN get_stat -1", "GET_OPTIONS"}));
}

TEST(SimAnswers, SetCommandsChangeTheNextOptionsAndAreLoggedEscaped) {
  Sim sim({});
  ASSERT_SIM_UP(sim);
  const std::string cyrillicPath = "D:\\\xEA\xFD\xF8\\\"t\"\x01";  // D:\кэш\"t" and 0x01
  struct Set {
    std::string frame;
    QString logLine;
  };
  const std::vector<Set> sets = {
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
  for (const Set& s : sets) {
    ASSERT_TRUE(sim.client.Send(s.frame));
    expectedLog += s.logLine;
  }
  ASSERT_TRUE(sim.client.Send(Command("GET_OPTIONS")));
  expectedLog += "GET_OPTIONS";

  auto options = sim.client.NextEvent();  // the SET commands get no answer
  ASSERT_TRUE(options);
  ASSERT_EQ(options->name, "OPTIONS");
  const auto o = ParseOptions(options->payload);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->serverPort, 8080);  // "port" is no number and changes nothing
  EXPECT_EQ(o->guiPort, 12345);
  EXPECT_EQ(o->tilePath, cyrillicPath);
  EXPECT_EQ(o->filePath, "/srv/web");
  EXPECT_EQ(o->maxZoom, 5);
  EXPECT_EQ(o->cacheOnly, 1);
  EXPECT_EQ(o->updateRoot, 0);
  EXPECT_EQ(o->anyVersion, 0);
  EXPECT_EQ(o->testTiles, 1);
  EXPECT_EQ(o->tcWrite, 1);

  ASSERT_TRUE(sim.process.WaitForLogLine("GET_OPTIONS", kWaitMs));
  EXPECT_EQ(sim.process.CommandLines(), expectedLog);
}

TEST(SimMonitor, StreamsPairedReportsUntilStopped) {
  Sim sim({"--rate", "100"});
  ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.client.Send(Command("START_MONITOR")));
  auto started = sim.client.NextEvent();
  ASSERT_TRUE(started);
  EXPECT_EQ(started->name, "MONITOR_STARTED");

  std::set<std::int32_t> open;
  int finishes = 0;
  for (int i = 0; i < 60; ++i) {
    auto event = sim.client.NextEvent();
    ASSERT_TRUE(event);
    ASSERT_EQ(event->name, "URL_DATA");
    const auto u = ParseUrlData(event->payload);
    ASSERT_TRUE(u) << "URL_DATA payload does not match its layout";
    EXPECT_FALSE(u->url.empty());
    if (u->finished == 0) {
      EXPECT_TRUE(open.insert(u->id).second) << "Id " << u->id << " started twice";
    } else {
      EXPECT_EQ(open.erase(u->id), 1u) << "finish of Id " << u->id << " without its start";
      ++finishes;
    }
  }
  EXPECT_GT(finishes, 0);

  ASSERT_TRUE(sim.client.Send(Command("STOP_MONITOR") + Command("GET_STAT")));
  auto stopped = sim.client.NextAnswer();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->name, "MONITOR_STOPPED");
  auto stat = sim.client.NextEvent();
  ASSERT_TRUE(stat);
  ASSERT_EQ(stat->name, "STAT");  // nothing in between: no URL_DATA after MONITOR_STOPPED
  std::int64_t total = 0;
  PayloadReader r(stat->payload);
  for (int i = 0; i < 6; ++i) total += r.Int<std::int64_t>();
  EXPECT_TRUE(r.Complete());
  EXPECT_GT(total, 0) << "finished requests leave no trace in the counters";
  EXPECT_FALSE(sim.client.NextEvent(300)) << "reports went on after MONITOR_STOPPED";
}

TEST(SimMonitor, FloodSendsExactlyItsCountWithTheWholeMixOfOutcomes) {
  Sim sim({"--flood", "3000", "--rate", "0"});
  ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.client.Send(Command("START_MONITOR")));
  auto started = sim.client.NextEvent();
  ASSERT_TRUE(started);
  EXPECT_EQ(started->name, "MONITOR_STARTED");

  std::map<std::string, int> seen;
  for (int i = 0; i < 3000; ++i) {
    auto event = sim.client.NextEvent();
    ASSERT_TRUE(event) << "only " << i << " reports arrived";
    ASSERT_EQ(event->name, "URL_DATA");
    const auto u = ParseUrlData(event->payload);
    ASSERT_TRUE(u);
    if (u->url.find('\xEA') != std::string::npos) ++seen["Windows-1251 URL"];  // к
    if (u->finished == 0) continue;
    if (u->httpCode == 200 && u->cacheBytes > 0 && u->inetBytes == 0 && !u->filePath.empty()) {
      ++seen["cache"];
    }
    if (u->httpCode == 200 && u->inetBytes > 0 && u->cacheBytes == 0) ++seen["network"];
    if (u->httpCode == 200 && u->inetBytes > 0 && u->cacheBytes > 0) ++seen["both"];
    if (u->httpCode == 404 && u->response == "Not Found") ++seen["404"];
    if (u->httpCode == 0 && u->errorCode == 10053) ++seen["10053"];
    if (u->httpCode == 0 && u->errorCode == 10060) ++seen["10060"];
    if (u->inetBytes > (4ULL << 30)) ++seen["above 4 GiB"];
    if (u->filePath.find("\xD1\x81\xD1\x85") != std::string::npos) ++seen["UTF-8 file path"];  // сх
  }
  for (const char* kind : {"Windows-1251 URL", "cache", "network", "both", "404", "10053", "10060",
                           "above 4 GiB", "UTF-8 file path"}) {
    EXPECT_GT(seen[kind], 0) << kind;
  }
  EXPECT_FALSE(sim.client.NextEvent(300)) << "more than the flood with --rate 0";
}

TEST(SimFaults, ChunksAndPaddingStillMakeWholeEvents) {
  Sim sim({"--chunk", "1", "--pad", "3"});
  ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.client.Send(Command("GET_VERSION") + Command("GET_OPTIONS")));
  const std::string expected = "\0\0\0VERSION\0"s + Le32(12) + "1.0-sim\0sim\0"s;
  while (sim.client.Buffer().size() < expected.size()) ASSERT_TRUE(sim.client.Receive(kWaitMs));
  EXPECT_EQ(sim.client.Buffer().substr(0, expected.size()), expected);
  EXPECT_TRUE(sim.client.NextEvent());
  auto options = sim.client.NextEvent();
  ASSERT_TRUE(options);
  EXPECT_EQ(options->name, "OPTIONS");
  EXPECT_TRUE(ParseOptions(options->payload));
}

TEST(SimFaults, DropAfterClosesTheConnectionAndTheNextClientIsServed) {
  Sim sim({"--drop-after", "2"});
  ASSERT_SIM_UP(sim);
  ASSERT_TRUE(
      sim.client.Send(Command("GET_STAT") + Command("GET_VERSION") + Command("GET_OPTIONS")));
  auto first = sim.client.NextEvent();
  auto second = sim.client.NextEvent();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->name, "STAT");
  EXPECT_EQ(second->name, "VERSION");
  EXPECT_TRUE(sim.client.WaitClosed());
  EXPECT_TRUE(sim.process.WaitForLogLine("DISCONNECTED", kWaitMs));

  RawClient next;
  ASSERT_TRUE(next.Connect(sim.process.Port()));
  ASSERT_TRUE(next.Send(Command("GET_STAT")));
  auto stat = next.NextEvent();
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->name, "STAT");
}

TEST(SimFaults, MalformedSendsANegativeSizeAfterTheFirstAnswer) {
  Sim sim({"--malformed"});
  ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.client.Send(Command("GET_STAT")));
  auto stat = sim.client.NextEvent();
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->name, "STAT");
  auto bad = sim.client.NextEvent();
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->size, -1);
}

TEST(SimFaults, OkEverySendsOkUnasked) {
  Sim sim({"--ok-every", "0.1"});
  ASSERT_SIM_UP(sim);
  auto ok = sim.client.NextEvent();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->name, "OK");
  EXPECT_EQ(ok->size, 0);
}

TEST(SimFaults, NoReadLeavesCommandsUnreadAndUnanswered) {
  Sim sim({"--no-read"});
  ASSERT_SIM_UP(sim);
  ASSERT_TRUE(sim.client.Send(Command("GET_STAT")));
  EXPECT_FALSE(sim.client.NextEvent(300));
  EXPECT_EQ(sim.process.LogLines(), QStringList({"CONNECTED"}));
}

TEST(SimRobustness, GarbageIsLoggedAsBadAndDropsOnlyThatConnection) {
  Sim sim({});
  ASSERT_SIM_UP(sim);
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
  RawClient* client = &sim.client;
  std::vector<std::unique_ptr<RawClient>> later;
  for (const auto& [garbage, line] : cases) {
    ASSERT_TRUE(client->Send(Command("GET_STAT") + garbage));
    EXPECT_TRUE(client->WaitClosed()) << line.toStdString();
    expectedLog += {"GET_STAT", line, "DISCONNECTED"};
    later.push_back(std::make_unique<RawClient>());
    client = later.back().get();
    ASSERT_TRUE(client->Connect(sim.process.Port()));
    expectedLog += "CONNECTED";
    ASSERT_TRUE(
        sim.process.WaitForLogCount("CONNECTED", static_cast<int>(later.size()) + 1, kWaitMs));
  }
  EXPECT_EQ(sim.process.LogLines(), expectedLog);
}

TEST(SimRobustness, ANewConnectionReplacesTheOldOne) {
  Sim sim({});
  ASSERT_SIM_UP(sim);
  RawClient second;
  ASSERT_TRUE(second.Connect(sim.process.Port()));
  EXPECT_TRUE(sim.client.WaitClosed());
  ASSERT_TRUE(second.Send(Command("GET_STAT")));
  EXPECT_TRUE(second.NextEvent());
  EXPECT_EQ(sim.process.LogLines(),
            QStringList({"CONNECTED", "DISCONNECTED", "CONNECTED", "GET_STAT"}));
}

TEST(SimProcessSupport, RestartKeepsThePortAndTheLogOfEveryRun) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start());
  const std::uint16_t port = sim.Port();
  {
    RawClient client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(sim.WaitForLogLine("CONNECTED", kWaitMs));
  }
  ASSERT_TRUE(sim.Restart());
  EXPECT_EQ(sim.Port(), port);
  RawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_TRUE(client.Send(Command("GET_STAT")));
  EXPECT_TRUE(client.NextEvent());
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!QFile::exists(portFile) && std::chrono::steady_clock::now() < deadline) {
    process.waitForFinished(10);
  }
  QFile file(portFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  RawClient client;
  ASSERT_TRUE(client.Connect(static_cast<std::uint16_t>(file.readAll().trimmed().toUInt())));
  QFile logFile(log);
  while (logFile.size() == 0 && std::chrono::steady_clock::now() < deadline) {
    process.waitForFinished(10);  // until the connection has been taken
  }
  process.terminate();
  ASSERT_TRUE(process.waitForFinished(kWaitMs));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(logFile.readAll(), "CONNECTED\nDISCONNECTED\n");
  EXPECT_TRUE(client.WaitClosed());
}

}  // namespace
