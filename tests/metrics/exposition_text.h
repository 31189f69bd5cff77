// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the text format back, sample by sample: the tests check what a scraper would read.
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

struct TExposition {
  std::map<std::string, double> Samples;  // "name{labels}" as written -> value
  std::set<std::string> Families;         // from the TYPE lines
  std::set<std::string> Helped;           // from the HELP lines

  bool Has(const std::string& series) const { return Samples.count(series) != 0; }
  double At(const std::string& series) const {
    const auto it = Samples.find(series);
    return it == Samples.end() ? -1 : it->second;
  }
  // The sum of every sample whose series starts with prefix ("name{" for one family).
  double Sum(const std::string& prefix) const {
    double sum = 0;
    for (const auto& [series, value] : Samples)
      if (series.rfind(prefix, 0) == 0) sum += value;
    return sum;
  }
  std::size_t Count(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& sample : Samples) n += sample.first.rfind(prefix, 0) == 0;
    return n;
  }
};

inline TExposition ParseExposition(const std::string& text) {
  TExposition e;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line.rfind("# TYPE ", 0) == 0 || line.rfind("# HELP ", 0) == 0) {
      const std::string rest = line.substr(7);
      (line[2] == 'T' ? e.Families : e.Helped).insert(rest.substr(0, rest.find(' ')));
      continue;
    }
    if (line[0] == '#') continue;
    // The value follows the last blank; label values may hold blanks themselves.
    const std::size_t blank = line.rfind(' ');
    e.Samples[line.substr(0, blank)] = std::strtod(line.c_str() + blank + 1, nullptr);
  }
  return e;
}
