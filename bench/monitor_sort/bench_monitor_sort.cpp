// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting the monitor list of 100,000 rows by a column, from scratch (a click on a title), and
// keeping it sorted while a flood goes on: a display tick's update after 2,000 events at the
// bound (1,000 requests come, 1,000 finish, 1,000 are pushed out).
#include <benchmark/benchmark.h>

#include <QDateTime>

#include <string>

#include "monitor/url_list_model.h"
#include "monitor/url_sort.h"

namespace {

constexpr int kRows = 100000;
constexpr int kBound = kRows + 1;  // the title row counts

TUrlData Start(std::int32_t id) {
  TUrlData d;
  d.Id = id;
  // Tiles of a few hosts and layers, as a map cache sees them.
  d.Url = "http://" + std::to_string(id % 7) + ".tile.example/layer" + std::to_string(id % 5) +
          "/" + std::to_string(id % 19) + "/" + std::to_string(id * 7919 % 100003) + "/" +
          std::to_string(id % 1000) + ".png";
  return d;
}

TUrlData Finish(std::int32_t id) {
  TUrlData d;
  d.Id = id;
  d.Finished = 1;
  d.HttpCode = id % 10 == 0 ? 404 : 200;
  d.Response = d.HttpCode == 200 ? "OK" : "Not Found";
  d.InetBytes = id % 3 == 0 ? 0 : static_cast<std::uint64_t>(id * 37 % 50000);
  d.CacheBytes = id % 3 == 0 ? static_cast<std::uint64_t>(id * 53 % 50000) : 0;
  return d;
}

// Requests started and finished at times that differ, so durations differ.
void Fill(TUrlRows& rows, std::int32_t first, std::int32_t count, std::int64_t& clockMs) {
  TUrlSelection sel;
  for (std::int32_t id = first; id < first + count; ++id) {
    clockMs += 3;
    rows.Apply(Start(id), QDateTime::fromMSecsSinceEpoch(clockMs), kBound, sel);
    if (id >= first + 1) {
      const std::int32_t done = id - 1 - (id * 13 % 5);
      if (done >= first)
        rows.Apply(Finish(done), QDateTime::fromMSecsSinceEpoch(clockMs + id % 977), kBound, sel);
    }
  }
}

const TUrlSorter::TShows kAll = [](const TUrlRow&) { return true; };

void BM_SortFromScratch(benchmark::State& state) {
  const int column = static_cast<int>(state.range(0));
  TUrlRows rows;
  std::int64_t clockMs = 1'700'000'000'000;
  Fill(rows, 0, kRows, clockMs);
  TUrlSorter sorter;
  for (auto _ : state) {
    sorter.SetSort(column, false);
    benchmark::DoNotOptimize(sorter.Update(rows, kAll, clockMs).size());
  }
  state.SetLabel(QStringLiteral("%1 rows").arg(rows.Size()).toStdString());
}

void BM_UpdateAfterAFloodTick(benchmark::State& state) {
  const int column = static_cast<int>(state.range(0));
  TUrlRows rows;
  std::int64_t clockMs = 1'700'000'000'000;
  Fill(rows, 0, kRows, clockMs);
  TUrlSorter sorter;
  sorter.SetSort(column, false);
  sorter.Update(rows, kAll, clockMs);
  std::int32_t next = kRows;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(rows, next, 1000, clockMs);
    next += 1000;
    state.ResumeTiming();
    benchmark::DoNotOptimize(sorter.Update(rows, kAll, clockMs).size());
  }
}

void Columns(benchmark::internal::Benchmark* b) {
  for (const int column : {TUrlListModel::colNumber, TUrlListModel::colUrl, TUrlListModel::colTotal,
                           TUrlListModel::colResponse, TUrlListModel::colDuration,
                           TUrlListModel::colHost, TUrlListModel::colZoom})
    b->Arg(column);
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_SortFromScratch)->Apply(Columns);
BENCHMARK(BM_UpdateAfterAFloodTick)->Apply(Columns);
BENCHMARK_MAIN();
