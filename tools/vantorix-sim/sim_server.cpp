// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cp1251.h"
#include "settings_update.h"

namespace sim {
namespace {

// Reports at --rate wait while this much is still unsent, so a client that stops reading
// does not make the backlog grow without end.
constexpr std::size_t kRateBacklog = 16 * 1024;
// A flood fills up to this much ahead of the socket.
constexpr std::size_t kFloodBacklog = 256 * 1024;
// Small receive buffer for --no-read, so that the client's writes stall soon.
constexpr int kNoReadBuffer = 4096;

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// Converts to whole clock ticks and cuts off the rest: 0.1 becomes 100 ms.
SimServer::Clock::duration Seconds(double s) {
  using Clock = SimServer::Clock;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

SimServer::SimServer(const SimOptions& options, SimLog& log)
    : options_(options), log_(log), traffic_(options.seed) {
  traffic_.SetUrlLength(options.urlLength);
  traffic_.SetStartLimit(options.requests);
  if (!options.tileFiles.empty()) {
    traffic_.SetTileFiles(options.tileFiles);
    // OPTIONS reports its texts in Windows-1251, so the path is converted for the settings, while
    // the generator gets it unchanged.
    settings_.TileCachePath = Utf8ToCp1251(options.tileFiles);
  }
}

// Runs on each pass of the poll loop and once more at its end, so it returns early when there is
// nothing new to write.
void SimServer::WriteCounts() {
  if (options_.countsFile.empty()) return;
  // The sum serves as the mark of a change. countsWritten_ starts at -1, so even a sum of 0 is
  // written the first time.
  const std::int64_t sum = traffic_.Started() + traffic_.Finished();
  if (sum == countsWritten_) return;
  // Written aside and renamed, so that a reader never sees half of it.
  const std::string temp = options_.countsFile + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "w");
  // A failure here is silent and leaves countsWritten_ alone, so the next call tries again.
  if (!f) return;
  std::fprintf(f, "started %lld\nfinished %lld\n", static_cast<long long>(traffic_.Started()),
               static_cast<long long>(traffic_.Finished()));
  // fclose writes out what is still buffered, so its result must be known before the new file
  // replaces the old one.
  if (std::fclose(f) == 0 && std::rename(temp.c_str(), options_.countsFile.c_str()) == 0)
    countsWritten_ = sum;
}

SimServer::~SimServer() {
  if (clientFd_ >= 0) ::close(clientFd_);
  if (listenFd_ >= 0) ::close(listenFd_);
}

bool SimServer::Listen(std::string& error) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int one = 1;
  // Lets a restarted simulator bind the same port while connections of the previous run are still
  // in TIME_WAIT.
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (options_.noRead) {
    // Set before listen so that the window offered to the client is small from the start.
    setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &kNoReadBuffer, sizeof kNoReadBuffer);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(options_.port);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    error = "bind 127.0.0.1:" + std::to_string(options_.port) + ": " + std::strerror(errno);
    return false;
  }
  if (::listen(listenFd_, 8) != 0) {
    error = std::string("listen: ") + std::strerror(errno);
    return false;
  }
  socklen_t len = sizeof addr;
  // With port 0 the kernel picks the port, so the real number has to be read back. Port() and the
  // GuiPort setting both report it.
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  settings_.GuiPort = port_;
  // A waiting connection can vanish between poll and accept; a blocking socket would then hold up
  // the whole loop.
  SetNonBlocking(listenFd_);
  return true;
}

// Each pass produces and sends first, then writes the counts, sleeps in poll, reads the client and
// accepts last. Produce and Flush may change what poll must wait for, so the poll set is built
// after them.
void SimServer::Run(int stopFd) {
  for (;;) {
    Clock::time_point now = Clock::now();
    if (clientFd_ >= 0) {
      // A flood goes on for as long as the socket takes everything that is produced.
      do {
        Produce(now);
        Flush(now);
      } while (clientFd_ >= 0 && floodLeft_ > 0 && Backlog() == 0 && !closeAfterFlush_);
      // The connection is dropped only when the queue is empty, so the last event allowed by
      // --drop-after arrives whole.
      if (clientFd_ >= 0 && closeAfterFlush_ && Backlog() == 0) CloseClient();
    }
    WriteCounts();

    pollfd fds[3] = {{stopFd, POLLIN, 0}, {listenFd_, POLLIN, 0}, {clientFd_, 0, 0}};
    nfds_t count = 2;
    if (clientFd_ >= 0) {
      // POLLRDHUP tells of the client's closing without a read, which is the only way to notice it
      // under --no-read.
      fds[2].events = POLLRDHUP;
      if (!options_.noRead) fds[2].events |= POLLIN;
      // During the pause between chunks POLLOUT is left out: the socket is usually writable, and
      // poll would return at once, again and again.
      const bool chunkWaits = options_.chunk > 0 && now < nextChunk_;
      if (Backlog() > 0 && !chunkWaits) fds[2].events |= POLLOUT;
      count = 3;
    }
    const int ready = ::poll(fds, count, PollTimeoutMs(now));
    if (ready < 0 && errno != EINTR) break;
    // A timeout or an interrupted poll starts a new pass, where Produce looks at the timers.
    if (ready <= 0) continue;

    if (fds[0].revents != 0) break;
    // poll may have slept up to a second, so the time is taken again before it sets any timers.
    now = Clock::now();
    // What the old client sent is taken in before a newcomer replaces it.
    if (count == 3 && clientFd_ == fds[2].fd) {
      const short ev = fds[2].revents;
      if (options_.noRead) {
        if (ev & (POLLRDHUP | POLLHUP | POLLERR)) CloseClient();
      } else if (ev & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) {
        ReadClient(now);
      }
    }
    if (fds[1].revents & POLLIN) Accept(now);
  }
  // Logs DISCONNECTED for a client still there, then saves the final counts.
  CloseClient();
  WriteCounts();
}

