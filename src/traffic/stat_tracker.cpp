// SPDX-License-Identifier: GPL-3.0-or-later
#include "stat_tracker.h"

#include <algorithm>
#include <cstdint>

namespace {

// Compares each STAT snapshot with the one before it, in two independent ways. When a counter has
// fallen, TStatSums adds the new snapshot whole and its totals go on, while TStatTracker reports a
// restart and begins again from a new baseline. Both test AnyCounterDown before they call Rise,
// which needs counters that did not fall. StatRatesOf turns a movement and its length into rates.
bool AnyCounterDown(const TServerStat& before, const TServerStat& after) {
  return after.CounterD1 < before.CounterD1 || after.CounterD2 < before.CounterD2 ||
         after.CounterU1 < before.CounterU1 || after.CounterU2 < before.CounterU2 ||
         after.CounterR < before.CounterR || after.CounterW < before.CounterW;
}

// after >= before, so the difference fits 64 unsigned bits exactly.
std::uint64_t Rise(std::int64_t before, std::int64_t after) {
  // Subtracting as unsigned avoids signed overflow when the two values lie far apart on either
  // side of zero.
  return static_cast<std::uint64_t>(after) - static_cast<std::uint64_t>(before);
}

std::optional<double> PerSecond(std::uint64_t amount, std::int64_t ms) {
  // Without elapsed time there is no rate. Otherwise 500 in 2000 ms gives 250 per second.
  if (ms <= 0) return std::nullopt;
  return static_cast<double>(amount) * 1000.0 / static_cast<double>(ms);
}

}  // namespace

void TStatSums::Add(const TServerStat& received) {
  // A negative count means nothing moved; sums stop at the top rather than wrap, whatever
  // the server sends.
  const auto clamp = [](std::int64_t value) { return std::max<std::int64_t>(value, 0); };
  const TServerStat stat{clamp(received.CounterD1), clamp(received.CounterD2),
                         clamp(received.CounterU1), clamp(received.CounterU2),
                         clamp(received.CounterR),  clamp(received.CounterW)};
  // One fallen counter makes all of them count from zero. With D1 100 and W 50 before, a snapshot
  // of D1 120 and W 10 adds 120 and 10, not 20 and 10.
  const TServerStat from = AnyCounterDown(FPrevious, stat) ? TServerStat{} : FPrevious;
  const auto add = [](std::uint64_t& total, std::uint64_t rise) {
    // Compared with the room left, since the sum itself could already have wrapped.
    total = rise > UINT64_MAX - total ? UINT64_MAX : total + rise;
  };
  add(FTotals.D, Rise(from.CounterD1, stat.CounterD1));
  add(FTotals.D, Rise(from.CounterD2, stat.CounterD2));
  add(FTotals.U, Rise(from.CounterU1, stat.CounterU1));
  add(FTotals.U, Rise(from.CounterU2, stat.CounterU2));
  add(FTotals.R, Rise(from.CounterR, stat.CounterR));
  add(FTotals.W, Rise(from.CounterW, stat.CounterW));
  // The clamped snapshot is kept, so a later rise is never measured from a negative count.
  FPrevious = stat;
}

TStatRates StatRatesOf(const TStatDelta& delta) {
  return {PerSecond(delta.D, delta.Ms), PerSecond(delta.U, delta.Ms), PerSecond(delta.R, delta.Ms),
          PerSecond(delta.W, delta.Ms)};
}

TStatStep TStatTracker::Add(const TServerStat& stat, qint64 nowMs) {
  TStatStep step;
  // Time of the snapshot before this one, even after DropBaseline, which leaves FBaselineMs alone;
  // 0 before the first.
  step.PreviousMs = FBaselineMs;
  // Tested before the clock, so a restart is noticed even when no time has passed. Resetting
  // FLatest makes the rates unknown until the next full interval.
  if (!FHaveBaseline || AnyCounterDown(FBaseline, stat)) {
    step.Kind = FHaveBaseline ? TStatStepKind::Restart : TStatStepKind::Baseline;
    FHaveBaseline = true;
    FBaseline = stat;
    FBaselineMs = nowMs;
    FLatest.reset();
    return step;
  }
  if (nowMs <= FBaselineMs) {
    step.Kind = TStatStepKind::Ignored;
    // The baseline stays as it was, both counters and time, so nothing is lost from the next
    // interval.
    return step;
  }
  // The user's D and U are sums of two channels; their movement is the sum of both movements,
  // wrapping like the server's own unsigned math.
  step.Kind = TStatStepKind::Interval;
  step.Delta.D =
      Rise(FBaseline.CounterD1, stat.CounterD1) + Rise(FBaseline.CounterD2, stat.CounterD2);
  step.Delta.U =
      Rise(FBaseline.CounterU1, stat.CounterU1) + Rise(FBaseline.CounterU2, stat.CounterU2);
  step.Delta.R = Rise(FBaseline.CounterR, stat.CounterR);
  step.Delta.W = Rise(FBaseline.CounterW, stat.CounterW);
  step.Delta.Ms = nowMs - FBaselineMs;
  FBaseline = stat;
  FBaselineMs = nowMs;
  FLatest = step.Delta;
  return step;
}

void TStatTracker::DropBaseline() {
  FHaveBaseline = false;
  FLatest.reset();
}

TStatRates TStatTracker::LatestRates(qint64 nowMs) const {
  // FBaselineMs is the end of the latest interval here. An age of exactly 3000 ms still counts as
  // fresh.
  if (!FLatest || nowMs - FBaselineMs > kStatFreshMs) return {};
  return StatRatesOf(*FLatest);
}
