// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The metrics of one live feed: the exposition follows the feed's statistics after each batch
// and each tick, and the endpoint serves it. The window and the headless mode each plug one in.
#include <cstdint>
#include <memory>
#include <string>

#include "metrics_exposition.h"

class TLiveFeed;
class TMetricsEndpoint;

class TMetricsFeed {
 public:
  // Serves at address:port (port 0: any free one) and plugs into the feed. Null, and *error says
  // why, when it cannot serve there.
  static std::unique_ptr<TMetricsFeed> Start(TLiveFeed& feed, const std::string& address,
                                             std::uint16_t port, int hostSeries, TTileZoomOf zoomOf,
                                             std::string* error);
  // Stops serving. The feed may go on feeding the exposition, which lives as long as it does.
  ~TMetricsFeed();

  std::uint16_t Port() const;
  const TMetricsExposition& Exposition() const { return *FExposition; }

 private:
  TMetricsFeed() = default;

  std::shared_ptr<TMetricsExposition> FExposition;
  std::unique_ptr<TMetricsEndpoint> FEndpoint;
};
