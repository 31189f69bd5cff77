// SPDX-License-Identifier: GPL-3.0-or-later
#include "metrics_endpoint.h"

#include <prometheus/collectable.h>
#include <prometheus/exposer.h>

#include <exception>
#include <vector>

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
  endpoint->FMetrics = std::move(metrics);
  endpoint->FExposer->RegisterCollectable(endpoint->FMetrics);
  const std::vector<int> ports = endpoint->FExposer->GetListeningPorts();
  endpoint->FPort = ports.empty() ? port : static_cast<std::uint16_t>(ports.front());
  return endpoint;
}

TMetricsEndpoint::~TMetricsEndpoint() = default;
