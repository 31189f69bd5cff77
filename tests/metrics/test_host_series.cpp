// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "metrics/host_series.h"

namespace {

THostRow Row(const std::string& host, std::uint64_t requests) {
  THostRow row;
  row.Host = host;
  row.Counts.Requests = requests;
  return row;
}

THostRow OtherRow(std::uint64_t requests) {
  THostRow row = Row(std::string(kOtherHostKey), requests);
  row.IsOther = true;
  return row;
}

std::map<std::string, std::uint64_t> ValuesOf(const THostSeries& series) {
  std::map<std::string, std::uint64_t> values;
  for (const auto& s : series.Hosts()) values[s.Host] = s.Value;
  values["(other)"] = series.Other();
  return values;
}

// A table that is reset, that folds a host away, and whose busiest hosts change places: every
// series only rises, the series add up to all finished requests, and no more than the limit
// have a host of their own.
TEST(HostSeries, SeriesOnlyRiseAndAddUpWhateverTheTableDoes) {
  THostSeries series(2);
  struct TStep {
    const char* What;
    std::vector<THostRow> Rows;
    std::uint64_t Finished;
    std::map<std::string, std::uint64_t> Expected;
  };
  const TStep steps[] = {
      {"first look: the two busiest count from now",
       {Row("a", 10), Row("b", 5), Row("c", 1), OtherRow(2)},
       18,
       {{"a", 0}, {"b", 0}, {"(other)", 18}}},
      {"rises",
       {Row("a", 14), Row("b", 6), Row("c", 1), OtherRow(2)},
       23,
       {{"a", 4}, {"b", 1}, {"(other)", 18}}},
      {"c overtakes b: b's count goes back to other",
       {Row("a", 15), Row("b", 6), Row("c", 9), OtherRow(2)},
       32,
       {{"a", 5}, {"c", 0}, {"(other)", 27}}},
      {"the table is reset and counts anew",
       {Row("a", 2), Row("c", 1)},
       35,
       {{"a", 7}, {"c", 1}, {"(other)", 27}}},
      {"a is folded away into the table's other row",
       {Row("c", 3), Row("d", 2), OtherRow(4)},
       40,
       {{"c", 3}, {"d", 0}, {"(other)", 37}}},
  };
  std::map<std::string, std::uint64_t> before;
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    series.Update(step.Rows, step.Finished);
    const auto values = ValuesOf(series);
    EXPECT_EQ(values, step.Expected);
    std::uint64_t sum = 0;
    for (const auto& [host, value] : values) {
      sum += value;
      // A host that keeps its series never goes down.
      if (before.count(host) != 0) {
        EXPECT_GE(value, before[host]) << host;
      }
    }
    EXPECT_EQ(sum, step.Finished);
    EXPECT_LE(series.Hosts().size(), 2u);
    before = values;
  }
}

// "other" is the shared series' label: a host of that name must not take it over or split it.
TEST(HostSeries, AHostNamedOtherSharesTheOtherSeries) {
  THostSeries series(5);
  series.Update({Row(kOtherHostLabel, 50), Row("a", 1), OtherRow(3)}, 54);
  ASSERT_EQ(series.Hosts().size(), 1u);
  EXPECT_EQ(series.Hosts()[0].Host, "a");
  EXPECT_EQ(series.Other(), 54u);
}

TEST(HostSeries, LimitIsClamped) {
  EXPECT_EQ(THostSeries(-3).Limit(), 0);
  EXPECT_EQ(THostSeries(kMaxHostSeries + 1).Limit(), kMaxHostSeries);
  THostSeries none(0);
  none.Update({Row("a", 9)}, 9);
  EXPECT_TRUE(none.Hosts().empty());
  EXPECT_EQ(none.Other(), 9u);
}

}  // namespace
