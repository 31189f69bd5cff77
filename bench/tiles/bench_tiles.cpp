// SPDX-License-Identifier: GPL-3.0-or-later
// What the tile counts cost per URL_DATA event (recognising the tile and counting it), and what
// the tile map costs to draw with 100,000 distinct tiles in view.
//   BM_CountEvents/K: the simulator's six layers, starts and finishes, tiles of zoom 3 to 18
//                     around one place, with K other tiles kept already (up to the bound), in
//                     batches of 256 as the link hands them over.
//   BM_CountEventsCold/S: 200,000 requests within S tiles of the place, read from memory.
//   BM_Recognise/K:   the address and layer key alone, for one URL of each layer in turn; K = 0
//                     the long way, K = 1 with the layer's template, as once the layer is known.
//   BM_MapDraw/R/C:   a 1200 x 800 map over 100,000 tiles of zoom 17 (and their requests) in
//                     view; R = 1 builds the cells again first, as after new counts, R = 0 draws
//                     only, as a drag does; C = 1 with "Show cached tiles" on (translucent cells;
//                     no file, so no picture).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tiles/tile_map.h"
#include "tiles/tile_stats.h"
#include "tiles/tms_marks.h"

namespace {

// Events go in as the link hands them over: some hundreds a read.
constexpr std::size_t kBatch = 256;

std::string Quadkey(int z, std::int64_t x, std::int64_t y) {
  std::string digits;
  for (int bit = z - 1; bit >= 0; --bit)
    digits += static_cast<char>('0' + ((x >> bit) & 1) + 2 * ((y >> bit) & 1));
  return digits;
}

std::string TileUrl(int layer, int z, std::int64_t x, std::int64_t y, int server) {
  const std::string zs = std::to_string(z), xs = std::to_string(x), ys = std::to_string(y);
  const std::string s = std::to_string(server);
  switch (layer) {
    case 0:
      return "http://mt" + s + ".example-tiles.test/vt/lyrs=m&x=" + xs + "&y=" + ys + "&z=" + zs;
    case 1:
      return "http://khm" + s + ".example-tiles.test/kh/v=934&x=" + xs + "&y=" + ys + "&z=" + zs;
    case 2: return "https://tile.example-osm.test/" + zs + "/" + xs + "/" + ys + ".png";
    case 3: return "http://maps.example-tiles.test/слой/схема/" + zs + "/" + xs + "/" + ys + ".png";
    case 4:
      return "https://wmts.example-maps.test/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0"
             "&LAYER=relief&STYLE=default&TILEMATRIXSET=GoogleMapsCompatible&TILEMATRIX=EPSG:"
             "3857:" +
             zs + "&TILEROW=" + ys + "&TILECOL=" + xs + "&FORMAT=image/png";
    default:
      return "http://ecn.t" + s + ".example-tiles.test/tiles/a" + Quadkey(z, x, y) + ".jpeg?g=1234";
  }
}

// Requests as the simulator makes them: seven in ten a tile, the rest web pages; finished a few
// requests later; most of the finished tiles with a cached file.
std::vector<TUrlData> Events(int requests, int spread) {
  std::mt19937_64 rng(1);
  const auto uniform = [&rng](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(rng);
  };
  constexpr int kInFlight = 16;  // a finish follows its start this many requests later
  std::vector<TUrlData> finishes, events;
  for (int i = 0; i < requests; ++i) {
    TUrlData start;
    start.Id = i + 1;
    std::string path;
    if (uniform(0, 9) < 7) {
      const int layer = static_cast<int>(uniform(0, 5));
      const int z = static_cast<int>(uniform(3, 18));
      const std::int64_t side = std::int64_t{1} << z;
      const std::int64_t x = std::clamp<std::int64_t>(
          static_cast<std::int64_t>(side * 0.604) + uniform(-spread, spread), 0, side - 1);
      const std::int64_t y = std::clamp<std::int64_t>(
          static_cast<std::int64_t>(side * 0.320) + uniform(-spread, spread), 0, side - 1);
      start.Url = TileUrl(layer, z, x, y, static_cast<int>(uniform(0, 3)));
      path = "/var/cache/vantorix/tiles/l" + std::to_string(layer) + "/" + std::to_string(z) + "/" +
             std::to_string(x) + "/" + std::to_string(y) + ".png";
    } else {
      start.Url = "https://static.example-web.test/js/app.3f9c2e.js";
    }
    TUrlData finish = start;
    finish.Finished = 1;
    finish.HttpCode = uniform(0, 9) < 8 ? 200 : 404;
    finish.CacheBytes = uniform(0, 9) < 6 ? 20000 : 0;
    finish.InetBytes = finish.CacheBytes == 0 ? 20000 : 0;
    if (finish.CacheBytes != 0) finish.FilePath = path;
    events.push_back(std::move(start));
    finishes.push_back(std::move(finish));
    if (i >= kInFlight) events.push_back(finishes[static_cast<std::size_t>(i - kInFlight)]);
  }
  for (int i = std::max(0, requests - kInFlight); i < requests; ++i)
    events.push_back(finishes[static_cast<std::size_t>(i)]);
  return events;
}

// K distinct tiles are kept before the timing starts (elsewhere in the world), so that the tables
// are as large as a long run makes them; then 4,096 requests of the six layers go round, few
// enough to stay in the cache as a batch the link has just handed over does.
void BM_CountEvents(benchmark::State& state) {
  TTileStats stats;
  TUrlData filler;
  filler.Finished = 1;
  filler.HttpCode = 200;
  filler.CacheBytes = 100;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    filler.Url = TileUrl(2, 18, 1000 + i % 2000, 1000 + i / 2000, 0);
    filler.FilePath = "/c/osm/18/" + std::to_string(1000 + i % 2000) + "/" +
                      std::to_string(1000 + i / 2000) + ".png";
    stats.HandleUrlData(filler);
  }
  const std::vector<TUrlData> events = Events(4096, 6);
  std::size_t done = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < events.size(); i += kBatch)
      stats.HandleUrlDataBatch(events.data() + i, std::min(kBatch, events.size() - i));
    done += events.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(done));
  state.counters["ns/event"] = benchmark::Counter(
      static_cast<double>(done), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["tiles"] = static_cast<double>(stats.TileCount());
  state.counters["MB"] = static_cast<double>(stats.MemoryBytes()) / (1 << 20);
}
BENCHMARK(BM_CountEvents)->Arg(0)->Arg(100000)->Arg(1000000);

