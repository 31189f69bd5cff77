// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart_runs.h"

#include <algorithm>
#include <cmath>

// Splits the history at its gaps and decides which runs become lines and which become dots.
// PlanChartRuns collects the runs, picks the longest within the limit, then walks all runs again
// to turn the points of the others into dots. NiceAxisStep rounds a value up to a round step.
TChartRuns PlanChartRuns(const std::vector<THistoryPoint>& points, int maxLines) {
  std::vector<TChartRun> runs;
  const int count = static_cast<int>(points.size());
  for (int i = 0; i < count;) {
    if (points[i].Gap) {
      ++i;
      continue;
    }
    int end = i + 1;
    while (end < count && !points[end].Gap) ++end;
    runs.push_back({i, end - i});
    i = end;
  }

  std::vector<TChartRun> lines;
  for (const TChartRun& run : runs)
    if (run.Count >= 2) lines.push_back(run);
  if (static_cast<int>(lines.size()) > std::max(0, maxLines)) {
    std::stable_sort(lines.begin(), lines.end(), [](const TChartRun& a, const TChartRun& b) {
      return a.Count != b.Count ? a.Count > b.Count : a.First > b.First;
    });
    lines.resize(std::max(0, maxLines));
    // Back in time order, because the loop below compares each run only with the next line still
    // waiting.
    std::sort(lines.begin(), lines.end(),
              [](const TChartRun& a, const TChartRun& b) { return a.First < b.First; });
  }

  TChartRuns plan;
  auto line = lines.begin();
  for (const TChartRun& run : runs) {
    if (line != lines.end() && line->First == run.First) {
      ++line;
      continue;
    }
    for (int i = run.First; i < run.First + run.Count; ++i) plan.Dots.push_back(i);
  }
  plan.Lines = std::move(lines);
  return plan;
}

double NiceAxisStep(double value) {
  // Written as a negation so that NaN is caught too.
  if (!(value > 0) || !std::isfinite(value)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
    // A hair of tolerance: 0.3 / 0.1 is 2.9999999999999996.
    if (factor * power >= value * (1 - 1e-9)) return factor * power;
  return 10 * power;
}