// Finds the earliest moment at which Produce or Flush has work, at most one second away. Socket
// events end the wait sooner.
int SimServer::PollTimeoutMs(Clock::time_point now) const {
  Clock::time_point wake = now + std::chrono::seconds(1);
  if (clientFd_ >= 0) {
    if (options_.okEvery > 0) wake = std::min(wake, nextOk_);
    // A flood with room in the queue must not sleep. Once the queue is full, POLLOUT does the
    // waking instead.
    if (monitoring_ && floodLeft_ > 0 && !closeAfterFlush_ && Backlog() < kFloodBacklog) wake = now;
    if (monitoring_ && floodLeft_ == 0 && options_.rate > 0) wake = std::min(wake, nextReport_);
    if (Backlog() > 0 && options_.chunk > 0 && now < nextChunk_) wake = std::min(wake, nextChunk_);
  }
  if (wake <= now) return 0;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wake - now).count();
  // Rounded up, so 1 microsecond waits 1 ms. Rounding down would give 0 and spin until the moment
  // came.
  return static_cast<int>((us + 999) / 1000);
}

void SimServer::Accept(Clock::time_point now) {
  const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // One client at a time: the newcomer wins.
  CloseClient();
  const int one = 1;
  // Without this the kernel may join small chunks into one segment, and --chunk would lose its
  // effect.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  clientFd_ = fd;
  // Half a frame left by the old client must not be completed with bytes of the new one.
  decoder_.Reset();
  out_.clear();
  outPos_ = 0;
  monitoring_ = false;
  floodLeft_ = 0;
  // Counted per connection, so --drop-after applies afresh to each client.
  eventsQueued_ = 0;
  closeAfterFlush_ = false;
  traffic_.Clear();
  nextOk_ = now + Seconds(options_.okEvery);
  nextChunk_ = now;
  log_.Line("CONNECTED");
}

// Does nothing without a client, so it may be called twice. Flush and ReadClient call it on
// errors, so their callers must check clientFd_ again before using the connection.
void SimServer::CloseClient() {
  if (clientFd_ < 0) return;
  // FIN after whatever was sent, rather than a reset that could discard it on the way.
  ::shutdown(clientFd_, SHUT_WR);
  ::close(clientFd_);
  clientFd_ = -1;
  monitoring_ = false;
  floodLeft_ = 0;
  traffic_.Clear();
  out_.clear();
  outPos_ = 0;
  log_.Line("DISCONNECTED");
}

// Reads until the socket is empty. Handle only queues answers and does not close the client, so
// clientFd_ stays valid across the inner loop.
void SimServer::ReadClient(Clock::time_point now) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::recv(clientFd_, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) CloseClient();
      return;
    }
    if (n == 0) {
      if (decoder_.InsideFrame()) log_.Line("BAD connection closed inside a frame");
      CloseClient();
      return;
    }
    decoder_.Feed(buf, static_cast<std::size_t>(n));
    Command command;
    std::string reason;
    for (;;) {
      // One read can bring several commands or part of one, so decoding goes on until NeedMore and
      // the rest waits for the next Feed.
      const auto status = decoder_.Next(command, reason);
      if (status == CommandDecoder::Status::NeedMore) break;
      if (status == CommandDecoder::Status::Bad) {
        log_.Line("BAD " + reason);
        CloseClient();
        return;
      }
      Handle(command, now);
    }
  }
}

void SimServer::Handle(const Command& c, Clock::time_point now) {
  log_.Line(LogLine(c));
  switch (c.kind) {
    case Command::Kind::KeepAlive:
    // These are logged but get no answer.
    case Command::Kind::Unknown: return;
    case Command::Kind::TextOption:
    case Command::Kind::CheckOption: {
      const bool refused = std::find(options_.refuse.begin(), options_.refuse.end(), c.option) !=
                           options_.refuse.end();
      if (!refused) {
        if (c.kind == Command::Kind::TextOption)
          ApplyTextOption(settings_, c.option, c.value);
        else
          ApplyCheckOption(settings_, c.option, c.flag);
      }
      // Taken or not, the server says OK: only the next OPTIONS tells what it kept.
      QueueAnswer("OK", {});
      return;
    }
    case Command::Kind::Plain: break;
  }
  if (c.name == "GET_STAT") {
    QueueAnswer("STAT", StatPayload(traffic_.Counters()));
  } else if (c.name == "GET_VERSION") {
    QueueAnswer("VERSION", VersionPayload(Utf8ToCp1251(options_.version), "sim"));
  } else if (c.name == "GET_OPTIONS") {
    QueueAnswer("OPTIONS", OptionsPayload(settings_));
  } else if (c.name == "START_MONITOR") {
    QueueAnswer("MONITOR_STARTED", {});
    // A second START_MONITOR is answered too, but restarts neither the flood nor the report timer.
    if (!monitoring_) {
      monitoring_ = true;
      floodLeft_ = options_.flood;
      nextReport_ = now;
    }
  } else if (c.name == "STOP_MONITOR") {
    QueueAnswer("MONITOR_STOPPED", {});
    monitoring_ = false;
    floodLeft_ = 0;
    traffic_.Clear();
  }
}

