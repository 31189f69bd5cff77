// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart_rules.h"

#include <algorithm>
#include <cmath>

#include "chart_runs.h"

namespace {

// Picks the axis ranges from the values drawn, and the chart's colours. Both scales pass their
// values through Positive, which drops zeros, negatives, NaN and infinities and sorts the rest;
// Percentile and the peak, read from the last element, rely on that order.
std::vector<double> Positive(const std::vector<double>& values) {
  std::vector<double> kept;
  kept.reserve(values.size());
  for (const double v : values)
    if (v > 0 && std::isfinite(v)) kept.push_back(v);
  std::sort(kept.begin(), kept.end());
  return kept;
}

// Nearest rank: the smallest value with at least fraction of the values at or below it.
double Percentile(const std::vector<double>& sorted, double fraction) {
  // sorted must not be empty. With ten values, 0.95 gives rank 10 and 0.05 gives rank 1.
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

TLinearScale RobustLinearScale(const std::vector<double>& values, double minTop) {
  const std::vector<double> sorted = Positive(values);
  double top = 0;
  bool clipped = false;
  if (!sorted.empty()) {
    const double peak = sorted.back();
    // Never the peak itself: with few values the 95th percentile would be the spike.
    const double usual =
        sorted.size() < 2 ? peak : std::min(Percentile(sorted, 0.95), sorted[sorted.size() - 2]);
    // For 10, 12 and 100 the usual value is 12; 100 is above 36, so the top becomes 13.2, and with
    // steps of 5 the axis ends at 15.
    clipped = peak > kSpikeFactor * usual;
    top = (clipped ? usual : peak) * kAxisHeadroom;
  }
  top = std::max(top, minTop > 0 && std::isfinite(minTop) ? minTop : 1.0);
  // Three to five round steps; the top on the last one.
  TLinearScale scale;
  scale.Step = NiceAxisStep(top / 5);
  scale.Top = std::ceil(top / scale.Step - 1e-9) * scale.Step;
  // minTop or the rounding may have lifted the top over the peak, and then nothing is cut off.
  scale.Clipped = clipped && sorted.back() > scale.Top;
  return scale;
}

TLogScale LogScale(const std::vector<double>& values, double minBottom) {
  const std::vector<double> sorted = Positive(values);
  const double floor = minBottom > 0 && std::isfinite(minBottom) ? minBottom : 1.0;
  const auto decadeBelow = [](double v) { return std::pow(10.0, std::floor(std::log10(v))); };
  const auto decadeAbove = [](double v) { return std::pow(10.0, std::ceil(std::log10(v))); };
  TLogScale scale;
  scale.Bottom = decadeBelow(floor);
  if (!sorted.empty()) {
    scale.Bottom = std::max(scale.Bottom, decadeBelow(Percentile(sorted, 0.05)));
    // The small factor lifts a peak right on a power of ten into the next decade: 1000 gives a top
    // of 10000.
    scale.Top = decadeAbove(sorted.back() * (1 + 1e-9));
  }
  scale.Top = std::max(scale.Top, scale.Bottom * 10);
  return scale;
}

TChartColors ChartColors(bool dark) {
  if (dark)
    return {0xff1e1e1e, 0xffe6e6e6, 0xff3c3c3c, 0xff5aa9e6, 0xff5cc85c,
            0xffc08ad8, 0xffff6b6b, 0xffffb347, 0xb0};
  return {0xffffffff, 0xff202020, 0xffd8d8d8, 0xff1f77b4, 0xff2ca02c,
          0xff9467bd, 0xffd62728, 0xffe07000, 0xb0};
}
