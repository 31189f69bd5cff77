// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic_stats.h"

#include <algorithm>

namespace {

// A jump of the clock further than this closes only this many seconds one by one: they cover
// both rings whole, and older seconds would fall out of them at once.
constexpr std::int64_t kMaxCatchUpSeconds =
    std::max<std::int64_t>(kHistorySeconds, std::int64_t{kHourSpans + 1} * kHourSpanSeconds);

std::optional<double> Ratio(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return std::nullopt;
  return static_cast<double>(part) / static_cast<double>(whole);
}

THostCounts HostCountsOf(const TUrlData& data) {
  return {1, IsFailedRequest(data) ? 1u : 0u, data.InetBytes, data.CacheBytes};
}

}  // namespace

TTrafficStats::TTrafficStats() = default;

bool TTrafficStats::LinkUp() const { return FLinkUp; }

void TTrafficStats::AdvanceTo(qint64 nowMs) {
  if (!FStarted) {
    FStarted = true;
    FLastMs = nowMs;
    FSecond = FloorDiv(nowMs, 1000);
    FSecondValid = false;  // its start was not seen
    return;
  }
  FLastMs = std::max(FLastMs, nowMs);
  const std::int64_t now = FloorDiv(FLastMs, 1000);
  if (now <= FSecond) return;
  CloseSecond(FSecond, FSecondCounts, FSecondStat, FSecondValid);
  FTotals += FSecondCounts;
  // Nothing was called in the seconds between, so the link stayed as it is through them.
  for (std::int64_t s = std::max(FSecond + 1, now - kMaxCatchUpSeconds); s < now; ++s)
    CloseSecond(s, {}, {}, FLinkUp);
  FSecond = now;
  FSecondValid = FLinkUp;
  FSecondCounts = {};
  FSecondStat = {};
}

void TTrafficStats::CloseSecond(std::int64_t second, const TTrafficCounts& counts,
                                const TStatDelta& stat, bool valid) {
  FSeconds.AddSecond(second, counts, stat, valid);
  FHour.AddSecond(second, counts, stat, valid);
}

void TTrafficStats::SetLinkUp(bool up, qint64 nowMs) {
  AdvanceTo(nowMs);
  if (up == FLinkUp) return;
  FLinkUp = up;
  // Up exactly at a second's start: nothing of that second was missed.
  FSecondValid = up && FLastMs == FSecond * 1000;
  if (!up) {
    FOpen.Clear();
    FStat.DropBaseline();
  }
}

void TTrafficStats::HandleUrlData(const TUrlData& data, qint64 nowMs) {
  AdvanceTo(nowMs);
  if (!FLinkUp) return;
  if (!data.Finished) {
    FOpen.Start(data.Id, FHosts.Resolve(data.Url), FLastMs);
    return;
  }
  FSecondCounts.AddFinished(data);
  // The start's URL names the host; a finish whose start was not seen may carry its own.
  if (const std::optional<TOpenStart> start = FOpen.Finish(data.Id)) {
    FHosts.AddFinished(start->Host, HostCountsOf(data));
    FDurations.Add(FLastMs - start->StartMs);
  } else {
    FHosts.AddFinished(std::string_view(data.Url), HostCountsOf(data));
  }
}

void TTrafficStats::HandleServerStat(const TServerStat& stat, qint64 nowMs) {
  AdvanceTo(nowMs);
  if (!FLinkUp) return;
  FStatSums.Add(stat);
  const TStatStep step = FStat.Add(stat, nowMs);
  switch (step.Kind) {
    case TStatStepKind::Interval: FSecondStat += step.Delta; break;
    case TStatStepKind::Restart:
      InvalidateSince(FloorDiv(step.PreviousMs, 1000));
      FOpen.Clear();
      break;
    case TStatStepKind::Baseline:
    case TStatStepKind::Ignored: break;
  }
}

