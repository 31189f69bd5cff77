// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "server_events.h"
#include "traffic/traffic_stats.h"

namespace {

using TRate = std::optional<double>;

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

const THostRow* RowOf(const std::vector<THostRow>& rows, const std::string& host) {
  const auto it =
      std::find_if(rows.begin(), rows.end(), [&](const THostRow& r) { return r.Host == host; });
  return it == rows.end() ? nullptr : &*it;
}

void ExpectAllUnknown(const TRateFigures& f) {
  for (const TRate& rate :
       {f.Requests, f.NetOnly, f.CacheOnly, f.Both, f.Errors, f.NetBytes, f.CacheBytes,
        f.HitRatioRequests, f.HitRatioBytes, f.Stat.D, f.Stat.U, f.Stat.R, f.Stat.W})
    EXPECT_FALSE(rate.has_value()) << *rate;
}

struct TOutcomeCase {
  const char* Name;
  std::uint16_t Http;
  std::uint32_t Error;
  std::uint64_t Inet;
  std::uint64_t Cache;
  bool Failed;
  TRequestSource Source;
};

class RequestOutcome : public ::testing::TestWithParam<TOutcomeCase> {};

TEST_P(RequestOutcome, FailureAndSource) {
  const TOutcomeCase& c = GetParam();
  const TUrlData data = FinishEvent(1, c.Http, c.Inet, c.Cache, c.Error);
  EXPECT_EQ(IsFailedRequest(data), c.Failed);
  EXPECT_EQ(SourceOf(data), c.Source);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RequestOutcome,
    ::testing::Values(TOutcomeCase{"Ok", 200, 0, 10, 0, false, TRequestSource::Network},
                      TOutcomeCase{"Below400", 399, 0, 0, 10, false, TRequestSource::Cache},
                      TOutcomeCase{"At400", 400, 0, 10, 10, true, TRequestSource::Both},
                      TOutcomeCase{"NoAnswer", 0, 0, 0, 0, true, TRequestSource::None},
                      TOutcomeCase{"SocketErrorOver200", 200, 10054, 10, 0, true,
                                   TRequestSource::Network}),
    [](const auto& info) { return std::string(info.param.Name); });

// One busy second, then quiet ones: the last second, the 60 s average, and the window sliding.
TEST(TrafficStats, RatesAndHitRatiosOverTheLastSecondAndTheMinute) {
  TTrafficStats stats;
  stats.SetLinkUp(true, 0);
  for (std::int32_t id = 1; id <= 5; ++id)
    stats.HandleUrlData(StartEvent(id, "http://tile.example/" + std::to_string(id)), 10 * id);
  stats.HandleUrlData(FinishEvent(1, 200, 1000, 0), 200);   // network only
  stats.HandleUrlData(FinishEvent(2, 200, 0, 3000), 300);   // cache only
  stats.HandleUrlData(FinishEvent(3, 200, 500, 500), 400);  // both
  stats.HandleUrlData(FinishEvent(4, 404, 0, 0), 500);      // failed, no bytes
  // 5 is still running.

  TLiveFigures live = stats.Live(999);
  EXPECT_EQ(live.InFlight, 1);
  ExpectAllUnknown(live.LastSecond);  // the first second is not over
  ExpectAllUnknown(live.Average);

  live = stats.Live(1000);
  for (const TRateFigures* f : {&live.LastSecond, &live.Average}) {
    EXPECT_EQ(f->Requests, 4.0);
    EXPECT_EQ(f->NetOnly, 1.0);
    EXPECT_EQ(f->CacheOnly, 1.0);
    EXPECT_EQ(f->Both, 1.0);
    EXPECT_EQ(f->Errors, 1.0);
    EXPECT_EQ(f->NetBytes, 1500.0);
    EXPECT_EQ(f->CacheBytes, 3500.0);
    EXPECT_EQ(f->HitRatioRequests, 0.5);
    EXPECT_EQ(f->HitRatioBytes, 3500.0 / 5000.0);
  }

  live = stats.Live(2000);  // second 1 was quiet
  EXPECT_EQ(live.LastSecond.Requests, 0.0);
  EXPECT_EQ(live.LastSecond.NetBytes, 0.0);
  EXPECT_FALSE(live.LastSecond.HitRatioRequests);
  EXPECT_FALSE(live.LastSecond.HitRatioBytes);
  EXPECT_EQ(live.Average.Requests, 2.0);
  EXPECT_EQ(live.Average.NetBytes, 750.0);
  EXPECT_EQ(live.Average.HitRatioRequests, 0.5);
  EXPECT_EQ(live.Average.HitRatioBytes, 0.7);

  EXPECT_EQ(stats.Live(60000).Average.Requests, 4.0 / 60);  // seconds 0..59
  live = stats.Live(61000);                                 // seconds 1..60: the busy one left
  EXPECT_EQ(live.Average.Requests, 0.0);
  EXPECT_FALSE(live.Average.HitRatioBytes);
  EXPECT_EQ(live.InFlight, 1);
}

TEST(TrafficStats, ServerTotalsAsRates) {
  TTrafficStats stats;
  stats.SetLinkUp(true, 0);
  // D1 wraps past the top of 64 bits in the user's sum D1 + D2; the movement stays exact.
  stats.HandleServerStat(StatEvent(kMax64 - 100, kMax64, 10, 20, 5, 6), 500);
  EXPECT_FALSE(stats.Live(600).LastSecond.Stat.D);  // a baseline alone

  stats.HandleServerStat(StatEvent(kMax64 - 50, kMax64, 40, 20, 15, 6), 1500);
  TStatRates rates = stats.Live(1600).LastSecond.Stat;
  EXPECT_EQ(rates.D, 50.0);
  EXPECT_EQ(rates.U, 30.0);
  EXPECT_EQ(rates.R, 10.0);
  EXPECT_EQ(rates.W, 0.0);

  stats.HandleServerStat(StatEvent(kMax64 - 20, kMax64, 40, 20, 15, 6), 2000);  // +30 in 0.5 s
  EXPECT_EQ(stats.Live(2100).LastSecond.Stat.D, 60.0);
  // The same time again moves nothing and divides by nothing.
  stats.HandleServerStat(StatEvent(kMax64 - 10, kMax64, 40, 20, 15, 6), 2000);
  EXPECT_EQ(stats.Live(2100).LastSecond.Stat.D, 60.0);

  rates = stats.Live(3000).Average.Stat;  // intervals that ended in seconds 1 and 2
  EXPECT_EQ(rates.D, 80.0 / 1.5);
  EXPECT_EQ(rates.U, 30.0 / 1.5);
  EXPECT_FALSE(stats.Live(2000 + kStatFreshMs + 1).LastSecond.Stat.D);  // no snapshot for long
}

// A counter going down means the server started again: no rate across it, and the seconds since
// the snapshot before are gaps.
TEST(TrafficStats, ServerRestartIsAGapNotASpike) {
  TTrafficStats stats;
  stats.SetLinkUp(true, 0);
  const auto finish = [&](std::int32_t s) {
    stats.HandleUrlData(FinishEvent(s, 200, 100, 0), s * 1000 + 100);
  };
  finish(0);
  stats.HandleUrlData(StartEvent(100, "http://a.example/"), 150);
  stats.HandleServerStat(StatEvent(5'000'000'000'000, 7, 9, 9, 9, 9), 200);
  finish(1);
  stats.HandleServerStat(StatEvent(5'000'000'001'000, 7, 9, 9, 9, 9), 1200);
  finish(2);
  stats.HandleServerStat(StatEvent(10, 0, 0, 0, 0, 0), 2200);  // restarted

  TLiveFigures live = stats.Live(2300);
  ExpectAllUnknown(live.LastSecond);  // second 1 is a gap now, and no STAT interval spans it
  EXPECT_EQ(live.InFlight, 0);        // the old server's requests will never finish

  finish(3);
  stats.HandleServerStat(StatEvent(20, 0, 0, 0, 0, 0), 3200);
  EXPECT_EQ(stats.Live(3300).LastSecond.Stat.D, 10.0);
  finish(4);

  const std::vector<THistoryPoint> points = stats.History(THistoryView::Minutes15, 5000);
  ASSERT_EQ(points.size(), 5u);
  const bool gaps[] = {false, true, true, false, false};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(points[i].TimeMs, i * 1000);
    EXPECT_EQ(points[i].Gap, gaps[i]) << i;
    EXPECT_EQ(points[i].NetBytesPerSec, gaps[i] ? 0.0 : 100.0) << i;
  }
  live = stats.Live(5000);
  EXPECT_EQ(live.Average.Requests, 1.0);  // seconds 0, 3 and 4
  EXPECT_EQ(live.Average.Stat.D, 1010.0 / 2);
  // The 10 s span took the gap seconds back out too: 3 busy and 5 quiet valid seconds.
  EXPECT_EQ(stats.History(THistoryView::Hour, 10000).at(0).NetBytesPerSec, 300.0 / 8);
}

