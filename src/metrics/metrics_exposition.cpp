// SPDX-License-Identifier: GPL-3.0-or-later
#include "metrics_exposition.h"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <algorithm>

#include "traffic/traffic_stats.h"

using prometheus::Counter;
using prometheus::Gauge;
using prometheus::Histogram;

namespace {

// Turns the running totals of the traffic statistics into Prometheus series. The constructor
// registers the families and keeps plain pointers to their series, which the registry owns.
// Counters take only the rise over the totals remembered here, while gauges are set outright.
// Batches and ticks both go through FollowTotals, so whichever comes first counts a rise and the
// other finds nothing new. Series for the version, the server's settings and the busiest hosts
// come and go, and a pointer to a removed series must be dropped with it.
prometheus::Family<Counter>& CounterFamily(prometheus::Registry& registry, const char* name,
                                           const char* help) {
  return prometheus::BuildCounter().Name(name).Help(help).Register(registry);
}

prometheus::Family<Gauge>& GaugeFamily(prometheus::Registry& registry, const char* name,
                                       const char* help) {
  return prometheus::BuildGauge().Name(name).Help(help).Register(registry);
}

// A counter follows a total that only rises: it takes the rise since the last call.
void Follow(Counter* counter, std::uint64_t total, std::uint64_t& counted) {
  // The difference is unsigned, so a total below the mark must not be subtracted. With 100
  // counted, a total of 130 adds 30 and moves the mark to 130; a later 90 adds nothing and leaves
  // the mark, so the climb back to 130 is not counted twice.
  if (total > counted) counter->Increment(static_cast<double>(total - counted));
  counted = std::max(counted, total);
}

// Cut at a character boundary: the version is UTF-8.
std::string VersionLabel(const std::string& version) {
  if (version.size() <= kMaxVersionLabelBytes) return version;
  // end is the first byte left out, and it exists because the text is longer than the limit. If a
  // two-byte character fills bytes 127 and 128, byte 128 is a continuation byte, so end steps back
  // to 127 and the whole character goes.
  std::size_t end = kMaxVersionLabelBytes;
  while (end > 0 && (static_cast<unsigned char>(version[end]) & 0xC0) == 0x80) --end;
  return version.substr(0, end);
}

}  // namespace

TMetricsExposition::TMetricsExposition(int hostSeries, TTileZoomOf zoomOf)
    : FRegistry(std::make_shared<prometheus::Registry>()),
      FZoomOf(std::move(zoomOf)),
      FHosts(hostSeries) {
  prometheus::Registry& r = *FRegistry;
  FUp = &GaugeFamily(r, "vantorix_up",
                     "1 while the link to the server is up and the server has told its version, "
                     "else 0.")
             .Add({});
  // Only the family is kept; SetVersion adds the series once there is a version to put in the
  // label.
  FInfo = &GaugeFamily(r, "vantorix_info",
                       "Always 1, while the server's version is known; the version is the label.");
  FReconnects = &CounterFamily(r, "vantorix_link_reconnects_total",
                               "Times the link to the server came back after it was lost.")
                     .Add({});
  // The order is fixed by HandleTick, which feeds D, U, R and W to indices 0 to 3.
  const std::array<std::pair<const char*, const char*>, 4> stat = {{
      {"vantorix_downloaded_bytes_total",
       "Bytes the server downloaded (its D total), summed over its restarts."},
      {"vantorix_uploaded_bytes_total",
       "Bytes the server uploaded (its U total), summed over its restarts."},
      {"vantorix_cache_read_bytes_total",
       "Bytes the server read from its cache (its R total), summed over its restarts."},
      {"vantorix_cache_written_bytes_total",
       "Bytes the server wrote to its cache (its W total), summed over its restarts."},
  }};
  for (std::size_t i = 0; i < stat.size(); ++i)
    FStatBytes[i] = &CounterFamily(r, stat[i].first, stat[i].second).Add({});
  // This family and the next start without a series, because a gauge at 0 would read as a known
  // setting.
  FCacheOnlyFamily = &GaugeFamily(
      r, "vantorix_cache_only",
      "1 when the server answers from its cache only, 0 when it may use the network; absent "
      "while unknown.");
  FMaxZoomFamily = &GaugeFamily(
      r, "vantorix_max_zoom",
      "The zoom level up to which the server takes any version of a tile from its cache; absent "
      "while unknown.");

  auto& requests = CounterFamily(
      r, "vantorix_requests_total",
      "Finished requests by where their bytes came from: net, cache or both (a request that moved "
      "no bytes counts as net).");
  FRequestsNet = &requests.Add({{"source", "net"}});
  FRequestsCache = &requests.Add({{"source", "cache"}});
  FRequestsBoth = &requests.Add({{"source", "both"}});
  FErrors = &CounterFamily(r, "vantorix_request_errors_total",
                           "Finished requests that failed: no HTTP answer, an HTTP error or a "
                           "socket error.")
                 .Add({});
  FInFlight =
      &GaugeFamily(r, "vantorix_requests_in_flight", "Requests started and not yet finished.")
           .Add({});
  auto& bytes = CounterFamily(r, "vantorix_response_bytes_total",
                              "Bytes of finished requests, by where they came from: net or cache.");
  FNetBytes = &bytes.Add({{"source", "net"}});
  FCacheBytes = &bytes.Add({{"source", "cache"}});
  Histogram::BucketBoundaries bounds;
  // The metric is in seconds, so a bound of 250 ms would become 0.25.
  for (const std::int64_t ms : kDurationBoundsMs) bounds.push_back(static_cast<double>(ms) / 1000);
  FDuration = &prometheus::BuildHistogram()
                   .Name("vantorix_request_duration_seconds")
                   .Help(
                       "Time from a request's first event to its last, for requests whose "
                       "start was seen.")
                   .Register(r)
                   .Add({}, bounds);
  // ObserveMultiple takes one entry per histogram bucket: one for each bound and one more for
  // everything above the last.
  FBucketRise.assign(kDurationBuckets, 0);
  auto& zoom = CounterFamily(r, "vantorix_tile_requests_total",
                             "Tile requests the server started, by zoom level.");
  // Each level has its series from the start, so HandleUrlDataBatch can index by zoom without a
  // null check.
  for (int z = 0; z <= kMaxTileZoom; ++z)
    FZoom[static_cast<std::size_t>(z)] = &zoom.Add({{"zoom", std::to_string(z)}});
  FHostFamily = &CounterFamily(
      r, "vantorix_host_requests_total",
      "Finished requests by host, for the busiest hosts; all others together as host=\"other\". "
      "A host's series counts from when it became one of the busiest.");
  // Kept apart from FHostCounters, so FollowHosts never removes it.
  FOtherHosts = &FHostFamily->Add({{"host", kOtherHostLabel}});
}

