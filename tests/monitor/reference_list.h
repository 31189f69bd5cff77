// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <vector>

// The list against a plain transcription of the rules: append, fill, follow, search from the
// newest row up, one trim of the oldest row after the event.
struct TReferenceList {
  struct TRow {
    bool Has = false;
    int Id = 0;
    long long Number = 0;
    bool Finished = false;
  };
  std::vector<TRow> Rows{TRow{}};
  int Selected = 0;
  bool FirstFree = true;
  long long Counter = 0;

  void DeleteRow(int row) {
    const int s = Selected;
    if (Rows.size() > 1)
      Rows.erase(Rows.begin() + row);
    else
      Rows[row] = TRow{};
    Selected = s < int(Rows.size()) ? s : int(Rows.size()) - 1;
  }
  void Event(bool finished, int id, int bound) {
    const bool follow = Selected == int(Rows.size()) - 1;
    if (!finished) {
      if (!FirstFree) {
        Rows.emplace_back();
        ++Counter;
      }
      Rows.back() = TRow{true, id, Counter, false};
      if (follow) Selected = int(Rows.size()) - 1;
    } else {
      int r = int(Rows.size()) - 1;
      while (r >= 0 && !(Rows[r].Has && Rows[r].Id == id)) --r;
      if (r < 0) return;
      Rows[r].Finished = true;
    }
    if (int(Rows.size()) + 1 > bound) DeleteRow(0);
    FirstFree = false;
  }
};
