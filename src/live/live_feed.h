// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the link hands over, fanned out to everything that counts it: each batch of URL data to
// the list (the window's page, or the rows alone when headless) and to whatever else is plugged
// in, then to the traffic statistics; once a tick, the link's state and the server's counters.
// It also keeps what both the window and the headless mode tell about the link: when it went
// down or came back, how often it came back, the server's version and settings.
//
// No widgets and no link thread here: the window and the headless mode each drive one.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "server_link/wire/wire_records.h"
#include "tiles/tile_stats.h"
#include "traffic/traffic_stats.h"

// The link's state as the ticks saw it.
struct TLinkTimeline {
  bool Up = false;
  bool EverUp = false;
  qint64 SinceMs = 0;            // when the present state began (down: since the feed began)
  std::uint64_t Reconnects = 0;  // times it came back after having been up
};

// The link changed between two ticks.
struct TLinkChange {
  bool Up = false;
  bool First = false;    // the first connection since start
  qint64 DownForMs = 0;  // on coming back: how long it was down
};

class TLiveFeed {
 public:
  using TBatchHandler =
      std::function<void(const TUrlData* events, std::size_t count, qint64 nowMs)>;
  using TLinkListener = std::function<void(const TLinkChange& change)>;
  using TTickHandler = std::function<void(qint64 nowMs)>;

  // clockMs: a steady clock in milliseconds; by default the feed's own, from its creation.
  explicit TLiveFeed(std::function<qint64()> clockMs = {});
  TLiveFeed(const TLiveFeed&) = delete;
  TLiveFeed& operator=(const TLiveFeed&) = delete;

  qint64 Now() const { return FClock(); }
  TTrafficStats& Traffic() { return FTraffic; }
  // Which tiles, zooms and layers are asked for, counted from the first call on: the window shows
  // them (and empties them with the list); the headless mode, which shows none, spares the work.
  TTileStats& CountTiles();

  // Handlers get every batch in the order they were added; the tile counts and the statistics
  // come after them, when the list has brought the events, decoded on the link's core, into this
  // one's cache.
  void AddBatchHandler(TBatchHandler handler);
  // Readers of the statistics (such as the metrics) get each batch after the statistics took it,
  // and are called after each tick's statistics.
  void AddStatsReader(TBatchHandler handler);
  void AddTickHandler(TTickHandler handler);
  void AddLinkListener(TLinkListener listener);

  void HandleUrlDataBatch(const TUrlData* events, std::size_t count);
  // Once a tick: whether the link is up, and the server's counters with their sequence number
  // (a snapshot is taken in only when that number moved).
  void HandleTick(bool connected, std::uint64_t statSeq, const TServerStat& stat);
  void HandleVersion(const QString& version);
  void HandleOptions(const TServerConfig& config);

  const TLinkTimeline& Link() const { return FLink; }
  // Empty until the server told it on this connection.
  const QString& ServerVersion() const { return FVersion; }
  const std::optional<TServerConfig>& ServerConfig() const { return FConfig; }
  std::uint64_t StatSeqSeen() const { return FStatSeen; }

 private:
  std::function<qint64()> FClock;
  TTrafficStats FTraffic;
  std::unique_ptr<TTileStats> FTiles;  // none until asked for
  std::vector<TBatchHandler> FHandlers;
  std::vector<TBatchHandler> FStatsReaders;
  std::vector<TTickHandler> FTickHandlers;
  std::vector<TLinkListener> FLinkListeners;
  TLinkTimeline FLink;
  std::uint64_t FStatSeen = 0;
  QString FVersion;
  std::optional<TServerConfig> FConfig;
};
