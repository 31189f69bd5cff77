// SPDX-License-Identifier: GPL-3.0-or-later
// The fan-out of the link's hand-offs and ticks: who sees a batch and in which order, what the
// link's comings and goings are told as, and which STAT snapshots reach the statistics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/live_feed.h"
#include "traffic/traffic_stats.h"

namespace {

TUrlData Event(std::int32_t id, bool finished) {
  TUrlData d;
  d.Id = id;
  d.Url = "http://t.example/" + std::to_string(id);
  d.Finished = finished ? 1 : 0;
  d.HttpCode = finished ? 200 : 0;
  d.InetBytes = finished ? 100 : 0;
  return d;
}

class LiveFeed : public ::testing::Test {
 protected:
  qint64 FNow = 1000;
  TLiveFeed FFeed{[this] { return FNow; }};
};

TEST_F(LiveFeed, EveryHandlerSeesEachBatchInOrderWithOneTime) {
  std::vector<std::string> seen;
  FFeed.AddBatchHandler([&](const TUrlData* events, std::size_t count, qint64 now) {
    seen.push_back("list " + std::to_string(count) + " @" + std::to_string(now));
    // The statistics have not seen the batch yet: still nothing in flight.
    EXPECT_EQ(FFeed.Traffic().Live(now).InFlight.value_or(-1), 0);
    EXPECT_EQ(events[0].Id, 1);
  });
  FFeed.AddBatchHandler([&](const TUrlData*, std::size_t count, qint64) {
    seen.push_back("tiles " + std::to_string(count));
  });
  FFeed.HandleTick(true, 0, {});
  const TUrlData batch[] = {Event(1, false), Event(2, false)};
  FFeed.HandleUrlDataBatch(batch, 2);
  FFeed.HandleUrlDataBatch(batch, 0);  // nothing to hand on
  EXPECT_EQ(seen, (std::vector<std::string>{"list 2 @1000", "tiles 2"}));
  EXPECT_EQ(FFeed.Traffic().Live(FNow).InFlight.value_or(-1), 2);
}

// Tiles are counted only once asked for (the headless mode never asks), and from then on.
TEST_F(LiveFeed, TilesAreCountedFromWhenTheyAreAskedFor) {
  const auto tile = [](std::int32_t id, bool finished) {
    TUrlData d = Event(id, finished);
    d.Url = "http://t.example/osm/5/3/" + std::to_string(id) + ".png";
    return d;
  };
  const TUrlData before[] = {tile(1, false), tile(1, true)};
  FFeed.HandleUrlDataBatch(before, 2);
  TTileStats& tiles = FFeed.CountTiles();
  EXPECT_EQ(tiles.TileCount(), 0u);
  const TUrlData after[] = {tile(2, false), tile(2, true)};
  FFeed.HandleUrlDataBatch(after, 2);
  EXPECT_EQ(tiles.TileCount(), 1u);
  EXPECT_EQ(&FFeed.CountTiles(), &tiles);
}

// Readers of the statistics come after them: the batch and the tick are already counted.
TEST_F(LiveFeed, StatsReadersSeeTheBatchAndTheTickCounted) {
  std::vector<std::string> seen;
  FFeed.AddStatsReader([&](const TUrlData*, std::size_t count, qint64 now) {
    seen.push_back("batch " + std::to_string(count) + ", in flight " +
                   std::to_string(FFeed.Traffic().InFlight().value_or(-1)) + " @" +
                   std::to_string(now));
  });
  FFeed.AddBatchHandler([&](const TUrlData*, std::size_t, qint64) { seen.push_back("list"); });
  FFeed.AddTickHandler([&](qint64 now) {
    seen.push_back("tick, link " + std::string(FFeed.Traffic().LinkUp() ? "up" : "down") + " @" +
                   std::to_string(now));
  });
  FFeed.HandleTick(true, 0, {});
  const TUrlData batch[] = {Event(1, false), Event(2, false), Event(1, true)};
  FNow = 1500;
  FFeed.HandleUrlDataBatch(batch, 3);
  FNow = 2000;
  FFeed.HandleTick(false, 0, {});
  EXPECT_EQ(seen,
            (std::vector<std::string>{"tick, link up @1000", "list", "batch 3, in flight 1 @1500",
                                      "tick, link down @2000"}));
}

TEST_F(LiveFeed, TellsTheFirstConnectionAndHowLongEachOutageLasted) {
  std::vector<TLinkChange> changes;
  FFeed.AddLinkListener([&](const TLinkChange& c) { changes.push_back(c); });
  FFeed.HandleTick(false, 0, {});  // still down: nothing to tell
  EXPECT_TRUE(changes.empty());
  FNow = 3000;
  FFeed.HandleTick(true, 0, {});
  FFeed.HandleVersion(QStringLiteral("1.2"));
  FNow = 10000;
  FFeed.HandleTick(false, 0, {});
  EXPECT_TRUE(FFeed.ServerVersion().isEmpty());  // the next server may be another one
  FNow = 143000;
  FFeed.HandleTick(true, 0, {});
  FFeed.HandleTick(true, 0, {});

  ASSERT_EQ(changes.size(), 3u);
  EXPECT_TRUE(changes[0].Up);
  EXPECT_TRUE(changes[0].First);
  EXPECT_FALSE(changes[1].Up);
  EXPECT_TRUE(changes[2].Up);
  EXPECT_FALSE(changes[2].First);
  EXPECT_EQ(changes[2].DownForMs, 133000);
  EXPECT_EQ(FFeed.Link().Reconnects, 1u);
  EXPECT_EQ(FFeed.Link().SinceMs, 143000);
}

// A STAT is taken in once, by its number: two ticks reading the same snapshot, or a number that
// moved while the counters were read apart, must not count it twice.
TEST_F(LiveFeed, TakesEachStatSnapshotOnce) {
  FFeed.HandleTick(true, 0, {});
  TServerStat stat{};
  stat.CounterR = 1000;
  FNow = 2000;
  FFeed.HandleTick(true, 1, stat);  // the baseline
  stat.CounterR = 3000;
  FNow = 3000;
  FFeed.HandleTick(true, 2, stat);
  FNow = 4000;
  FFeed.HandleTick(true, 2, stat);  // the same snapshot again
  FNow = 4500;
  const std::optional<double> read = FFeed.Traffic().Live(FNow).LastSecond.Stat.R;
  ASSERT_TRUE(read.has_value());
  EXPECT_DOUBLE_EQ(*read, 2000.0);  // still the interval's rate, not a second of nothing
  EXPECT_EQ(FFeed.StatSeqSeen(), 2u);
}

}  // namespace
