// SPDX-License-Identifier: GPL-3.0-or-later
#include "live_feed.h"

#include <QElapsedTimer>

#include <memory>

// Reads the clock once per batch or tick and hands that one time to all the consumers, so they
// agree on when it happened. A batch passes through the handlers, the tile counts if asked for,
// the traffic statistics and then their readers. A tick compares the link with the state kept from
// the tick before, and tells the listeners of a change before the tick handlers run.
TLiveFeed::TLiveFeed(std::function<qint64()> clockMs) : FClock(std::move(clockMs)) {
  if (!FClock) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    FClock = [timer] { return timer->elapsed(); };
  }
  FLink.SinceMs = FClock();
}

void TLiveFeed::AddBatchHandler(TBatchHandler handler) { FHandlers.push_back(std::move(handler)); }

void TLiveFeed::AddStatsReader(TBatchHandler handler) {
  FStatsReaders.push_back(std::move(handler));
}

void TLiveFeed::AddTickHandler(TTickHandler handler) {
  FTickHandlers.push_back(std::move(handler));
}

void TLiveFeed::AddLinkListener(TLinkListener listener) {
  FLinkListeners.push_back(std::move(listener));
}

TTileStats& TLiveFeed::CountTiles() {
  // Made once and never replaced, so the reference stays good as long as the feed lives.
  if (!FTiles) FTiles = std::make_unique<TTileStats>();
  return *FTiles;
}

void TLiveFeed::HandleUrlDataBatch(const TUrlData* events, std::size_t count) {
  if (events == nullptr || count == 0) return;
  const qint64 now = FClock();
  for (const TBatchHandler& handler : FHandlers) handler(events, count, now);
  if (FTiles) FTiles->HandleUrlDataBatch(events, count);
  for (std::size_t i = 0; i < count; ++i) FTraffic.HandleUrlData(events[i], now);
  for (const TBatchHandler& reader : FStatsReaders) reader(events, count, now);
}

void TLiveFeed::HandleTick(bool connected, std::uint64_t statSeq, const TServerStat& stat) {
  const qint64 now = FClock();
  if (connected != FLink.Up) {
    TLinkChange change;
    change.Up = connected;
    change.First = connected && !FLink.EverUp;
    // Must run before SinceMs is overwritten: down at 5000 and back at 8000 gives DownForMs 3000.
    // A first connection leaves it 0 and counts no reconnect.
    if (connected && FLink.EverUp) {
      change.DownForMs = now - FLink.SinceMs;
      ++FLink.Reconnects;
    }
    FLink.Up = connected;
    FLink.EverUp = FLink.EverUp || connected;
    FLink.SinceMs = now;
    if (!connected) FVersion.clear();  // the next connection may reach another server
    FTraffic.SetLinkUp(connected, now);
    for (const TLinkListener& listener : FLinkListeners) listener(change);
  }
  // A snapshot only when a new STAT came: the same one twice would read as no traffic.
  if (connected && statSeq != FStatSeen) FTraffic.HandleServerStat(stat, now);
  // Kept while the link is down too, so a number already seen then is not taken as new after
  // reconnecting.
  FStatSeen = statSeq;
  FTraffic.AdvanceTo(now);
  for (const TTickHandler& handler : FTickHandlers) handler(now);
}

void TLiveFeed::HandleVersion(const QString& version) { FVersion = version; }

void TLiveFeed::HandleOptions(const TServerConfig& config) { FConfig = config; }
