// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A bare HTTP/1.1 client over a POSIX socket: the tests send exactly the bytes they mean,
// malformed ones included.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

// Owns one socket, held in FFd, with -1 for none, and closes it on destruction. Usual order:
// Connect, Send, ReadAll. Copying is forbidden because two owners would close the same descriptor.
class THttpConnection {
 public:
  THttpConnection() = default;
  ~THttpConnection() { Close(); }
  THttpConnection(const THttpConnection&) = delete;
  THttpConnection& operator=(const THttpConnection&) = delete;
  // The source is set to -1 so that its destructor does not close the socket that has moved here.
  THttpConnection(THttpConnection&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }

  // Call it on an object without an open socket, since FFd is overwritten. It only reaches servers
  // on the loopback address. After a failed connect the socket stays held until Close or the
  // destructor.
  bool Connect(std::uint16_t port) {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return FFd >= 0 && ::connect(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  bool Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing to a
      // connection the server has closed into an error return, where SIGPIPE would end the test
      // program.
      const ssize_t n = ::send(FFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Everything until the server closes, or what came within timeoutMs.
  std::string ReadAll(int timeoutMs, bool* closed = nullptr) {
    std::string out;
    // One deadline for the whole read: each poll below gets only the time left, so a server that
    // sends in small pieces cannot stretch it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      pollfd fd{FFd, POLLIN, 0};
      if (left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) <= 0) break;
      char buf[65536];
      const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
      // 0 means that the server closed and a negative value is an error. Both count as closed, and
      // what had arrived before is still returned.
      if (n <= 0) {
        if (closed != nullptr) *closed = true;
        return out;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
    if (closed != nullptr) *closed = false;
    return out;
  }
  void Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }

 private:
  int FFd = -1;
};

// The status code of a response; 0 when there is none.
inline int StatusOf(const std::string& response) {
  // In "HTTP/1.1 200" the code starts at offset 9 and ends at 12 characters, so shorter text holds
  // no full code.
  if (response.rfind("HTTP/1.", 0) != 0 || response.size() < 12) return 0;
  return std::atoi(response.c_str() + 9);
}

inline std::string BodyOf(const std::string& response) {
  const std::size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// One request on a connection of its own, and the whole answer.
inline std::string Exchange(std::uint16_t port, const std::string& request, int timeoutMs = 20000) {
  THttpConnection c;
  // A failure gives an empty string, for which StatusOf returns 0. The connection is closed when c
  // goes out of scope.
  if (!c.Connect(port) || !c.Send(request)) return {};
  // Returns early only when the server closes. On a connection it keeps open, this waits for the
  // full timeoutMs.
  return c.ReadAll(timeoutMs);
}

// Each extra header must bring its own \r\n, because the \r\n added after them forms the empty
// line that ends the request.
inline std::string Get(const std::string& path, const std::string& headers = {}) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}
