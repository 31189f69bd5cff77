// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GET /metrics over HTTP, served by prometheus-cpp's exposer on threads of its own: a scrape
// never waits for the window or the link, and they never wait for a scrape.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace prometheus {
class Collectable;
class Exposer;
}  // namespace prometheus

// Limits of the HTTP server, so that no client can hold it or fill memory.
inline constexpr int kMetricsThreads = 4;              // requests served at once
inline constexpr int kMetricsRequestTimeoutMs = 5000;  // a client that sends nothing is dropped
inline constexpr int kMetricsMaxRequestBytes = 8192;   // request line and headers

// Series that prometheus-cpp's exposer adds of its own to every scrape: exposer_scrapes_total,
// exposer_transferred_bytes_total and the summary exposer_request_latencies (count, sum and three
// quantiles). They count against kMaxSeries.
inline constexpr std::size_t kEndpointOwnSeries = 7;

class TMetricsEndpoint {
 public:
  // Listens on address:port (a dotted IPv4 address; port 0: any free one). On failure returns
  // null and says why in *error.
  static std::unique_ptr<TMetricsEndpoint> Start(const std::string& address, std::uint16_t port,
                                                 std::shared_ptr<prometheus::Collectable> metrics,
                                                 std::string* error);
  ~TMetricsEndpoint();  // stops serving; returns once the server's threads have ended

  std::uint16_t Port() const { return FPort; }

 private:
  TMetricsEndpoint() = default;

  std::string FAddress;
  std::shared_ptr<prometheus::Collectable> FMetrics;
  std::unique_ptr<prometheus::Exposer> FExposer;
  std::uint16_t FPort = 0;
};