// Every outgoing event passes here. With --drop-after 3 the third sets closeAfterFlush_ and later
// ones are discarded; a malformed frame counts as an event as well.
void SimServer::QueueRaw(const std::string& frame) {
  if (clientFd_ < 0 || closeAfterFlush_) return;
  out_.append(options_.pad, '\0');
  out_.append(frame);
  ++eventsQueued_;
  if (options_.dropAfter > 0 && eventsQueued_ >= options_.dropAfter) closeAfterFlush_ = true;
}

void SimServer::QueueEvent(std::string_view name, std::string_view payload) {
  QueueRaw(EncodeEvent(name, payload));
}

// Only answers to commands come this way, so a timed OK or a report does not set off the malformed
// frame. malformedSent_ is not reset by a new connection, which makes it once per run.
void SimServer::QueueAnswer(std::string_view name, std::string_view payload) {
  QueueEvent(name, payload);
  if (options_.malformed && !malformedSent_) {
    malformedSent_ = true;
    QueueRaw(MalformedEvent());
  }
}

void SimServer::Produce(Clock::time_point now) {
  if (options_.okEvery > 0 && now >= nextOk_) {
    QueueEvent("OK", {});
    // Adding to the old time keeps the rhythm even. If a whole interval was missed, the next line
    // starts again from now instead of sending a burst.
    nextOk_ += Seconds(options_.okEvery);
    if (nextOk_ <= now) nextOk_ = now + Seconds(options_.okEvery);
  }
  if (!monitoring_) return;
  while (floodLeft_ > 0 && Backlog() < kFloodBacklog && !closeAfterFlush_) {
    const std::optional<UrlReport> report = traffic_.Next(now, settings_, true);
    if (report) QueueEvent("URL_DATA", UrlDataPayload(*report));
    // The flood also ends early when the generator has no report to give. Either way the steady
    // rate begins from now.
    if (--floodLeft_ == 0 || !report) {
      floodLeft_ = 0;
      nextReport_ = now;
    }
  }
  if (floodLeft_ > 0 || options_.rate <= 0) return;
  const Clock::duration interval = Seconds(1.0 / options_.rate);
  // now is fixed during the loop, so it makes up for the time that has passed. The limit of 1000
  // returns control to poll, so commands are still read at high rates.
  for (int i = 0; i < 1000 && now >= nextReport_ && !closeAfterFlush_; ++i) {
    // Slow chunks would hold answers back behind a queue of reports: one at a time then.
    if (Backlog() > (options_.chunk > 0 ? 0 : kRateBacklog)) {
      nextReport_ = now + interval;  // requests of a stalled client are skipped, not saved up
      return;
    }
    if (const std::optional<UrlReport> report = traffic_.Next(now, settings_, false))
      QueueEvent("URL_DATA", UrlDataPayload(*report));
    nextReport_ += interval;
  }
  // Lateness that the loop could not work off is dropped once it exceeds a second, so it does not
  // build up.
  if (now > nextReport_ + std::chrono::seconds(1)) nextReport_ = now;
}

// Sends from outPos_ onward until the queue is empty, the socket is full or a chunk pause begins.
void SimServer::Flush(Clock::time_point now) {
  while (clientFd_ >= 0 && Backlog() > 0) {
    std::size_t count = Backlog();
    if (options_.chunk > 0) {
      if (now < nextChunk_) return;
      count = std::min(count, options_.chunk);
    }
    const ssize_t n = ::send(clientFd_, out_.data() + outPos_, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) CloseClient();
      return;
    }
    outPos_ += static_cast<std::size_t>(n);
    // This makes the check at the top of the loop return on the next round. With a delay of 0 the
    // chunks follow one another at once, each in its own send.
    if (options_.chunk > 0 && options_.chunkDelayMs > 0) {
      nextChunk_ = now + std::chrono::milliseconds(options_.chunkDelayMs);
    }
  }
  if (clientFd_ >= 0 && Backlog() == 0) {
    out_.clear();
    outPos_ = 0;
  } else if (outPos_ > (1u << 20)) {
    // Erasing moves the unsent rest to the front, so it waits until more than 1 MiB has been sent
    // rather than happening after each send.
    out_.erase(0, outPos_);
    outPos_ = 0;
  }
}

}  // namespace sim
