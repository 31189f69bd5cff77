// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_log.h"

namespace sim {

// Writes lines to an optional file: Open creates or empties it, Line does nothing without one, and
// the destructor closes it.
SimLog::~SimLog() {
  if (file_) std::fclose(file_);
}

bool SimLog::Open(const std::string& path) {
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void SimLog::Line(std::string_view text) {
  if (!file_) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace sim
