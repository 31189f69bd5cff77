// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One line per thing received, flushed at once so that tests can follow it live.
#include <cstdio>
#include <string>
#include <string_view>

namespace sim {

class SimLog {
 public:
  SimLog() = default;
  ~SimLog();
  SimLog(const SimLog&) = delete;
  SimLog& operator=(const SimLog&) = delete;

  // An empty path logs nowhere.
  bool Open(const std::string& path);
  void Line(std::string_view text);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace sim