// The link drops from 5.5 s to 8.3 s: no figures meanwhile, the seconds it touched are gaps, and
// the first STAT after it only sets a baseline, however far the server's counters moved.
TEST(TrafficStats, LinkGapHasNoValueAndNoSpike) {
  TTrafficStats stats;
  stats.SetLinkUp(true, 0);
  std::int64_t d1 = 0;
  const auto second = [&](std::int32_t s) {
    stats.HandleUrlData(FinishEvent(s, 200, 1000, 0), s * 1000 + 100);
    stats.HandleServerStat(StatEvent(d1, 0, 0, 0, 0, 0), s * 1000 + 200);
    d1 += 100;
  };
  for (std::int32_t s = 0; s <= 5; ++s) second(s);
  stats.HandleUrlData(StartEvent(50, "http://a.example/"), 5300);
  stats.SetLinkUp(false, 5500);

  TLiveFigures live = stats.Live(7000);
  ExpectAllUnknown(live.LastSecond);
  ExpectAllUnknown(live.Average);
  EXPECT_FALSE(live.InFlight);
  d1 = 1'000'000'000;  // the server kept working while the link was down
  for (std::int32_t s = 6; s <= 7; ++s)
    second(s);  // nothing arrives while down; ignored if it does

  stats.SetLinkUp(true, 8300);
  EXPECT_EQ(stats.Live(8300).InFlight, 0);
  ExpectAllUnknown(stats.Live(9000).LastSecond);  // second 8 was up only in part
  second(9);
  EXPECT_FALSE(stats.Live(9300).LastSecond.Stat.D);
  EXPECT_EQ(stats.Live(10000).LastSecond.Requests, 1.0);
  second(10);
  EXPECT_EQ(stats.Live(10300).LastSecond.Stat.D, 100.0);
  second(11);

  const std::vector<THistoryPoint> points = stats.History(THistoryView::Minutes15, 12000);
  ASSERT_EQ(points.size(), 12u);
  for (int s = 0; s < 12; ++s) {
    const bool gap = s >= 5 && s <= 8;
    EXPECT_EQ(points[s].TimeMs, s * 1000);
    EXPECT_EQ(points[s].Gap, gap) << s;
    EXPECT_EQ(points[s].NetBytesPerSec, gap ? 0.0 : 1000.0) << s;
    EXPECT_EQ(points[s].ErrorsPerSec, 0.0);
  }
  live = stats.Live(12000);
  EXPECT_EQ(live.Average.Requests, 1.0);  // over the 8 valid seconds
  EXPECT_EQ(live.Average.NetBytes, 1000.0);
  EXPECT_EQ(live.Average.Stat.D, 100.0);  // 5 intervals before the gap, 2 after
}