// The same with 200,000 requests spread over S tiles either way of the place: many distinct
// tiles come in while it runs, and the events are read from memory, not from the cache.
void BM_CountEventsCold(benchmark::State& state) {
  const std::vector<TUrlData> events = Events(200000, static_cast<int>(state.range(0)));
  TTileStats stats;
  std::size_t done = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < events.size(); i += kBatch)
      stats.HandleUrlDataBatch(events.data() + i, std::min(kBatch, events.size() - i));
    done += events.size();
  }
  state.counters["ns/event"] = benchmark::Counter(
      static_cast<double>(done), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["tiles"] = static_cast<double>(stats.TileCount());
}
BENCHMARK(BM_CountEventsCold)->Arg(400)->Unit(benchmark::kMillisecond);

// Arg 0: the long way (address and key), as for the first URL of a layer; 1: with the layer's
// template, as for every later one.
void BM_Recognise(benchmark::State& state) {
  std::vector<std::string> urls;
  std::vector<TLayerTemplate> templates(6);
  std::string key;
  for (int layer = 0; layer < 6; ++layer) {
    urls.push_back(TileUrl(layer, 15, 19790, 10485, 2));
    BuildLayerKey(urls.back(), *MatchTile(urls.back()), key, &templates[layer]);
  }
  const bool known = state.range(0) != 0;
  std::size_t done = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < urls.size(); ++i) {
      if (known) {
        benchmark::DoNotOptimize(ReadWithTemplate(templates[i], urls[i]));
      } else {
        const std::optional<TTileMatch> match = MatchTile(urls[i]);
        if (match) BuildLayerKey(urls[i], *match, key);
        benchmark::DoNotOptimize(key);
      }
    }
    done += urls.size();
  }
  state.counters["ns/URL"] = benchmark::Counter(
      static_cast<double>(done), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Recognise)->Arg(0)->Arg(1);

void BM_MapDraw(benchmark::State& state) {
  // 100,000 tiles of zoom 17 in a block of 317 by 316, with requests of every outcome.
  TTileStats stats;
  const std::uint32_t x0 = 79142, y0 = 41943;
  std::int32_t id = 1;
  for (std::uint32_t i = 0; i < 100000; ++i) {
    TUrlData finish;
    finish.Id = id++;
    finish.Finished = 1;
    finish.Url = TileUrl(2, 17, x0 + i % 317, y0 + i / 317, 0);
    finish.HttpCode = i % 7 == 0 ? 404 : 200;
    finish.InetBytes = i % 3 == 0 ? 100 : 0;
    finish.CacheBytes = i % 2 == 0 ? 100 : 0;
    stats.HandleUrlData(finish);
  }
  TTmsMarks marks;
  TTileMap map(&stats, &marks);
  map.resize(1200, 800);
  TTileMapView& view = map.View();
  view.SetViewport(QSizeF(1200, 800));
  view.SetZoom(12.3);
  view.SetCenter((x0 + 158.5) / 131072.0, (y0 + 158.0) / 131072.0);
  QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
  const bool rebuild = state.range(0) != 0;
  map.SetShowCachedTiles(state.range(1) != 0);
  for (auto _ : state) {
    if (rebuild) map.DataChanged();
    QPainter painter(&image);
    map.Render(painter);
  }
  state.counters["tiles"] = static_cast<double>(stats.TileCount());
}
BENCHMARK(BM_MapDraw)->Args({1, 0})->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
