// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Synthetic requests of a caching tile server: a start report for each, and most of the time,
// somewhat later, a finish report with the same Id, the byte counts and the outcome.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "event_encoder.h"
#include "tile_picture.h"

namespace sim {

class TrafficGenerator {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TrafficGenerator(std::uint64_t seed);

  // Every URL from now on is padded to this length (0: as generated), for tests of huge URLs.
  void SetUrlLength(std::size_t length) { urlLength_ = length; }
  // Tiles from now on are cached below folder (UTF-8), and each one a report names as cached is
  // written there as a picture; empty: below the settings' tile cache, and nothing is written.
  void SetTileFiles(const std::string& folder);

  // No more than this many requests are ever started (0: no limit); those started still finish.
  void SetStartLimit(std::int64_t limit) { startLimit_ = limit; }

  // The next report: the finish of a request that is due, otherwise the start of a new one.
  // In a burst, a request finishes once a few others have started, whatever its time. Nothing
  // when the start limit is reached and no finish is due.
  std::optional<UrlReport> Next(Clock::time_point now, const ServerSettings& settings, bool burst);

  // Forgets the requests in flight; their finish reports are never sent.
  void Clear() { inFlight_.clear(); }

  const TrafficCounters& Counters() const { return counters_; }
  // Requests started and finish reports made since the simulator started.
  std::int64_t Started() const { return started_; }
  std::int64_t Finished() const { return finished_; }

 private:
  enum class Kind : std::int32_t { Tile = 1, Web = 2 };

  struct Picture {
    bool wanted = false;
    int z = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    TileStyle style{};
  };

  struct Pending {
    UrlReport finish;
    Kind kind = Kind::Tile;
    std::int64_t uploaded = 0;
    bool written = false;
    Picture picture;
  };

  UrlReport Start(Clock::time_point now, const ServerSettings& settings);
  UrlReport Finish(std::multimap<Clock::time_point, Pending>::iterator it);
  std::int64_t Uniform(std::int64_t low, std::int64_t high);
  void WritePicture(const std::string& path, const Picture& picture);

  std::mt19937_64 rng_;
  std::int32_t nextId_ = 1;
  std::multimap<Clock::time_point, Pending> inFlight_;
  TrafficCounters counters_;
  std::size_t urlLength_ = 0;
  std::int64_t startLimit_ = 0;
  std::int64_t started_ = 0;
  std::int64_t finished_ = 0;
  std::string tileFiles_;
  bool pictureErrorShown_ = false;
};

}  // namespace sim