// A second for each of 75 minutes and more, each moving as many network bytes as its number,
// with a link gap of 30 s near the end.
TEST(TrafficStats, HistoryRingsWrapAndMarkGaps) {
  constexpr std::int64_t kTotal = 3600 + 900 + 25;
  constexpr std::int64_t kDown = kTotal - 100, kUp = kTotal - 70;  // seconds kDown..kUp-1 gaps
  TTrafficStats stats;
  stats.SetLinkUp(true, 0);
  for (std::int64_t s = 0; s < kTotal; ++s) {
    if (s == kUp) stats.SetLinkUp(true, s * 1000);
    stats.HandleUrlData(FinishEvent(1, s % 7 == 0 ? 500 : 200, s, 0), s * 1000 + 10);
    if (s == kDown) stats.SetLinkUp(false, s * 1000 + 500);
  }
  const auto isGap = [&](std::int64_t s) { return s >= kDown && s < kUp; };

  const std::vector<THistoryPoint> seconds =
      stats.History(THistoryView::Minutes15, kTotal * 1000 + 999);
  ASSERT_EQ(seconds.size(), std::size_t{kHistorySeconds});
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    const std::int64_t s = kTotal - kHistorySeconds + static_cast<std::int64_t>(i);
    EXPECT_EQ(seconds[i].TimeMs, s * 1000);
    EXPECT_EQ(seconds[i].Gap, isGap(s)) << s;
    if (!isGap(s)) {
      EXPECT_EQ(seconds[i].NetBytesPerSec, static_cast<double>(s)) << s;
      EXPECT_EQ(seconds[i].ErrorsPerSec, s % 7 == 0 ? 1.0 : 0.0) << s;
    }
  }

  // Whole 10 s spans only; a span the gap covers in part averages its valid seconds.
  const std::vector<THistoryPoint> hour = stats.History(THistoryView::Hour, kTotal * 1000);
  ASSERT_EQ(hour.size(), std::size_t{kHourSpans});
  const std::int64_t firstSpan = kTotal / 10 - kHourSpans;
  for (std::size_t i = 0; i < hour.size(); ++i) {
    const std::int64_t span = firstSpan + static_cast<std::int64_t>(i);
    double sum = 0;
    int valid = 0;
    for (std::int64_t s = span * 10; s < span * 10 + 10; ++s) {
      if (isGap(s)) continue;
      sum += static_cast<double>(s);
      ++valid;
    }
    EXPECT_EQ(hour[i].TimeMs, span * 10'000);
    EXPECT_EQ(hour[i].Gap, valid == 0) << span;
    EXPECT_EQ(hour[i].NetBytesPerSec, valid == 0 ? 0.0 : sum / valid) << span;
  }
  EXPECT_EQ(std::count_if(hour.begin(), hour.end(), [](const auto& p) { return p.Gap; }), 2);

  // Two hours without a call: quiet seconds with the link up, gaps once it is down.
  const qint64 later = (kTotal + 7200) * 1000;
  for (const THistoryPoint& p : stats.History(THistoryView::Hour, later))
    ASSERT_TRUE(!p.Gap && p.NetBytesPerSec == 0.0) << p.TimeMs;
  stats.SetLinkUp(false, later);
  const qint64 muchLater = later + 7'200'000 + 5'000;
  const std::vector<THistoryPoint> down = stats.History(THistoryView::Hour, muchLater);
  ASSERT_EQ(down.size(), std::size_t{kHourSpans});
  EXPECT_EQ(down.back().TimeMs, muchLater / 10'000 * 10'000 - 10'000);  // the last whole span
  for (const THistoryPoint& p : down) ASSERT_TRUE(p.Gap) << p.TimeMs;
}

// The start's URL names the host; a finish without a seen start counts under its own URL, or in
// "(other)" when it has none.
TEST(TrafficStats, HostsCountFinishedRequests) {
  TTrafficStats stats;
  stats.SetLinkUp(true, 0);
  stats.HandleUrlData(StartEvent(1, "http://A.example/1.png"), 0);
  stats.HandleUrlData(StartEvent(2, "http://b.example/2.png"), 0);
  stats.HandleUrlData(FinishEvent(1, 200, 100, 300), 10);
  stats.HandleUrlData(FinishEvent(2, 500, 0, 0), 20);
  stats.HandleUrlData(FinishEvent(3, 200, 0, 50, 0, "https://b.example/3.png"), 30);
  stats.HandleUrlData(FinishEvent(4, 200, 10, 0), 40);
  stats.HandleUrlData(StartEvent(5, "http://c.example/"), 50);  // still running: no row yet

  std::vector<THostRow> rows = stats.HostRows();
  ASSERT_EQ(rows.size(), 3u);
  const THostRow* a = RowOf(rows, "a.example");
  const THostRow* b = RowOf(rows, "b.example");
  const THostRow* other = RowOf(rows, std::string(kOtherHostKey));
  ASSERT_TRUE(a && b && other);
  EXPECT_EQ(a->Counts, (THostCounts{1, 0, 100, 300}));
  EXPECT_EQ(a->HitRatioBytes(), 0.75);
  EXPECT_EQ(b->Counts, (THostCounts{2, 1, 0, 50}));
  EXPECT_TRUE(other->IsOther);
  EXPECT_EQ(other->Counts, (THostCounts{1, 0, 10, 0}));

  stats.ResetHosts();
  EXPECT_TRUE(stats.HostRows().empty());
  stats.HandleUrlData(FinishEvent(5, 200, 0, 0), 60);
  rows = stats.HostRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Host, "c.example");
  EXPECT_FALSE(rows[0].HitRatioBytes());
}

