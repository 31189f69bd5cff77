// SPDX-License-Identifier: GPL-3.0-or-later
#include "tms_marks.h"

// Keeps a sorted set of layer keys and a generation number by which readers can tell that the set
// may have changed.
bool TTmsMarks::Contains(std::string_view layerKey) const {
  return !FKeys.empty() && FKeys.find(layerKey) != FKeys.end();
}

bool TTmsMarks::Set(const std::string& layerKey, bool tms) {
  if (!tms) {
    if (FKeys.erase(layerKey) != 0) ++FGeneration;
    return true;
  }
  if (Contains(layerKey)) return true;
  // An empty key gives the same false as a full set.
  if (FKeys.size() >= kMaxTmsMarks || layerKey.empty()) return false;
  FKeys.insert(layerKey);
  ++FGeneration;
  return true;
}

void TTmsMarks::Assign(const std::vector<std::string>& layerKeys) {
  FKeys.clear();
  for (const std::string& key : layerKeys) {
    if (FKeys.size() >= kMaxTmsMarks) break;
    if (!key.empty()) FKeys.insert(key);
  }
  // Counts as a change even when the new list equals the old.
  ++FGeneration;
}

std::vector<std::string> TTmsMarks::Keys() const { return {FKeys.begin(), FKeys.end()}; }

TTmsMarks& SharedTmsMarks() {
  static TTmsMarks marks;
  return marks;
}
