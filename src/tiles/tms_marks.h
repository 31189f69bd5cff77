// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layers whose y counts from the south (TMS): y = 2^z - 1 - y puts their tiles on the map.
// One set serves the program: the Tiles page changes it, the map and the monitor's filter read it.
// Main thread only.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// More marks than this are not kept (settings written by hand, or a hostile file).
inline constexpr std::size_t kMaxTmsMarks = 1024;

class TTmsMarks {
 public:
  bool Contains(std::string_view layerKey) const;
  // False when the set is full and the mark could not be added.
  bool Set(const std::string& layerKey, bool tms);
  void Assign(const std::vector<std::string>& layerKeys);
  std::vector<std::string> Keys() const;  // sorted
  bool Empty() const { return FKeys.empty(); }
  // Moves on with every change.
  std::uint64_t Generation() const { return FGeneration; }

 private:
  std::set<std::string, std::less<>> FKeys;
  std::uint64_t FGeneration = 0;
};

TTmsMarks& SharedTmsMarks();