// The totals a monitoring system reads: every finished request over seconds and lost links, never
// reset; durations from the start seen to the finish, bucketed at the bounds; in flight.
TEST(TrafficStats, TotalsDurationsAndInFlightSinceStart) {
  TTrafficStats stats;
  EXPECT_EQ(stats.InFlight(), std::nullopt);  // the link starts down
  stats.SetLinkUp(true, 0);
  stats.HandleUrlData(StartEvent(1, "http://a.example/1"), 100);
  stats.HandleUrlData(StartEvent(2, "http://a.example/2"), 100);
  stats.HandleUrlData(StartEvent(3, "http://a.example/3"), 100);
  EXPECT_EQ(stats.InFlight(), 3);
  stats.HandleUrlData(FinishEvent(1, 200, 10, 0), 105);   // 5 ms: at the first bound
  stats.HandleUrlData(FinishEvent(2, 200, 0, 20), 2600);  // 2.5 s: at a bound, next second
  stats.HandleUrlData(FinishEvent(9, 404, 0, 0), 2700);   // no start seen: no duration
  stats.HandleUrlData(FinishEvent(3, 200, 5, 5), 70000);  // past the last bound
  stats.SetLinkUp(false, 70001);
  stats.HandleUrlData(FinishEvent(4, 200, 1, 0), 70002);  // while down: not counted
  EXPECT_EQ(stats.InFlight(), std::nullopt);
  stats.SetLinkUp(true, 71000);
  stats.HandleUrlData(StartEvent(5, "http://a.example/5"), 71000);
  stats.HandleUrlData(FinishEvent(5, 200, 0, 1), 71006);  // 6 ms

  const TTrafficCounts totals = stats.Totals();
  EXPECT_EQ(totals.Requests, 5u);
  EXPECT_EQ(totals.NetOnly, 1u);
  EXPECT_EQ(totals.CacheOnly, 2u);
  EXPECT_EQ(totals.Both, 1u);
  EXPECT_EQ(totals.Errors, 1u);
  EXPECT_EQ(totals.NetBytes, 15u);
  EXPECT_EQ(totals.CacheBytes, 26u);
  stats.AdvanceTo(900000);  // closing seconds moves nothing out of the totals
  EXPECT_EQ(stats.Totals(), totals);

  const TRequestDurations& d = stats.Durations();
  EXPECT_EQ(d.Count, 4u);
  EXPECT_EQ(d.SumMs, 5u + 2500u + 69900u + 6u);
  std::array<std::uint64_t, kDurationBuckets> expected{};
  expected[0] = 1;                     // <= 5 ms
  expected[1] = 1;                     // <= 10 ms
  expected[8] = 1;                     // <= 2.5 s
  expected[kDurationBuckets - 1] = 1;  // > 60 s
  EXPECT_EQ(d.Buckets, expected);
  EXPECT_EQ(stats.InFlight(), 0);
}

