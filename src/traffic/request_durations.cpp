// SPDX-License-Identifier: GPL-3.0-or-later
#include "request_durations.h"

#include <algorithm>

// Counts a duration in the first bucket whose bound is not below it: 5 goes to [0], 6 to [1],
// 60001 to [13].
void TRequestDurations::Add(std::int64_t ms) {
  ms = std::max<std::int64_t>(ms, 0);
  const auto bound = std::lower_bound(kDurationBoundsMs.begin(), kDurationBoundsMs.end(), ms);
  ++Buckets[static_cast<std::size_t>(bound - kDurationBoundsMs.begin())];
  ++Count;
  SumMs += static_cast<std::uint64_t>(ms);
}
