// SPDX-License-Identifier: GPL-3.0-or-later
#include "metrics_feed.h"

#include <prometheus/registry.h>

#include "metrics_endpoint.h"
#include "server_link/soc_thread.h"

TMetricsFeed::TMetricsFeed(const TSocThread& link, const TTrafficStats& stats, int hostSeries,
                           TTileZoomOf zoomOf)
    : FLink(link), FStats(stats), FExposition(hostSeries, std::move(zoomOf)) {}

std::unique_ptr<TMetricsFeed> TMetricsFeed::Start(const TSocThread& link,
                                                  const TTrafficStats& stats,
                                                  const std::string& address, std::uint16_t port,
                                                  int hostSeries, TTileZoomOf zoomOf,
                                                  std::string* error) {
  std::unique_ptr<TMetricsFeed> feed(new TMetricsFeed(link, stats, hostSeries, std::move(zoomOf)));
  feed->FEndpoint = TMetricsEndpoint::Start(address, port, feed->FExposition.Registry(), error);
  if (!feed->FEndpoint) return nullptr;
  return feed;
}

TMetricsFeed::~TMetricsFeed() = default;

void TMetricsFeed::HandleUrlDataBatch(const TUrlData* events, std::size_t count) {
  FExposition.HandleUrlDataBatch(events, count, FStats);
}

void TMetricsFeed::HandleTick() {
  TMetricsLinkState link;
  link.Connected = FLink.IsConnected();
  link.VersionReceived = FLink.VersionReceived;
  // Set on this thread, before the version callback runs.
  if (link.VersionReceived) link.Version = ServerVersion;
  link.Connects = FLink.Counters().Connects;
  FExposition.HandleTick(link, FStats);
}

void TMetricsFeed::HandleOptions(const TServerConfig* config) {
  FExposition.HandleServerConfig(config);
}

std::uint16_t TMetricsFeed::Port() const { return FEndpoint->Port(); }
