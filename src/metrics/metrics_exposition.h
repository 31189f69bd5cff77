// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures Vantoview computes, as Prometheus metrics in a prometheus-cpp registry.
//
// Everything is written on the thread that owns the traffic statistics; the registry may be
// collected on any thread at the same time (prometheus-cpp guards its families and values).
// The number of series is bounded by construction: fixed families, 33 zoom levels and at most
// kMaxHostSeries + 1 hosts, far below kMaxSeries.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_series.h"
#include "server_link/wire/wire_records.h"
#include "tiles/tile_address.h"
#include "traffic/request_durations.h"
#include "traffic/stat_tracker.h"
#include "traffic/traffic_counts.h"

class TTrafficStats;

namespace prometheus {
class Counter;
class Gauge;
class Histogram;
class Registry;
template <typename T>
class Family;
}  // namespace prometheus

// The most series the exposition can hold, whatever the traffic.
inline constexpr std::size_t kMaxSeries = 250;
// A longer version text is cut, so a hostile server cannot fill the exposition.
inline constexpr std::size_t kMaxVersionLabelBytes = 128;

// The zoom level of a tile request, from its URL; none for anything else. The tile address
// parser plugs in here.
using TTileZoomOf = std::function<std::optional<int>(std::string_view url)>;

// What the poll tick knows of the link.
struct TMetricsLinkState {
  bool Connected = false;
  bool VersionReceived = false;
  std::string Version;           // UTF-8, as the server sent it
  std::uint64_t Reconnects = 0;  // times the link came back after having been up
};

class TMetricsExposition {
 public:
  explicit TMetricsExposition(int hostSeries = kDefaultHostSeries, TTileZoomOf zoomOf = {});
  ~TMetricsExposition();
  TMetricsExposition(const TMetricsExposition&) = delete;
  TMetricsExposition& operator=(const TMetricsExposition&) = delete;

  // What the endpoint serves.
  std::shared_ptr<prometheus::Registry> Registry() const { return FRegistry; }

  // After the statistics took a batch of URL data: the request counters, durations and requests
  // in flight follow them, and tile requests that started in the batch count by zoom.
  void HandleUrlDataBatch(const TUrlData* events, std::size_t count, const TTrafficStats& stats);
  // Every poll tick: the link, the server's totals, the busiest hosts.
  void HandleTick(const TMetricsLinkState& link, const TTrafficStats& stats);
  // The server's settings as they came; null when they are not known (the link is down).
  void HandleServerConfig(const TServerConfig* config);

  // The text format, as the endpoint serves it: for tests and benchmarks.
  std::string Render() const;

 private:
  void FollowTotals(const TTrafficStats& stats);
  void SetInFlight(const TTrafficStats& stats);
  void FollowHosts(const TTrafficStats& stats);
  void SetVersion(const std::string* version);

  std::shared_ptr<prometheus::Registry> FRegistry;
  TTileZoomOf FZoomOf;

  prometheus::Gauge* FUp = nullptr;
  prometheus::Family<prometheus::Gauge>* FInfo = nullptr;
  prometheus::Gauge* FInfoSeries = nullptr;
  std::string FInfoVersion;
  prometheus::Counter* FReconnects = nullptr;
  std::array<prometheus::Counter*, 4> FStatBytes{};  // D, U, R, W
  prometheus::Family<prometheus::Gauge>* FCacheOnlyFamily = nullptr;
  prometheus::Family<prometheus::Gauge>* FMaxZoomFamily = nullptr;
  prometheus::Gauge* FCacheOnly = nullptr;
  prometheus::Gauge* FMaxZoom = nullptr;
  prometheus::Counter* FRequestsNet = nullptr;
  prometheus::Counter* FRequestsCache = nullptr;
  prometheus::Counter* FRequestsBoth = nullptr;
  prometheus::Counter* FErrors = nullptr;
  prometheus::Gauge* FInFlight = nullptr;
  prometheus::Counter* FNetBytes = nullptr;
  prometheus::Counter* FCacheBytes = nullptr;
  prometheus::Histogram* FDuration = nullptr;
  std::array<prometheus::Counter*, kMaxTileZoom + 1> FZoom{};
  prometheus::Family<prometheus::Counter>* FHostFamily = nullptr;
  prometheus::Counter* FOtherHosts = nullptr;
  std::vector<std::pair<std::string, prometheus::Counter*>> FHostCounters;

  // What the counters already hold, so each update adds only the rise.
  TTrafficCounts FCounted;
  TRequestDurations FDurationsCounted;
  std::vector<double> FBucketRise;
  TStatTotals FStatCounted;
  std::uint64_t FReconnectsCounted = 0;
  THostSeries FHosts;
};
