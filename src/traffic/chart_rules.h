// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the Traffic chart scales its axes and which colours it draws in.
//
// Requests/s (stacked by source) use a linear axis that scales to the visible values robustly: a
// peak far above the rest (more than kSpikeFactor times the 95th percentile of the visible
// non-zero values) is clipped at the top of the axis and marked there, so one burst does not
// flatten the other 899 seconds. Bytes/s use a logarithmic axis of whole decades, whose bottom
// follows the 5th percentile, so a single large download and a trickle from the cache both show.
#include <cstdint>
#include <vector>

// A peak more than this many times the 95th percentile is a spike and is clipped.
inline constexpr double kSpikeFactor = 3.0;
// Room above the highest shown value.
inline constexpr double kAxisHeadroom = 1.1;

struct TLinearScale {
  double Top = 1;      // a whole number of Steps
  double Step = 0.25;  // NiceAxisStep: the grid lines
  bool Clipped = false;
};
// values: the heights drawn (for stacked areas, the top of the stack). Negative, NaN and
// infinite values are left out. The top is at least minTop.
TLinearScale RobustLinearScale(const std::vector<double>& values, double minTop = 1);

struct TLogScale {
  double Bottom = 1;  // powers of ten, Top at least ten times Bottom
  double Top = 10;
};
// values of at least 0; zeros and values under the bottom are drawn at the bottom. The bottom
// is at least minBottom.
TLogScale LogScale(const std::vector<double>& values, double minBottom = 1);

// Colours as 0xAARRGGBB. The series keep the monitor list's hues: network blue, cache green,
// both purple, errors red.
struct TChartColors {
  std::uint32_t Background;
  std::uint32_t Text;  // labels, titles, legend
  std::uint32_t Grid;
  std::uint32_t Net;
  std::uint32_t Cache;
  std::uint32_t Both;
  std::uint32_t Errors;
  std::uint32_t Clipped;    // the marks of clipped peaks
  std::uint32_t AreaAlpha;  // fill opacity of a stacked area, 0..255
};
TChartColors ChartColors(bool dark);
