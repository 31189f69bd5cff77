// SPDX-License-Identifier: GPL-3.0-or-later
// The tile counts and the Tiles page over a real link to the simulated server on loopback, which
// writes the tiles it reports as cached: every layer it makes is recognised with the zoom counts
// that its URLs, read here on their own, give; the files it names are real pictures; and the
// busiest cell of the map has its outcome's colour.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImageReader>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "server_link/soc_thread.h"
#include "sim_process.h"
#include "tiles/tile_map.h"
#include "tiles/tile_stats.h"
#include "tiles/tiles_page.h"
#include "tiles/tms_marks.h"
#include "wait_until.h"

namespace {

// Each batch from the link goes two ways: into the TTileStats under test and, for finished
// requests, into a plain list. Once enough tile requests have finished the link is stopped, and
// the list is read with regular expressions to work out the expected counts, newest files and map
// cells. These are then compared with the stats, the pictures on disk and the pixels of a grabbed
// page. Everything after the stop works on data that no longer changes.
constexpr int kTileFinishes = 800;

// The simulator's layers as its URLs spell them; the captures are z, x, y in the order named.
struct TSimLayer {
  // Must equal the key the stats build, character for character, as the two are compared as
  // strings: coordinates, the quadkey and the changing digit of the host become placeholders.
  const char* Key;
  const char* Pattern;
  const char* Order;  // "zxy", "xyz", "zyx" or "q" (one capture: the quadkey)
};

// Each pattern is anchored at both ends and has a host of its own, so a URL matches one layer at
// most and the order of the entries does not matter.
const std::array<TSimLayer, 6> kSimLayers = {{
    {"http://mt{s}.example-tiles.test/vt/lyrs=m&x={x}&y={y}&z={z}",
     R"(^http://mt[0-3]\.example-tiles\.test/vt/lyrs=m&x=(\d+)&y=(\d+)&z=(\d+)$)", "xyz"},
    {"http://khm{s}.example-tiles.test/kh/v=934&x={x}&y={y}&z={z}",
     R"(^http://khm[0-3]\.example-tiles\.test/kh/v=934&x=(\d+)&y=(\d+)&z=(\d+)$)", "xyz"},
    {"https://tile.example-osm.test/{z}/{x}/{y}.png",
     R"(^https://tile\.example-osm\.test/(\d+)/(\d+)/(\d+)\.png$)", "zxy"},
    {"http://maps.example-tiles.test/слой/схема/{z}/{x}/{y}.png",
     R"(^http://maps\.example-tiles\.test/слой/схема/(\d+)/(\d+)/(\d+)\.png$)", "zxy"},
    {"https://wmts.example-maps.test/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=relief"
     "&STYLE=default&TILEMATRIXSET=GoogleMapsCompatible&TILEMATRIX=EPSG:3857:{z}&TILEROW={y}"
     "&TILECOL={x}&FORMAT=image/png",
     R"(^https://wmts\.example-maps\.test/wmts\?.*&TILEMATRIX=EPSG:3857:(\d+)&TILEROW=(\d+)&TILECOL=(\d+)&FORMAT=image/png$)",
     "zyx"},
    {"http://ecn.t{s}.example-tiles.test/tiles/a{q}.jpeg?g=1234",
     R"(^http://ecn\.t[0-3]\.example-tiles\.test/tiles/a([0-3]+)\.jpeg\?g=1234$)", "q"},
}};

struct TSeenTile {
  std::string Key;
  TTileXyz Tile;
};

// The tile a URL of the simulator names, read with the patterns above; none for its web pages.
std::optional<TSeenTile> ReadSimUrl(const std::string& url) {
  const QString text = QString::fromStdString(url);
  for (const TSimLayer& layer : kSimLayers) {
    const QRegularExpressionMatch m =
        QRegularExpression(QString::fromUtf8(layer.Pattern)).match(text);
    if (!m.hasMatch()) continue;
    TSeenTile seen{layer.Key, {}};
    const std::string order = layer.Order;
    // The number of digits is the zoom, and each digit adds one bit to x (its low bit) and one to
    // y (its high bit). For "213", x goes 0, 1, 3 and y goes 1, 2, 5, which is tile 3/3/5.
    if (order == "q") {
      const QString digits = m.captured(1);
      seen.Tile.Z = static_cast<int>(digits.size());
      for (const QChar c : digits) {
        const int d = c.digitValue();
        seen.Tile.X = seen.Tile.X * 2 + (d & 1);
        seen.Tile.Y = seen.Tile.Y * 2 + (d >> 1);
      }
      return seen;
    }
    // The letter at position i says which coordinate capture i + 1 holds, capture 0 being the
    // whole match. With "zyx" the third capture is x.
    for (int i = 0; i < 3; ++i) {
      const auto value = m.captured(i + 1).toUInt();
      switch (order[static_cast<std::size_t>(i)]) {
        case 'z': seen.Tile.Z = static_cast<int>(value); break;
        case 'x': seen.Tile.X = value; break;
        case 'y': seen.Tile.Y = value; break;
      }
    }
    return seen;
  }
  return std::nullopt;
}

// Written out here so that the expectation does not lean on the stats' own sorting of outcomes.
// Errors are tested first, so a 404 that brought bytes is still an error, and a good reply without
// any bytes ends as None.
TTileOutcome ExpectedOutcome(const TUrlData& d) {
  if (d.HttpCode == 0 || d.HttpCode >= 400 || d.ErrorCode != 0) return TTileOutcome::Error;
  if (d.InetBytes != 0 && d.CacheBytes != 0) return TTileOutcome::Both;
  if (d.InetBytes != 0) return TTileOutcome::Network;
  if (d.CacheBytes != 0) return TTileOutcome::Cache;
  return TTileOutcome::None;
}

TEST(TilesEndToEnd, EveryLayerOfTheSimulatorIsCountedAndDrawn) {
  // Declared before the simulator, so it is destroyed after it: the directory is still there for
  // as long as the process object lives.
  QTemporaryDir cache;
  ASSERT_TRUE(cache.isValid());
  TSimProcess sim({QStringLiteral("--rate"), QStringLiteral("400"), QStringLiteral("--tile-files"),
                   cache.path()});
  ASSERT_TRUE(sim.Start());

  TTileStats stats;
  std::vector<TUrlData> finishes;
  QObject context;
  TSocThread link(&context, "127.0.0.1", sim.Port());
  // Set before start(), so no batch can arrive without a receiver. The captured stats and list are
  // declared before the link and so outlive it.
  link.OnUrlDataBatch = [&](TSocThread*, const TUrlData* events, std::size_t count) {
    stats.HandleUrlDataBatch(events, count);
    // Only finished requests are kept for the expectation, while the stats get the start events
    // too.
    for (std::size_t i = 0; i < count; ++i)
      if (events[i].Finished != 0) finishes.push_back(events[i]);
  };
  link.start();
  int tileFinishes = 0;
  // Kept between calls of the condition below, so each finish is matched against the patterns once
  // instead of the whole list at every poll.
  std::size_t looked = 0;
  const bool ran = WaitUntil(
      [&] {
        // The monitor can be started only on a connected link, and the flag keeps later polls from
        // asking again.
        if (link.IsConnected() && !link.MonitorStarted) link.StartMonitor();
        for (; looked < finishes.size(); ++looked)
          if (ReadSimUrl(finishes[looked].Url)) ++tileFinishes;
        return tileFinishes >= kTileFinishes;
      },
      60000);
  // Stopped before the check of ran, because a failing ASSERT leaves the test at once.
  link.Stop();
  ASSERT_TRUE(ran) << "tile requests finished: " << tileFinishes;

  // What the URLs say, read here on their own.
  std::map<std::string, std::array<TZoomCounts, kMaxTileZoom + 1>> expected;
  std::map<std::tuple<std::string, int, std::uint32_t, std::uint32_t>, std::string> newestFile;
  std::vector<std::pair<TTileXyz, TTileOutcome>> placed;
  std::set<std::string> files;
  for (const TUrlData& f : finishes) {
    const std::optional<TSeenTile> seen = ReadSimUrl(f.Url);
    if (!seen) continue;
    TZoomCounts& zoom = expected[seen->Key][static_cast<std::size_t>(seen->Tile.Z)];
    ++zoom.Requests;
    ++zoom.ByOutcome[static_cast<std::size_t>(ExpectedOutcome(f))];
    placed.push_back({seen->Tile, ExpectedOutcome(f)});
    // The list is in order of arrival, so a later path overwrites an earlier one for the same
    // tile. A finish without a path leaves the last known file in place.
    if (!f.FilePath.empty()) {
      newestFile[{seen->Key, seen->Tile.Z, seen->Tile.X, seen->Tile.Y}] = f.FilePath;
      files.insert(f.FilePath);
    }
  }
  ASSERT_EQ(expected.size(), kSimLayers.size()) << "a layer of the simulator never came";

  std::set<std::string> counted;
  for (std::size_t i = 0; i < stats.LayerCount(); ++i) {
    const TTileLayer& layer = stats.Layer(i);
    // A layer known only from requests that had started when the link stopped has no counterpart
    // in the expectation.
    if (layer.Total().Requests == 0) continue;
    counted.insert(layer.Key);
    // Has to come before the lookup below, since operator[] would quietly add an empty entry for
    // an unknown key.
    ASSERT_EQ(expected.count(layer.Key), 1u) << "not a layer of the simulator: " << layer.Key;
    for (int z = 0; z <= kMaxTileZoom; ++z) {
      const TZoomCounts& want = expected[layer.Key][static_cast<std::size_t>(z)];
      const TZoomCounts& got = layer.Zooms[static_cast<std::size_t>(z)];
      EXPECT_EQ(got.Requests, want.Requests) << layer.Key << " z" << z;
      EXPECT_EQ(got.ByOutcome, want.ByOutcome) << layer.Key << " z" << z;
    }
  }
  // Each counted key was found among the expected ones, so equal sizes mean that no layer is
  // missing.
  EXPECT_EQ(counted.size(), kSimLayers.size());

  // The files it named are there, as pictures, and each tile keeps its newest.
  ASSERT_FALSE(files.empty());
  for (const std::string& path : files) {
    ASSERT_TRUE(QString::fromStdString(path).startsWith(cache.path())) << path;
    QImageReader reader(QString::fromStdString(path));
    // Looks at the bytes and not at the extension, so a file passes only if its content really is
    // a picture.
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.read().size(), QSize(256, 256)) << path;
  }
  for (std::size_t i = 0; i < stats.TileCount(); ++i) {
    const TTileRecord& r = stats.Tile(i);
    // The stats name a layer by index and the expectation by key, hence the detour. A tile whose
    // file was never named must give an empty path.
    const auto want = newestFile.find({stats.Layer(r.Layer()).Key, r.Z(), r.X, r.Y});
    EXPECT_EQ(stats.TilePath(r), want == newestFile.end() ? std::string() : want->second);
  }

