// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the Traffic chart draws the history with its gaps: each run of consecutive valid points is a
// line of its own, so no line ever crosses a gap. The lines are capped, so a link that keeps
// dropping cannot make thousands of series; the points of the runs left over are drawn as dots.
#include <vector>

#include "traffic_stats.h"

struct TChartRun {
  int First = 0;  // index into the points
  int Count = 0;
};

struct TChartRuns {
  std::vector<TChartRun> Lines;  // oldest first, each at least two points
  std::vector<int> Dots;         // indexes of points without a line, oldest first
};

// At most maxLines lines: the longest runs keep theirs (the newer of equal ones). A run of one
// point is always a dot: a line of one point draws nothing.
TChartRuns PlanChartRuns(const std::vector<THistoryPoint>& points, int maxLines);

// The least step of 1, 2, 2.5 or 5 times a power of ten that is at least value (positive): the
// steps of a second axis whose ticks sit on the grid lines of the first.
double NiceAxisStep(double value);
