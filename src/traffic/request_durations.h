// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How long finished requests took, from the first event of a request to its last, counted in
// fixed buckets so that any number of requests costs the same memory.
#include <array>
#include <cstddef>
#include <cstdint>

// The upper bounds of the buckets in milliseconds, 5 ms to 60 s; a longer request counts in one
// bucket more.
inline constexpr std::array<std::int64_t, 13> kDurationBoundsMs = {
    5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000, 10000, 30000, 60000};
inline constexpr std::size_t kDurationBuckets = kDurationBoundsMs.size() + 1;

struct TRequestDurations {
  // Requests per bucket (not cumulative): [i] took more than bound i - 1 and at most bound i.
  std::array<std::uint64_t, kDurationBuckets> Buckets{};
  std::uint64_t Count = 0;
  std::uint64_t SumMs = 0;

  // A negative duration (a clock that went back) counts as 0.
  void Add(std::int64_t ms);
};