  // The busiest cell at zoom 8, on the page drawn offscreen, has its outcome's deepest colour.
  constexpr int kZoom = 8;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::array<std::uint64_t, kTileOutcomeCount>>
      cells;
  for (const auto& [tile, outcome] : placed) {
    // A tile above zoom 8 covers several cells and is left out. Deeper ones are folded into the
    // cell that holds them: 10/619/320 shifted by 2 is 8/154/80.
    if (tile.Z < kZoom) continue;
    const int shift = tile.Z - kZoom;
    ++cells[{tile.X >> shift, tile.Y >> shift}][static_cast<std::size_t>(outcome)];
  }
  ASSERT_FALSE(cells.empty());
  const auto total = [](const std::array<std::uint64_t, kTileOutcomeCount>& c) {
    std::uint64_t sum = 0;
    for (const std::uint64_t n : c) sum += n;
    return sum;
  };
  auto busiest = cells.begin();
  // The strict comparison keeps the first cell in key order when two have the same total.
  for (auto it = cells.begin(); it != cells.end(); ++it)
    if (total(it->second) > total(busiest->second)) busiest = it;
  TCellCounts counts;
  counts.ByOutcome = busiest->second;
  // Strength 1.0 is the colour's deepest, which the cell with the most requests gets.
  const QColor want = TTileMap::CellColor(counts.Dominant(), 1.0);

