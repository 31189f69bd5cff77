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
