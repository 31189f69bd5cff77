// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_sort.h"

#include <algorithm>

#include "tiles/tile_address.h"
#include "traffic/url_host.h"
#include "url_list_model.h"

// Turns rows into sort values and maintains their sorted order between updates. Update compares
// each row's version with the one it last saw, computes values for new and changed rows, sorts
// those and merges them with the entries that stayed. The merge is valid only while column,
// direction and filter are the same for old and new entries, so a change of any of them must go
// through Invalidate.
std::int64_t RowDurationMs(const TUrlRow& row, std::int64_t nowMs) {
  const std::int64_t end = row.Info.Finished ? row.ChangedMs : nowMs;
  // The clock can be set back while a request runs: a start at 5000 and an end at 4000 give 0, not
  // -1000.
  return std::max<std::int64_t>(end - row.StartedMs, 0);
}

int UrlZoom(const QString& url) {
  // The array must outlive the call, as the view only points into it.
  const QByteArray utf8 = url.toUtf8();
  return TileZoomOf(std::string_view(utf8.constData(), utf8.size())).value_or(-1);
}

QString UrlHostText(const QString& url) {
  const QByteArray utf8 = url.toUtf8();
  return QString::fromStdString(HostOfUrl(std::string_view(utf8.constData(), utf8.size())));
}

TUrlSortValue SortValueOf(const TUrlRow& row, int column, std::int64_t nowMs) {
  const bool finished = row.Info.Finished;
  // Sorting running rows first: their cells are empty.
  const auto bytes = [finished](std::uint64_t count) {
    // Counts above INT64_MAX are capped, since a plain cast could turn them negative and mix them
    // with the running rows at -1. A finished row with 0 bytes still sorts after those.
    return finished ? static_cast<std::int64_t>(std::min<std::uint64_t>(count, INT64_MAX)) : -1;
  };
  switch (column) {
    case TUrlListModel::colNumber: return {row.Number, {}};
    case TUrlListModel::colTime: return {row.TimeSecs, {}};
    case TUrlListModel::colUrl: return {0, row.Url};
    case TUrlListModel::colTotal:  // the server's counts may be anything: no wrapping round
      // Tested before adding: with 10 cache bytes and UINT64_MAX - 5 from the net, the sum would
      // wrap to 4.
      return {bytes(row.InetBytes > UINT64_MAX - row.CacheBytes ? UINT64_MAX
                                                                : row.InetBytes + row.CacheBytes),
              {}};
    case TUrlListModel::colInet: return {bytes(row.InetBytes), {}};
    case TUrlListModel::colCache: return {bytes(row.CacheBytes), {}};
    case TUrlListModel::colState: return {!finished ? 0 : row.Info.IsError ? 2 : 1, {}};
    // The number separates running rows from finished ones whose response is empty; the text
    // decides only among finished rows.
    case TUrlListModel::colResponse: return {finished ? 1 : 0, finished ? row.Response : QString()};
    case TUrlListModel::colDuration: return {RowDurationMs(row, nowMs), {}};
    case TUrlListModel::colHost: return {0, RowHost(row)};
    case TUrlListModel::colZoom: return {RowZoom(row), {}};
    default: return {};
  }
}

void TUrlSorter::SetSort(int column, bool descending) {
  FColumn = column;
  FDescending = descending;
  Invalidate();
}

void TUrlSorter::Invalidate() {
  FEntries.clear();
  FOrder.clear();
  FVersions.clear();
}

bool TUrlSorter::Before(const TEntry& a, const TEntry& b) const {
  int cmp = a.Value.Number < b.Value.Number ? -1 : a.Value.Number > b.Value.Number ? 1 : 0;
  if (cmp == 0) cmp = a.Value.Text.compare(b.Value.Text);
  // Reversed before the tie-break, so of two equal rows 3 and 8, row 3 comes first in both
  // directions.
  if (FDescending) cmp = -cmp;
  return cmp != 0 ? cmp < 0 : a.Seq < b.Seq;
}

const std::vector<std::uint64_t>& TUrlSorter::Update(const TUrlRows& rows, const TShows& shows,
                                                     std::int64_t nowMs) {
  if (!Active()) {
    Invalidate();
    return FOrder;
  }
  const std::uint64_t first = rows.FirstSeq();
  // What the bound pushed out is known no more.
  if (FVersions.empty() || FKnownFirst > first) {
    FVersions.clear();
  } else if (FKnownFirst < first) {
    // With versions known for rows 10 to 14 and a first row of 13, three go and two stay. With a
    // first row of 20 all five go, and the numbering restarts there.
    const std::uint64_t gone = std::min<std::uint64_t>(first - FKnownFirst, FVersions.size());
    FVersions.erase(FVersions.begin(), FVersions.begin() + static_cast<std::ptrdiff_t>(gone));
    if (gone < first - FKnownFirst) FVersions.clear();
  }
  FKnownFirst = first;
  const bool growing = FColumn == TUrlListModel::colDuration;
  FRedo.assign(rows.Size(), 0);
  std::vector<TEntry> fresh;
  for (std::size_t i = 0; i < rows.Size(); ++i) {
    const TUrlRow& row = rows[i];
    const std::uint64_t k = row.Seq - FKnownFirst;  // FKnownFirst <= first <= row.Seq
    bool redo = growing && row.HasInfo && !row.Info.Finished;
    // Serial numbers have no gaps and the walk ascends, so the pushed version lands exactly at
    // index k.
    if (k >= FVersions.size()) {
      FVersions.push_back(row.Version);
      redo = true;
    } else if (FVersions[k] != row.Version) {
      FVersions[k] = row.Version;
      redo = true;
    }
    if (!redo) continue;
    // Marked even if the row is then not shown, so that its old entry is dropped below. Its
    // version is kept as well, which spares asking the filter again until the row changes.
    FRedo[i] = 1;
    if (row.HasInfo && shows(row)) fresh.push_back({row.Seq, SortValueOf(row, FColumn, nowMs)});
  }
  std::sort(fresh.begin(), fresh.end(),
            [this](const TEntry& a, const TEntry& b) { return Before(a, b); });

  // The rows placed before that are still there and unchanged keep their order.
  std::vector<TEntry> kept;
  kept.reserve(FEntries.size());
  // The comparison with first must come before the index, which would wrap for rows already pushed
  // out.
  for (TEntry& entry : FEntries)
    if (entry.Seq >= first && FRedo[entry.Seq - first] == 0) kept.push_back(std::move(entry));

  FEntries.clear();
  FEntries.reserve(kept.size() + fresh.size());
  // Both inputs are in the order of Before: kept is a subsequence of the last result, fresh was
  // just sorted. Their texts are moved out, so neither may be read afterwards.
  std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
             std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()),
             std::back_inserter(FEntries),
             [this](const TEntry& a, const TEntry& b) { return Before(a, b); });
  FOrder.resize(FEntries.size());
  for (std::size_t i = 0; i < FEntries.size(); ++i) FOrder[i] = FEntries[i].Seq;
  return FOrder;
}