// The server's totals made monotonic, snapshot by snapshot: D and U sum their two channels.
TEST(TrafficStats, StatTotalsSumTheRisesOverRestartsAndLostLinks) {
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  const struct {
    const char* Name;
    std::vector<TServerStat> Snapshots;  // an empty snapshot: the link is lost and comes back
    TStatTotals Expected;
  } cases[] = {
      {"FirstSnapshotCountsWhole", {StatEvent(10, 5, 2, 1, 7, 3)}, {15, 3, 7, 3}},
      {"Rises", {StatEvent(10, 5, 2, 1, 7, 3), StatEvent(20, 5, 2, 4, 7, 9)}, {25, 6, 7, 9}},
      {"RestartAddsTheNewCountsWhole",
       {StatEvent(100, 0, 0, 0, 50, 0), StatEvent(4, 0, 0, 0, 60, 0), StatEvent(6, 0, 0, 0, 61, 0)},
       {106, 0, 111, 0}},
      {"LostLinkKeepsThePrevious",
       {StatEvent(100, 0, 0, 0, 0, 0), TServerStat{}, StatEvent(130, 0, 0, 0, 0, 0)},
       {130, 0, 0, 0}},
      {"NegativeCountsAsZero",
       {StatEvent(-5, 10, 0, 0, 0, -1), StatEvent(3, 10, 0, 0, 0, 0)},
       {13, 0, 0, 0}},
      {"StopsAtTheTop",
       {StatEvent(kMax64, kMax64, 0, 0, 0, 0), StatEvent(1, 0, 0, 0, 0, 0),
        StatEvent(kMax64, kMax64, 0, 0, 0, 0)},
       {kTop, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTrafficStats stats;
    qint64 now = 0;
    stats.SetLinkUp(true, now);
    for (const TServerStat& snapshot : c.Snapshots) {
      now += 1000;
      if (snapshot == TServerStat{}) {
        stats.SetLinkUp(false, now);
        stats.SetLinkUp(true, now + 500);
        continue;
      }
      stats.HandleServerStat(snapshot, now);
    }
    EXPECT_EQ(stats.StatTotals(), c.Expected);
  }
}

}  // namespace

// The chart's requests by source: per second in the 1 s view, averaged over the valid seconds
// of a span in the hour view; a failed request counts by its source and as an error.
TEST(TrafficStats, HistoryHasRequestsBySource) {
  TTrafficStats stats;
  stats.SetLinkUp(true, 0);
  stats.HandleUrlData(FinishEvent(1, 200, 10, 0), 100);
  stats.HandleUrlData(FinishEvent(2, 200, 10, 0), 200);
  stats.HandleUrlData(FinishEvent(3, 200, 0, 10), 300);
  stats.HandleUrlData(FinishEvent(4, 500, 10, 10), 400);
  stats.HandleUrlData(FinishEvent(5, 200, 0, 0), 500);  // neither: no source of the three
  stats.HandleUrlData(FinishEvent(6, 200, 0, 10), 1100);
  const std::vector<THistoryPoint> points = stats.History(THistoryView::Minutes15, 2000);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].NetOnlyPerSec, 2.0);
  EXPECT_EQ(points[0].CacheOnlyPerSec, 1.0);
  EXPECT_EQ(points[0].BothPerSec, 1.0);
  EXPECT_EQ(points[0].ErrorsPerSec, 1.0);
  EXPECT_EQ(points[1].NetOnlyPerSec, 0.0);
  EXPECT_EQ(points[1].CacheOnlyPerSec, 1.0);
  const THistoryPoint span = stats.History(THistoryView::Hour, 10000).at(0);
  EXPECT_EQ(span.NetOnlyPerSec, 2.0 / 10);
  EXPECT_EQ(span.CacheOnlyPerSec, 2.0 / 10);
  EXPECT_EQ(span.BothPerSec, 1.0 / 10);
}
