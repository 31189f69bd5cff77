// SPDX-License-Identifier: GPL-3.0-or-later
#include "metrics_feed.h"

#include <prometheus/registry.h>

#include "live/live_feed.h"
#include "metrics_endpoint.h"

// Start opens the endpoint on the exposition's registry and only then hooks into the feed, so a
// failed start leaves no callbacks behind. After that the feed drives everything: batches update
// the request figures, and ticks pass on the link, the totals and the settings.
std::unique_ptr<TMetricsFeed> TMetricsFeed::Start(TLiveFeed& feed, const std::string& address,
                                                  std::uint16_t port, int hostSeries,
                                                  TTileZoomOf zoomOf, std::string* error) {
  std::unique_ptr<TMetricsFeed> metrics(new TMetricsFeed);
  metrics->FExposition = std::make_shared<TMetricsExposition>(hostSeries, std::move(zoomOf));
  metrics->FEndpoint =
      TMetricsEndpoint::Start(address, port, metrics->FExposition->Registry(), error);
  if (!metrics->FEndpoint) return nullptr;

  // The callbacks share ownership of the exposition and never touch the TMetricsFeed, so they can
  // outlive it.
  const std::shared_ptr<TMetricsExposition> exposition = metrics->FExposition;
  feed.AddStatsReader([exposition, &feed](const TUrlData* events, std::size_t count, qint64) {
    exposition->HandleUrlDataBatch(events, count, feed.Traffic());
  });
  feed.AddTickHandler([exposition, &feed](qint64) {
    TMetricsLinkState link;
    link.Connected = feed.Link().Up;
    // The feed forgets the version when the link goes down, and learns it again after a connect.
    link.Version = feed.ServerVersion().toStdString();
    link.VersionReceived = !link.Version.empty();
    link.Reconnects = feed.Link().Reconnects;
    exposition->HandleTick(link, feed.Traffic());
    // Settings the feed may still hold do not count as known while the link is down.
    const bool known = link.Connected && feed.ServerConfig().has_value();
    exposition->HandleServerConfig(known ? &*feed.ServerConfig() : nullptr);
  });
  return metrics;
}

TMetricsFeed::~TMetricsFeed() = default;

std::uint16_t TMetricsFeed::Port() const { return FEndpoint->Port(); }
