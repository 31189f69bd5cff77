// SPDX-License-Identifier: GPL-3.0-or-later
#include "metrics_endpoint.h"

#include <prometheus/collectable.h>
#include <prometheus/exposer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

namespace {

// A connection that is closed at once: it only makes the listening thread look up.
void WakeListener(const std::string& address, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // A server on every address is reached on loopback.
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1 ||
      addr.sin_addr.s_addr == htonl(INADDR_ANY))
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::close(fd);
}

}  // namespace

std::unique_ptr<TMetricsEndpoint> TMetricsEndpoint::Start(
    const std::string& address, std::uint16_t port,
    std::shared_ptr<prometheus::Collectable> metrics, std::string* error) {
  // Options of the embedded HTTP server. No document root: nothing but the registered path is
  // served. Without keep-alive a scraper holds a thread only for its request.
  std::vector<std::string> options = {
      "listening_ports",    address + ":" + std::to_string(port),
      "num_threads",        std::to_string(kMetricsThreads),
      "request_timeout_ms", std::to_string(kMetricsRequestTimeoutMs),
      "max_request_size",   std::to_string(kMetricsMaxRequestBytes),
      "enable_keep_alive",  "no",
  };
  std::unique_ptr<TMetricsEndpoint> endpoint(new TMetricsEndpoint);
  try {
    endpoint->FExposer = std::make_unique<prometheus::Exposer>(std::move(options));
  } catch (const std::exception& e) {
    if (error != nullptr) *error = e.what();
    return nullptr;
  }
  endpoint->FAddress = address;
  endpoint->FMetrics = std::move(metrics);
  // "$": this path exactly; the HTTP server would otherwise serve every path below it as well.
  endpoint->FExposer->RegisterCollectable(endpoint->FMetrics, "/metrics$");
  const std::vector<int> ports = endpoint->FExposer->GetListeningPorts();
  endpoint->FPort = ports.empty() ? port : static_cast<std::uint16_t>(ports.front());
  return endpoint;
}

TMetricsEndpoint::~TMetricsEndpoint() {
  // The HTTP server's listening thread looks at its stop flag only between waits of up to 2 s.
  // Connections to it while it stops end that wait at once, so the program ends in time.
  std::atomic<bool> stopped{false};
  std::thread stopper([this, &stopped] {
    FExposer.reset();
    stopped = true;
  });
  while (!stopped) {
    WakeListener(FAddress, FPort);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stopper.join();
}
