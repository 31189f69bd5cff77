// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command line of vantorix-sim.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct SimOptions {
  std::uint16_t port = 1025;
  std::string portFile;
  std::string logPath;
  double rate = 10;       // URL_DATA reports per second while monitoring
  std::size_t chunk = 0;  // 0: write events whole
  int chunkDelayMs = 1;   // pause between two chunks
  std::size_t pad = 0;
  double okEvery = 0;          // seconds; 0: never
  std::int64_t dropAfter = 0;  // events; 0: never
  bool malformed = false;
  bool noRead = false;
  bool exitWithParent = false;
  std::int64_t flood = 0;
  std::int64_t requests = 0;  // 0: no limit
  std::string countsFile;
  std::size_t urlLength = 0;  // 0: URLs as generated
  std::string tileFiles;      // where cached tiles are written as pictures; empty: nowhere
  std::string version = "1.0-sim";
  std::uint64_t seed = 1;
  std::vector<std::string> refuse;  // options whose SET is answered but not applied
  bool help = false;
};

// Fills options from argv; on a bad argument returns the message to show.
std::optional<std::string> ParseSimOptions(const std::vector<std::string>& args,
                                           SimOptions& options);

std::string SimUsage();

}  // namespace sim
