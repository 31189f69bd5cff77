// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a span of time adds up to: the finished requests by where their bytes came from, and how
// far the server's own totals moved.
#include <cstdint>

#include "server_link/wire/wire_records.h"

// The request failed: no HTTP answer, an HTTP error, or a socket error. The monitor's rule,
// repeated so this library needs nothing of the monitor.
bool IsFailedRequest(const TUrlData& data);

// Where a finished request's bytes came from. Errors are sorted the same way.
enum class TRequestSource { None, Network, Cache, Both };
TRequestSource SourceOf(const TUrlData& data);

struct TTrafficCounts {
  std::uint64_t Requests = 0;  // finished, whatever their source
  std::uint64_t NetOnly = 0;
  std::uint64_t CacheOnly = 0;
  std::uint64_t Both = 0;
  std::uint64_t Errors = 0;
  std::uint64_t NetBytes = 0;
  std::uint64_t CacheBytes = 0;

  void AddFinished(const TUrlData& data);
  TTrafficCounts& operator+=(const TTrafficCounts& other);
  TTrafficCounts& operator-=(const TTrafficCounts& other);
  friend bool operator==(const TTrafficCounts&, const TTrafficCounts&) = default;
};

// How far the four totals the user sees (D, U, R, W) moved over Ms milliseconds of valid STAT
// intervals.
struct TStatDelta {
  std::uint64_t D = 0;
  std::uint64_t U = 0;
  std::uint64_t R = 0;
  std::uint64_t W = 0;
  std::int64_t Ms = 0;

  TStatDelta& operator+=(const TStatDelta& other);
  friend bool operator==(const TStatDelta&, const TStatDelta&) = default;
};