void TTrafficStats::InvalidateSince(std::int64_t second) {
  // Only the seconds the 1 s ring still holds can be taken back out of both rings.
  for (std::int64_t s = std::max(second, FSecond - kHistorySeconds); s < FSecond; ++s) {
    const THistorySpan* span = FSeconds.Find(s);
    if (span == nullptr || span->ValidSeconds == 0) continue;
    const TTrafficCounts counts = span->Counts;
    FSeconds.RemoveValidSecond(s, counts);
    FHour.RemoveValidSecond(s, counts);
  }
  FSecondValid = false;
}

TRateFigures TTrafficStats::FiguresOf(const THistorySpan& sum) const {
  TRateFigures figures;
  figures.Stat = StatRatesOf(sum.Stat);
  if (sum.ValidSeconds == 0) return figures;
  const double seconds = sum.ValidSeconds;
  const TTrafficCounts& c = sum.Counts;
  figures.Requests = static_cast<double>(c.Requests) / seconds;
  figures.NetOnly = static_cast<double>(c.NetOnly) / seconds;
  figures.CacheOnly = static_cast<double>(c.CacheOnly) / seconds;
  figures.Both = static_cast<double>(c.Both) / seconds;
  figures.Errors = static_cast<double>(c.Errors) / seconds;
  figures.NetBytes = static_cast<double>(c.NetBytes) / seconds;
  figures.CacheBytes = static_cast<double>(c.CacheBytes) / seconds;
  figures.HitRatioRequests = Ratio(c.CacheOnly + c.Both, c.Requests);
  // In floating point: the two byte sums together can pass 64 bits.
  const double bytes = static_cast<double>(c.NetBytes) + static_cast<double>(c.CacheBytes);
  if (bytes > 0) figures.HitRatioBytes = static_cast<double>(c.CacheBytes) / bytes;
  return figures;
}

TLiveFigures TTrafficStats::Live(qint64 nowMs) {
  AdvanceTo(nowMs);
  TLiveFigures live;
  if (!FLinkUp) return live;
  live.LastSecond = FiguresOf(FSeconds.Sum(FSecond - 1, FSecond));
  live.LastSecond.Stat = FStat.LatestRates(FLastMs);
  live.Average = FiguresOf(FSeconds.Sum(FSecond - kAverageSeconds, FSecond));
  live.InFlight = FOpen.Count();
  return live;
}

std::vector<THistoryPoint> TTrafficStats::History(THistoryView view, qint64 nowMs) {
  AdvanceTo(nowMs);
  const bool hour = view == THistoryView::Hour;
  const THistoryRing& ring = hour ? FHour : FSeconds;
  // The span the current second belongs to is not whole yet.
  const std::int64_t end = ring.SpanOf(FSecond);
  const std::vector<THistorySpan> spans =
      ring.Spans(end - (hour ? kHourSpans : kHistorySeconds), end);
  std::vector<THistoryPoint> points;
  points.reserve(spans.size());
  const qint64 spanMs = qint64{ring.SpanSeconds()} * 1000;
  for (const THistorySpan& span : spans) {
    THistoryPoint point;
    point.TimeMs = span.Index * spanMs;
    point.Gap = span.ValidSeconds == 0;
    if (!point.Gap) {
      const double seconds = span.ValidSeconds;
      point.NetBytesPerSec = static_cast<double>(span.Counts.NetBytes) / seconds;
      point.CacheBytesPerSec = static_cast<double>(span.Counts.CacheBytes) / seconds;
      point.ErrorsPerSec = static_cast<double>(span.Counts.Errors) / seconds;
      point.NetOnlyPerSec = static_cast<double>(span.Counts.NetOnly) / seconds;
      point.CacheOnlyPerSec = static_cast<double>(span.Counts.CacheOnly) / seconds;
      point.BothPerSec = static_cast<double>(span.Counts.Both) / seconds;
    }
    points.push_back(point);
  }
  return points;
}

TTrafficCounts TTrafficStats::Totals() const {
  TTrafficCounts totals = FTotals;
  totals += FSecondCounts;
  return totals;
}

std::optional<int> TTrafficStats::InFlight() const {
  if (!FLinkUp) return std::nullopt;
  return FOpen.Count();
}

std::vector<THostRow> TTrafficStats::HostRows() const { return FHosts.Rows(); }

void TTrafficStats::ResetHosts() { FHosts.Reset(); }