TMetricsExposition::~TMetricsExposition() = default;

void TMetricsExposition::HandleUrlDataBatch(const TUrlData* events, std::size_t count,
                                            const TTrafficStats& stats) {
  if (FZoomOf) {
    for (std::size_t i = 0; i < count; ++i) {
      // A request's finish must not add to the count of started requests.
      if (events[i].Finished) continue;
      const std::optional<int> zoom = FZoomOf(events[i].Url);
      // The parser is supplied by the caller; this check keeps its result inside the FZoom array.
      if (zoom && *zoom >= 0 && *zoom <= kMaxTileZoom)
        FZoom[static_cast<std::size_t>(*zoom)]->Increment();
    }
  }
  FollowTotals(stats);
  SetInFlight(stats);
}

void TMetricsExposition::FollowTotals(const TTrafficStats& stats) {
  const TTrafficCounts totals = stats.Totals();
  if (totals == FCounted) return;
  // A request that moved no bytes went to the network for them.
  const auto netOf = [](const TTrafficCounts& c) { return c.Requests - c.CacheOnly - c.Both; };
  // The net count is derived, not stored, so its old value must be worked out before the calls
  // below move CacheOnly and Both in FCounted. With 10 requests, 3 from cache only and 2 from
  // both, it is 5.
  std::uint64_t net = netOf(FCounted);
  Follow(FRequestsNet, netOf(totals), net);
  Follow(FRequestsCache, totals.CacheOnly, FCounted.CacheOnly);
  Follow(FRequestsBoth, totals.Both, FCounted.Both);
  Follow(FErrors, totals.Errors, FCounted.Errors);
  Follow(FNetBytes, totals.NetBytes, FCounted.NetBytes);
  Follow(FCacheBytes, totals.CacheBytes, FCounted.CacheBytes);
  // Also brings Requests up to date, which no Follow call moves; the next netOf and FollowHosts
  // read it.
  FCounted = totals;

  const TRequestDurations& durations = stats.Durations();
  // Totals can rise without a new duration, since only requests whose start was seen have one.
  if (durations.Count == FDurationsCounted.Count) return;
  // Each entry is the rise of one bucket: from 7 to 9 gives 2.
  for (std::size_t i = 0; i < kDurationBuckets; ++i)
    FBucketRise[i] = static_cast<double>(durations.Buckets[i] - FDurationsCounted.Buckets[i]);
  // The sum goes over in seconds: a rise of 1500 ms adds 1.5.
  FDuration->ObserveMultiple(FBucketRise,
                             static_cast<double>(durations.SumMs - FDurationsCounted.SumMs) / 1000);
  FDurationsCounted = durations;
}

