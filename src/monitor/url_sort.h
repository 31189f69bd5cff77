// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor list sorted by one column: the order of the rows shown, kept up to date with the
// rows as they come, change and go. Each update places only the rows that are new or changed
// since the last one (and, sorted by Duration, the running ones, whose value grows); the others
// keep their order, so a flood costs a walk of the rows and a sort of what came, not a sort of
// them all. Equal values keep the order of arrival, in both directions.
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "url_rows.h"

// What a row is sorted by: a number, or a text (compared as it is, code unit by code unit).
struct TUrlSortValue {
  std::int64_t Number = 0;
  QString Text;
};

// A row's value in a column (the list model's numbering); nowMs (UTC) for the Duration of a
// running row. Running rows have no bytes, no code and no response: they sort before every
// finished one. The State sorts running, ready, error.
TUrlSortValue SortValueOf(const TUrlRow& row, int column, std::int64_t nowMs);
// From the first event to the finish, or to nowMs while running; never below 0.
std::int64_t RowDurationMs(const TUrlRow& row, std::int64_t nowMs);
// The zoom of a tile's URL; -1 for any other URL.
int UrlZoom(const QString& url);
inline int RowZoom(const TUrlRow& row) { return UrlZoom(row.Url); }
// The host of a URL, as the busiest-hosts table counts it.
QString UrlHostText(const QString& url);
inline QString RowHost(const TUrlRow& row) { return UrlHostText(row.Url); }

class TUrlSorter {
 public:
  using TShows = std::function<bool(const TUrlRow&)>;

  // column -1: none (Update then gives nothing). The next update places every row afresh.
  void SetSort(int column, bool descending);
  int Column() const { return FColumn; }
  bool Descending() const { return FDescending; }
  bool Active() const { return FColumn >= 0; }
  // Forget what was placed (the filter changed): the next update places every row afresh.
  void Invalidate();

  // The serial numbers of the rows with a record that shows accepts, sorted. shows is asked
  // only about rows new or changed since the last update.
  const std::vector<std::uint64_t>& Update(const TUrlRows& rows, const TShows& shows,
                                           std::int64_t nowMs);
  const std::vector<std::uint64_t>& Order() const { return FOrder; }

 private:
  struct TEntry {
    std::uint64_t Seq;
    TUrlSortValue Value;
  };
  bool Before(const TEntry& a, const TEntry& b) const;

  int FColumn = -1;
  bool FDescending = false;
  std::vector<TEntry> FEntries;  // in sorted order
  std::vector<std::uint64_t> FOrder;
  // The version of each row as last placed, from serial number FKnownFirst on.
  std::deque<std::uint32_t> FVersions;
  std::uint64_t FKnownFirst = 0;
  std::vector<char> FRedo;  // scratch: the rows placed again in this update
};
