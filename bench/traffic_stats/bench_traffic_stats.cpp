// SPDX-License-Identifier: GPL-3.0-or-later
// What the traffic statistics cost per URL_DATA event: starts and finishes of tile requests
// from a couple of dozen hosts, with some requests in flight, as a busy cache sends them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "traffic/traffic_stats.h"

namespace {

std::vector<TUrlData> Events(int requests, int hosts) {
  constexpr int kInFlight = 64;  // a finish follows its start this many requests later
  std::vector<TUrlData> events;
  events.reserve(2 * static_cast<std::size_t>(requests));
  for (int i = 0; i < requests + kInFlight; ++i) {
    if (i < requests) {
      TUrlData start;
      start.Id = i;
      start.Url = "https://mt" + std::to_string(i % hosts) +
                  ".tiles.example.net/vt/lyrs=m&x=" + std::to_string(i * 7 % 65536) +
                  "&y=" + std::to_string(i * 13 % 65536) + "&z=16";
      events.push_back(start);
    }
    if (i >= kInFlight) {
      TUrlData finish;
      finish.Id = i - kInFlight;
      finish.Finished = 1;
      finish.HttpCode = 200;
      finish.InetBytes = i % 3 == 0 ? 0 : 20000;
      finish.CacheBytes = i % 3 == 0 ? 20000 : 0;
      events.push_back(finish);
    }
  }
  return events;
}

void BM_HandleUrlData(benchmark::State& state) {
  const std::vector<TUrlData> events = Events(100000, static_cast<int>(state.range(0)));
  TTrafficStats stats;
  stats.SetLinkUp(true, 0);
  qint64 now = 0;
  std::size_t done = 0;
  for (auto _ : state) {
    for (const TUrlData& event : events) stats.HandleUrlData(event, now);
    now += 1000;  // a new second every pass, as at 200,000 events a second
    done += events.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(done));
  state.counters["ns/event"] = benchmark::Counter(
      static_cast<double>(done), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HandleUrlData)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
