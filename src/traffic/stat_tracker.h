// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server's STAT totals turned into movements between consecutive snapshots, never across a
// lost link or a server restart.
#include <QtGlobal>

#include <optional>

#include "server_link/wire/wire_records.h"
#include "traffic_counts.h"

// The latest interval's rates are shown this long after its snapshot; the window polls STAT every
// second, so a few missed answers make the figure unknown rather than stale.
inline constexpr qint64 kStatFreshMs = 3000;

// Per second, each none when unknown.
struct TStatRates {
  std::optional<double> D;
  std::optional<double> U;
  std::optional<double> R;
  std::optional<double> W;
};

TStatRates StatRatesOf(const TStatDelta& delta);

enum class TStatStepKind {
  Baseline,  // the first snapshot after start or a lost link: nothing to compare it with
  Interval,  // Delta holds the movement since the previous snapshot
  Restart,   // a counter went down: the server started again somewhere after PreviousMs
  Ignored,   // no time passed since the previous snapshot; the next interval takes its movement
};

struct TStatStep {
  TStatStepKind Kind = TStatStepKind::Baseline;
  TStatDelta Delta;
  qint64 PreviousMs = 0;
};

// The four totals the user sees, summed over the server's restarts.
struct TStatTotals {
  std::uint64_t D = 0;
  std::uint64_t U = 0;
  std::uint64_t R = 0;
  std::uint64_t W = 0;
  friend bool operator==(const TStatTotals&, const TStatTotals&) = default;
};

// The server's totals made monotonic: a rise between two snapshots adds the rise; a snapshot with
// a counter below the previous one (the server started again) adds its counts whole, since they
// began at zero. The first snapshot counts whole too, so until a restart the sums are the server's
// own totals. A lost link keeps the previous snapshot: what moved meanwhile still counts.
class TStatSums {
 public:
  void Add(const TServerStat& stat);
  const TStatTotals& Totals() const { return FTotals; }

 private:
  TServerStat FPrevious;  // zeros before the first snapshot
  TStatTotals FTotals;
};

class TStatTracker {
 public:
  TStatStep Add(const TServerStat& stat, qint64 nowMs);
  // After a lost link the next snapshot only sets a baseline.
  void DropBaseline();
  // The latest interval's rates; unknown when there is none since the last baseline or it ended
  // more than kStatFreshMs ago.
  TStatRates LatestRates(qint64 nowMs) const;

 private:
  bool FHaveBaseline = false;
  TServerStat FBaseline;
  qint64 FBaselineMs = 0;
  std::optional<TStatDelta> FLatest;
};
