// SPDX-License-Identifier: GPL-3.0-or-later
#include "host_series.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

THostSeries::THostSeries(int limit) : FLimit(std::clamp(limit, 0, kMaxHostSeries)) {
  FHosts.reserve(static_cast<std::size_t>(FLimit));
}

void THostSeries::Update(const std::vector<THostRow>& rows, std::uint64_t finished) {
  // The candidates: the busiest hosts of the table, in a fixed order among equals.
  std::vector<const THostRow*> busiest;
  busiest.reserve(rows.size());
  for (const THostRow& row : rows)
    if (!row.IsOther && row.Counts.Requests > 0 && row.Host != kOtherHostLabel)
      busiest.push_back(&row);
  const auto busier = [](const THostRow* a, const THostRow* b) {
    if (a->Counts.Requests != b->Counts.Requests) return a->Counts.Requests > b->Counts.Requests;
    return a->Host < b->Host;
  };
  const std::size_t keep = std::min(busiest.size(), static_cast<std::size_t>(FLimit));
  std::partial_sort(busiest.begin(), busiest.begin() + static_cast<std::ptrdiff_t>(keep),
                    busiest.end(), busier);
  busiest.resize(keep);

  std::unordered_map<std::string_view, std::uint64_t> counts;
  counts.reserve(rows.size());
  for (const THostRow& row : rows)
    if (!row.IsOther) counts.emplace(row.Host, row.Counts.Requests);

  // What the hosts with series finished since the last look. A count below the last one means the
  // table forgot the host or was reset since: all of it is new then.
  for (TSeries& series : FHosts) {
    const auto it = counts.find(series.Host);
    const std::uint64_t now = it == counts.end() ? 0 : it->second;
    series.Value += now >= series.TableCount ? now - series.TableCount : now;
    series.TableCount = now;
  }

  std::vector<TSeries> next;
  next.reserve(static_cast<std::size_t>(FLimit));
  for (const THostRow* row : busiest) {
    const auto held = std::find_if(FHosts.begin(), FHosts.end(),
                                   [row](const TSeries& s) { return s.Host == row->Host; });
    if (held != FHosts.end())
      next.push_back(std::move(*held));
    else
      next.push_back({row->Host, 0, row->Counts.Requests});  // counts from now on
  }
  FHosts = std::move(next);

  std::uint64_t own = 0;
  for (const TSeries& series : FHosts) own += series.Value;
  FOther = finished >= own ? finished - own : 0;
}