  TTmsMarks marks;
  TTilesPage page(&stats, &marks);
  page.resize(1100, 700);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // Pictures under the colours would mix with them, and the exact comparison of pixels below would
  // fail.
  page.chbShowCached->setChecked(false);
  TTileMapView& view = page.mapTiles->View();
  view.SetZoom(kZoom);
  // The view's world runs from 0 to 1 on both axes and is 256 cells wide at zoom 8. Half a cell is
  // added to hit the middle: column 154 gives 154.5 / 256 = 0.6035.
  const double side = std::ldexp(1.0, kZoom);
  view.SetCenter((busiest->first.first + 0.5) / side, (busiest->first.second + 0.5) / side);
  page.mapTiles->ViewChanged();
  page.Refresh();
  const QImage picture = page.grab().toImage();
  // The cell's rectangle is in the map's own coordinates but the picture is of the whole page, so
  // it is moved by the map's place on the page.
  const QRectF cell = view.CellOnScreen(busiest->first.first, busiest->first.second)
                          .translated(page.mapTiles->mapTo(&page, QPoint(0, 0)));
  // 25 points between 23% and 77% of the cell's width and height, clear of its borders. Up to ten
  // may be covered by something else drawn there.
  int hits = 0;
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j)
      if (picture
              .pixelColor(QPointF(cell.left() + cell.width() * (0.1 + 0.8 * i / 6),
                                  cell.top() + cell.height() * (0.1 + 0.8 * j / 6))
                              .toPoint())
              .rgb() == want.rgb())
        ++hits;
  EXPECT_GE(hits, 15) << "cell " << busiest->first.first << "/" << busiest->first.second;
  EXPECT_EQ(page.SortedLayers()->rowCount(), static_cast<int>(kSimLayers.size()));
}

}  // namespace
