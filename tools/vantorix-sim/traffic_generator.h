// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Synthetic requests of a caching tile server: a start report for each, and most of the time,
// somewhat later, a finish report with the same Id, the byte counts and the outcome.
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "event_encoder.h"

namespace sim {

class TrafficGenerator {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TrafficGenerator(std::uint64_t seed);

  // Every URL from now on is padded to this length (0: as generated), for tests of huge URLs.
  void SetUrlLength(std::size_t length) { urlLength_ = length; }

  // The next report: the finish of a request that is due, otherwise the start of a new one.
  // In a burst, a request finishes once a few others have started, whatever its time.
  UrlReport Next(Clock::time_point now, const ServerSettings& settings, bool burst);

  // Forgets the requests in flight; their finish reports are never sent.
  void Clear() { inFlight_.clear(); }

  const TrafficCounters& Counters() const { return counters_; }

 private:
  enum class Kind : std::int32_t { Tile = 1, Web = 2 };

  struct Pending {
    UrlReport finish;
    Kind kind = Kind::Tile;
    std::int64_t uploaded = 0;
    bool written = false;
  };

  UrlReport Start(Clock::time_point now, const ServerSettings& settings);
  UrlReport Finish(std::multimap<Clock::time_point, Pending>::iterator it);
  std::int64_t Uniform(std::int64_t low, std::int64_t high);

  std::mt19937_64 rng_;
  std::int32_t nextId_ = 1;
  std::multimap<Clock::time_point, Pending> inFlight_;
  TrafficCounters counters_;
  std::size_t urlLength_ = 0;
};

}  // namespace sim