void TMetricsExposition::SetInFlight(const TTrafficStats& stats) {
  FInFlight->Set(stats.InFlight().value_or(0));
}

void TMetricsExposition::HandleTick(const TMetricsLinkState& link, const TTrafficStats& stats) {
  const bool up = link.Connected && link.VersionReceived;
  FUp->Set(up ? 1 : 0);
  SetVersion(up ? &link.Version : nullptr);
  // Losing the link withdraws the settings here; while it is up, they change only through
  // HandleServerConfig.
  if (!link.Connected) HandleServerConfig(nullptr);
  Follow(FReconnects, link.Reconnects, FReconnectsCounted);

  const TStatTotals& stat = stats.StatTotals();
  Follow(FStatBytes[0], stat.D, FStatCounted.D);
  Follow(FStatBytes[1], stat.U, FStatCounted.U);
  Follow(FStatBytes[2], stat.R, FStatCounted.R);
  Follow(FStatBytes[3], stat.W, FStatCounted.W);

  // Must come before FollowHosts, which passes the updated FCounted.Requests on to FHosts.
  FollowTotals(stats);
  SetInFlight(stats);
  FollowHosts(stats);
}

void TMetricsExposition::SetVersion(const std::string* version) {
  const std::string label = version != nullptr ? VersionLabel(*version) : std::string();
  // A label is part of a series' identity, so another version needs another series, and the old
  // one goes first so that both never stay side by side. Cut labels are compared, so versions that
  // differ only past the cut share a series.
  if (FInfoSeries != nullptr && (version == nullptr || label != FInfoVersion)) {
    FInfo->Remove(FInfoSeries);
    // The removed gauge must not be used again, and the null lets the next step add its
    // replacement.
    FInfoSeries = nullptr;
  }
  if (version != nullptr && FInfoSeries == nullptr) {
    FInfoSeries = &FInfo->Add({{"version", label}});
    FInfoSeries->Set(1);
    FInfoVersion = label;
  }
}

void TMetricsExposition::HandleServerConfig(const TServerConfig* config) {
  // May be called with null repeatedly: once the pointers are cleared, nothing is left to remove.
  if (config == nullptr) {
    if (FCacheOnly != nullptr) FCacheOnlyFamily->Remove(FCacheOnly);
    if (FMaxZoom != nullptr) FMaxZoomFamily->Remove(FMaxZoom);
    FCacheOnly = nullptr;
    FMaxZoom = nullptr;
    return;
  }
  if (FCacheOnly == nullptr) FCacheOnly = &FCacheOnlyFamily->Add({});
  if (FMaxZoom == nullptr) FMaxZoom = &FMaxZoomFamily->Add({});
  FCacheOnly->Set(config->CacheOnly != 0 ? 1 : 0);
  FMaxZoom->Set(config->MaxZoom);
}

void TMetricsExposition::FollowHosts(const TTrafficStats& stats) {
  // Hosts and Other are read after this call, so both reflect the same update.
  FHosts.Update(stats.HostRows(), FCounted.Requests);
  const std::vector<THostSeries::TSeries>& hosts = FHosts.Hosts();
  // Series that lost their place go; their counts are in "other" now.
  std::erase_if(FHostCounters, [&](const auto& held) {
    const bool kept = std::any_of(hosts.begin(), hosts.end(),
                                  [&](const auto& s) { return s.Host == held.first; });
    // Removed here because the pointer is lost once the entry is erased.
    if (!kept) FHostFamily->Remove(held.second);
    return !kept;
  });
  const auto setTo = [](Counter* counter, std::uint64_t value) {
    // The counter's own value serves as the mark, so a new series takes its whole value at once.
    // At 25, a value of 40 adds 15; a lower value changes nothing.
    const double rise = static_cast<double>(value) - counter->Value();
    if (rise > 0) counter->Increment(rise);
  };
  for (const THostSeries::TSeries& series : hosts) {
    auto held = std::find_if(FHostCounters.begin(), FHostCounters.end(),
                             [&](const auto& h) { return h.first == series.Host; });
    if (held == FHostCounters.end()) {
      FHostCounters.emplace_back(series.Host, &FHostFamily->Add({{"host", series.Host}}));
      // Adding may have moved the vector's storage, so the iterator is taken afresh.
      held = FHostCounters.end() - 1;
    }
    setTo(held->second, series.Value);
  }
  setTo(FOtherHosts, FHosts.Other());
}

std::string TMetricsExposition::Render() const {
  return prometheus::TextSerializer().Serialize(FRegistry->Collect());
}
