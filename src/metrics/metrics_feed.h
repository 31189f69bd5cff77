// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The metrics of one link: the exposition fed from the link's batches and ticks, served by the
// endpoint. The window and the headless mode each hold one beside their traffic statistics.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "metrics_exposition.h"

class TMetricsEndpoint;
class TSocThread;
class TTrafficStats;

class TMetricsFeed {
 public:
  // Serves at address:port (port 0: any free one). Null, and *error says why, when it cannot.
  // link and stats must outlive the feed.
  static std::unique_ptr<TMetricsFeed> Start(const TSocThread& link, const TTrafficStats& stats,
                                             const std::string& address, std::uint16_t port,
                                             int hostSeries, TTileZoomOf zoomOf,
                                             std::string* error);
  ~TMetricsFeed();  // stops serving

  // After the traffic statistics took the batch.
  void HandleUrlDataBatch(const TUrlData* events, std::size_t count);
  // After the traffic statistics' tick.
  void HandleTick();
  void HandleOptions(const TServerConfig* config);

  std::uint16_t Port() const;
  const TMetricsExposition& Exposition() const { return FExposition; }

 private:
  TMetricsFeed(const TSocThread& link, const TTrafficStats& stats, int hostSeries,
               TTileZoomOf zoomOf);

  const TSocThread& FLink;
  const TTrafficStats& FStats;
  TMetricsExposition FExposition;
  std::unique_ptr<TMetricsEndpoint> FEndpoint;
};
