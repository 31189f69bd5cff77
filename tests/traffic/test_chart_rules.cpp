// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <limits>
#include <vector>

#include "theme/theme_rules.h"
#include "traffic/chart_rules.h"
#include "traffic/chart_runs.h"

namespace {

std::vector<double> Steady(std::size_t count, double value) {
  return std::vector<double>(count, value);
}

std::vector<double> With(std::vector<double> values, std::size_t at, double value) {
  values[at] = value;
  return values;
}

struct TLinearCase {
  const char* Name;
  std::vector<double> Values;
  double MinTop;  // the axis reaches at least...
  double MaxTop;  // ...and at most
  bool Clipped;
};

// The axis shows the usual values with room, and clips only a lone peak far above them.
TEST(ChartScale, LinearScalesToWhatIsShownAndClipsALoneSpike) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<double> ramp;
  for (int i = 1; i <= 100; ++i) ramp.push_back(i);
  std::vector<double> idleThenBusy = Steady(880, 0);
  for (int i = 0; i < 20; ++i) idleThenBusy.push_back(40 + i % 3);
  const TLinearCase cases[] = {
      {"Nothing", {}, 1, 1, false},
      {"AllZero", Steady(900, 0), 1, 1, false},
      {"Flat", Steady(900, 5), 5.5, 7.5, false},
      {"SmallRates", Steady(900, 0.2), 1, 1, false},  // never under one request/s
      {"Ramp", ramp, 110, 125, false},
      {"OneSpikeAmongSteady", With(Steady(900, 2), 450, 5000), 2.2, 3, true},
      {"SpikeWithIdleAround", With(With(Steady(900, 0), 3, 2), 500, 900), 2.2, 3, true},
      {"MostlyIdleThenBusy", idleThenBusy, 46, 60, false},
      {"PeakWithinThreeTimes", With(Steady(900, 10), 7, 29), 31.9, 40, false},
      {"PeakJustPastThreeTimes", With(Steady(900, 10), 7, 31), 11, 15, true},
      {"TwoPoints", {1, 100}, 1.1, 1.5, true},
      {"OnePoint", {37}, 40.7, 50, false},
      {"GarbageLeftOut", {kNaN, -5, kInf, 4, 4, 4}, 4.4, 5, false},
  };
  for (const TLinearCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TLinearScale scale = RobustLinearScale(c.Values);
    EXPECT_GE(scale.Top, c.MinTop);
    EXPECT_LE(scale.Top, c.MaxTop);
    EXPECT_EQ(scale.Clipped, c.Clipped);
    // Whole round steps up to the top, three to five of them.
    EXPECT_DOUBLE_EQ(NiceAxisStep(scale.Step), scale.Step);
    const double steps = scale.Top / scale.Step;
    EXPECT_NEAR(steps, std::round(steps), 1e-9);
    EXPECT_GE(std::round(steps), 3);
    EXPECT_LE(std::round(steps), 5);
  }
}

struct TLogCase {
  const char* Name;
  std::vector<double> Values;
  double Bottom;
  double Top;
};

// Whole decades from the usual trickle to above the biggest download.
TEST(ChartScale, LogSpansTheDecadesShown) {
  std::vector<double> trickleAndDownload = Steady(900, 300);
  trickleAndDownload[10] = 3.5e9;  // one multi-gigabyte second
  std::vector<double> withTinyOutliers = Steady(100, 5e4);
  withTinyOutliers[0] = 2;  // fewer than 5 %: the bottom ignores them
  withTinyOutliers[1] = 3;
  const TLogCase cases[] = {
      {"Nothing", {}, 1, 10},
      {"Zeros", Steady(10, 0), 1, 10},
      {"TrickleAndDownload", trickleAndDownload, 100, 1e10},
      {"ExactDecade", {1000, 1000}, 1000, 10000},
      {"TinyOutliers", withTinyOutliers, 1e4, 1e5},
      {"UnderOneByte", {0.2, 0.5}, 1, 10},
  };
  for (const TLogCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TLogScale scale = LogScale(c.Values);
    EXPECT_DOUBLE_EQ(scale.Bottom, c.Bottom);
    EXPECT_DOUBLE_EQ(scale.Top, c.Top);
  }
}

// Labels are readable on the chart in both themes, the series stand out of the background
// (3:1, as for graphics) and keep their hues apart.
TEST(ChartColours, ReadableInBothThemes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const TChartColors c = ChartColors(dark);
    const QColor back = QColor::fromRgba(c.Background);
    EXPECT_EQ(IsDarkColor(back), dark);
    EXPECT_GE(ContrastRatio(QColor::fromRgba(c.Text), back), 4.5);
    for (const std::uint32_t series : {c.Net, c.Cache, c.Both, c.Errors, c.Clipped})
      EXPECT_GE(ContrastRatio(QColor::fromRgba(series), back), 3.0) << std::hex << series;
    EXPECT_NEAR(QColor::fromRgba(c.Net).hsvHue(), 210, 25);
    EXPECT_NEAR(QColor::fromRgba(c.Cache).hsvHue(), 120, 25);
    EXPECT_NEAR(QColor::fromRgba(c.Both).hsvHue(), 280, 25);
    EXPECT_TRUE(QColor::fromRgba(c.Errors).hsvHue() < 15 ||
                QColor::fromRgba(c.Errors).hsvHue() > 345);
  }
}

}  // namespace
