// SPDX-License-Identifier: GPL-3.0-or-later
#include "posix_link_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Slice of a cancellable wait: how late a cancel may be noticed.
constexpr int kCancelPollMs = 20;

// Never negative, because poll() takes a negative time-out as no limit. Parts of a millisecond are
// dropped, so 0.9 ms left already counts as run out.
int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// poll() on one descriptor, restarted after signals; the revents, 0 on time-out, -1 on error.
int PollOne(int fd, short events, int timeoutMs) {
  // Fixed once before the loop, so that repeated signals cannot stretch the wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    // May hold POLLERR, POLLHUP or POLLNVAL, which poll() reports without being asked; the callers
    // must allow for them.
    if (r > 0) return p.revents;
    if (r == 0) return 0;
    if (errno != EINTR) return -1;
    timeoutMs = MsLeft(deadline);
  }
}

}  // namespace

TPosixLinkSocket::~TPosixLinkSocket() { Close(); }

// FFd is set only on success. After any failure it stays -1, since the old socket is closed first.
bool TPosixLinkSocket::Open(const std::string& address, std::uint16_t port,
                            const std::atomic<bool>& cancel) {
  Close();
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  // Takes numeric addresses only; a host name is not looked up and fails here.
  if (::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) return false;

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return false;
  // Commands are small frames each followed by a pause; don't let them wait for an ACK.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
  // A connect() interrupted by a signal goes on in the background, just like one in progress, so
  // both are waited for in the same way.
  if (!connected && (errno == EINPROGRESS || errno == EINTR)) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    while (!cancel.load(std::memory_order_relaxed)) {
      const int left = MsLeft(deadline);
      if (left == 0) break;
      // Waits at most 20 ms before cancel is looked at again, or less near the deadline: with 7 ms
      // left it waits 7.
      const int revents = PollOne(fd, POLLOUT, left < kCancelPollMs ? left : kCancelPollMs);
      if (revents < 0) break;
      if (revents == 0) continue;
      int error = 0;
      socklen_t length = sizeof error;
      // A socket also becomes writable when its connection fails, so SO_ERROR has to tell which of
      // the two happened.
      connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
      break;
    }
  }
  // A cancel that arrives just as the connection succeeds still wins. The descriptor is closed
  // here because FFd does not own it yet.
  if (!connected || cancel.load(std::memory_order_relaxed)) {
    ::close(fd);
    return false;
  }
  FFd = fd;
  return true;
}

void TPosixLinkSocket::Close() {
  if (FFd < 0) return;
  ::close(FFd);
  // Marks the socket as closed, so a second Close, or the destructor after it, does not close a
  // descriptor number that may have been reused.
  FFd = -1;
}

bool TPosixLinkSocket::Active() const { return FFd >= 0; }

bool TPosixLinkSocket::Connected() const {
  if (FFd < 0) return false;
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  return ::getpeername(FFd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

// Tries to send before it waits, so even a time-out of 0 writes what the socket buffer can take. A
// failure after a partial write returns -1, and the count written so far is lost.
int TPosixLinkSocket::Write(const std::uint8_t* data, int size, int timeoutMs) {
  if (FFd < 0) return -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int written = 0;
  while (written < size) {
    // MSG_NOSIGNAL turns a write to a broken connection into an error instead of a SIGPIPE that
    // could end the process.
    const ssize_t r = ::send(FFd, data + written, static_cast<size_t>(size - written),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      written += static_cast<int>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    const int left = MsLeft(deadline);
    if (left == 0) break;
    const int revents = PollOne(FFd, POLLOUT, left);
    if (revents < 0 || (revents & (POLLERR | POLLNVAL))) return -1;
    if (revents == 0) break;  // time-out
  }
  return written;
}

bool TPosixLinkSocket::WaitForData(int timeoutMs) {
  if (FFd < 0) return false;
  // Errors and hang-ups count as readable, so that the read reports them.
  return PollOne(FFd, POLLIN, timeoutMs) != 0;
}

// Never waits. maximum must be above 0: recv() returns 0 for an empty buffer too, which would be
// taken for a closed connection.
int TPosixLinkSocket::Read(std::uint8_t* buffer, int maximum) {
  if (FFd < 0) return -1;
  for (;;) {
    const ssize_t r = ::recv(FFd, buffer, static_cast<size_t>(maximum), MSG_DONTWAIT);
    if (r > 0) return static_cast<int>(r);
    if (r == 0) return -1;  // the peer closed the connection
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}
