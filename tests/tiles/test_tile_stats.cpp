// SPDX-License-Identifier: GPL-3.0-or-later
// Counting tile requests: per layer and zoom at the finish, per distinct tile with its newest
// cached file, within the bounds on tiles, layers and paths.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "server_events.h"
#include "tiles/tile_stats.h"

namespace {

const std::string kOsm = "https://tile.example-osm.test/{z}/{x}/{y}.png";
const std::string kGoogle = "http://mt{s}.example-tiles.test/vt/lyrs=m&x={x}&y={y}&z={z}";

std::string Osm(int z, std::uint32_t x, std::uint32_t y) {
  return "https://tile.example-osm.test/" + std::to_string(z) + "/" + std::to_string(x) + "/" +
         std::to_string(y) + ".png";
}

const TTileLayer* FindLayer(const TTileStats& stats, const std::string& key) {
  for (std::size_t i = 0; i < stats.LayerCount(); ++i)
    if (stats.Layer(i).Key == key) return &stats.Layer(i);
  return nullptr;
}

const TTileRecord* FindRecord(const TTileStats& stats, const std::string& key,
                              const TTileXyz& tile) {
  for (std::size_t i = 0; i < stats.LayerCount(); ++i) {
    if (stats.Layer(i).Key != key) continue;
    const std::optional<std::size_t> found = stats.FindTile(static_cast<std::uint16_t>(i), tile);
    return found ? &stats.Tile(*found) : nullptr;
  }
  return nullptr;
}

class TileStats : public ::testing::Test {
 protected:
  // A whole request: its start with the URL, its finish without one.
  void Request(const std::string& url, std::uint16_t http, std::uint64_t inet, std::uint64_t cache,
               const std::string& path = {}, std::uint32_t error = 0) {
    const std::int32_t id = FNextId++;
    FStats.HandleUrlData(StartEvent(id, url));
    FStats.HandleUrlData(FinishEvent(id, http, inet, cache, error, {}, path));
  }

  std::int32_t FNextId = 1;
  TTileStats FStats;
};

TEST_F(TileStats, CountsEachFinishedRequestByLayerZoomAndOutcome) {
  const std::uint64_t before = FStats.Generation();
  Request(Osm(12, 2474, 1282), 200, 1000, 0);    // network
  Request(Osm(12, 2474, 1282), 200, 0, 300);     // cache
  Request(Osm(12, 2475, 1282), 200, 500, 200);   // both
  Request(Osm(12, 2475, 1282), 404, 120, 0);     // an HTTP error
  Request(Osm(13, 1, 1), 200, 0, 0, {}, 10053);  // a socket error wins over 200
  Request(Osm(13, 1, 1), 200, 0, 0);             // no bytes at all
  Request(Osm(13, 1, 1), 0, 0, 0);               // no answer
  Request("http://mt2.example-tiles.test/vt/lyrs=m&x=4&y=2&z=3", 200, 0, 50);
  Request("http://example-web.test/index.html", 200, 7000, 0);  // no tile: not counted
  // Started only: counts nothing yet.
  FStats.HandleUrlData(StartEvent(FNextId++, Osm(14, 0, 0)));
  EXPECT_GT(FStats.Generation(), before);

  const TTileLayer* osm = FindLayer(FStats, kOsm);
  ASSERT_NE(osm, nullptr);
  const TZoomCounts& z12 = osm->Zooms[12];
  EXPECT_EQ(z12.Requests, 4u);
  EXPECT_EQ(z12.Count(TTileOutcome::Network), 1u);
  EXPECT_EQ(z12.Count(TTileOutcome::Cache), 1u);
  EXPECT_EQ(z12.Count(TTileOutcome::Both), 1u);
  EXPECT_EQ(z12.Count(TTileOutcome::Error), 1u);
  EXPECT_EQ(z12.NetBytes, 1620u);
  EXPECT_EQ(z12.CacheBytes, 500u);
  EXPECT_EQ(z12.Bytes(), 2120u);
  EXPECT_DOUBLE_EQ(z12.HitRatio().value(), 0.5);  // cache and both, of four
  const TZoomCounts& z13 = osm->Zooms[13];
  EXPECT_EQ(z13.Requests, 3u);
  EXPECT_EQ(z13.Count(TTileOutcome::Error), 2u);
  EXPECT_EQ(z13.Count(TTileOutcome::None), 1u);
  EXPECT_EQ(osm->Zooms[14].Requests, 0u);
  EXPECT_EQ(osm->Total().Requests, 7u);
  EXPECT_EQ(osm->DistinctTiles, 3u);

  const TTileLayer* google = FindLayer(FStats, kGoogle);
  ASSERT_NE(google, nullptr);
  EXPECT_EQ(google->Zooms[3].Count(TTileOutcome::Cache), 1u);
  EXPECT_EQ(FStats.ZoomTotals()[12].Requests, 4u);
  EXPECT_EQ(FStats.ZoomTotals()[3].Requests, 1u);
  EXPECT_FALSE(TZoomCounts().HitRatio().has_value());

  const TTileRecord* tile = FindRecord(FStats, kOsm, {12, 2474, 1282});
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->Requests(), 2u);
  EXPECT_EQ(tile->Count(TTileOutcome::Network), 1u);
  EXPECT_EQ(tile->Count(TTileOutcome::Cache), 1u);
  EXPECT_EQ(FStats.TileCount(), 4u);
}

TEST_F(TileStats, AFinishNamesItsOwnTileWhenItsStartWasNotSeen) {
  // Finishes with their URL, no start: counted by that URL.
  FStats.HandleUrlData(FinishEvent(50, 200, 10, 0, 0, Osm(5, 1, 2)));
  // Nor a URL: nothing to count.
  FStats.HandleUrlData(FinishEvent(51, 200, 10, 0));
  // Two requests whose Ids share a place: the older one's finish needs its own URL.
  FStats.HandleUrlData(StartEvent(7, Osm(6, 1, 1)));
  FStats.HandleUrlData(StartEvent(7 + 4096, Osm(6, 2, 2)));
  FStats.HandleUrlData(FinishEvent(7, 200, 10, 0, 0, Osm(6, 1, 1)));
  FStats.HandleUrlData(FinishEvent(7 + 4096, 200, 10, 0));
  // A second start of an Id counts where the second one points.
  FStats.HandleUrlData(StartEvent(9, Osm(7, 1, 1)));
  FStats.HandleUrlData(StartEvent(9, "http://example-web.test/index.html"));
  FStats.HandleUrlData(FinishEvent(9, 200, 10, 0));
  // A finish counts once: a repeat without URL finds no start any more.
  FStats.HandleUrlData(FinishEvent(9, 200, 10, 0));

  const TTileLayer* osm = FindLayer(FStats, kOsm);
  ASSERT_NE(osm, nullptr);
  EXPECT_EQ(osm->Zooms[5].Requests, 1u);
  EXPECT_EQ(osm->Zooms[6].Requests, 2u);
  EXPECT_EQ(osm->Zooms[7].Requests, 0u);
  EXPECT_NE(FindRecord(FStats, kOsm, {6, 1, 1}), nullptr);
  EXPECT_NE(FindRecord(FStats, kOsm, {6, 2, 2}), nullptr);
}

TEST_F(TileStats, KeepsTheNewestCachedFilePerTile) {
  const struct {
    std::string Url;
    TTileXyz Tile;
    std::string Path;
  } cases[] = {
      {Osm(12, 2474, 1282), {12, 2474, 1282}, "/var/cache/vantorix/tiles/osm/12/2474/1282.png"},
      {Osm(12, 2475, 1283), {12, 2475, 1283}, "/var/cache/vantorix/tiles/osm/12/2475/1283.png"},
      // The numbers may come in any order, and equal ones find their own places.
      {Osm(3, 3, 3), {3, 3, 3}, "/cache/3/3/3.png"},
      {Osm(3, 4, 2), {3, 4, 2}, "/cache/v3/osm/z3/2_4.png"},
      // A quadkey in the path; and a file named by hash, kept as it is.
      {"http://h.example/tiles/a0231.jpeg", {4, 3, 6}, "/c/bing/0231.jpeg"},
      {Osm(5, 9, 9), {5, 9, 9}, "/c/ab/cdef0123456789.png"},
      {Osm(6, 1, 1), {6, 1, 1}, std::string("/c/\x01z/6/1/1.png")},
      {Osm(7, 1, 1), {7, 1, 1}, "/кэш/слой/7/1/1.png"},
  };
  for (const auto& c : cases) Request(c.Url, 200, 0, 10, c.Path);
  for (const auto& c : cases) {
    const std::string key = RecognizeTile(c.Url)->LayerKey;
    const TTileRecord* tile = FindRecord(FStats, key, c.Tile);
    ASSERT_NE(tile, nullptr) << c.Path;
    EXPECT_EQ(FStats.TilePath(*tile), c.Path);
  }

  // A later file replaces the first; a finish without one leaves it.
  Request(Osm(12, 2474, 1282), 200, 0, 10, "/new/place/1282.png");
  Request(Osm(12, 2474, 1282), 200, 10, 0);
  const TTileRecord* tile = FindRecord(FStats, kOsm, {12, 2474, 1282});
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(FStats.TilePath(*tile), "/new/place/1282.png");
  // Without a file: no path.
  Request(Osm(2, 1, 1), 200, 10, 0);
  EXPECT_EQ(FStats.TilePath(*FindRecord(FStats, kOsm, {2, 1, 1})), "");
  // A path past any a tile server makes is not kept.
  Request(Osm(2, 1, 1), 200, 0, 10, "/" + std::string(5000, 'p') + ".png");
  EXPECT_EQ(FStats.TilePath(*FindRecord(FStats, kOsm, {2, 1, 1})), "");
}

// The quick ways (a known layer's template, the pages known to be none, the tiles lately counted)
// count exactly as reading every URL the long way would, whatever comes mixed in.
TEST(TileStatsQuick, CountAsTheLongWay) {
  const std::vector<std::string> forms = {
      "http://mt%s.example-tiles.test/vt/lyrs=m&x=%x&y=%y&z=%z",
      "http://MT%s.Example-Tiles.test/vt/lyrs=m&x=%x&y=%y&z=%z",
      "http://u:p@mt%s.example-tiles.test/vt/lyrs=m&x=%x&y=%y&z=%z",
      "http://mt%s.example-tiles.test/vt/lyrs=s&x=%x&y=%y&z=%z",
      "https://%m.tile.example.org/%z/%x/%y.png",
      "https://%m.tile.example.org/%z/%x/%y.png#frag",
      "https://tile.example.org/%z/%x/%y.png",
      "https://tile.example.org/%z/%x/%y.png?v=%s",
      "http://ecn.t%s.example.com/tiles/a%q.jpeg?g=1",
      "http://h.example/wmts?TileMatrix=EPSG:3857:%z&TileRow=%y&TileCol=%x",
      "http://example-web.test/index.html",
      "http://example-web.test/app.%s.js",
      "https://tile.example.org/%z/%x/%Y.png",  // y out of range at times
      "http:///%z/%x/%y.png",                   // no authority at all
      "/%z/%x/%y.png",                          // nor a scheme
      "HTTP://tile.example.org/%z/%x/%y.png",
  };
  std::mt19937 rng(7);
  const auto pick = [&rng](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
  };
  TTileStats stats(300);
  std::map<std::pair<std::string, int>, std::uint64_t> expected;
  std::map<std::pair<std::string, int>, std::uint64_t> expectedTiles;
  for (int i = 0; i < 4000; ++i) {
    const std::string& form = forms[static_cast<std::size_t>(pick(0, forms.size() - 1))];
    const int z = pick(1, 6);
    const std::uint32_t x = static_cast<std::uint32_t>(pick(0, (1 << z) - 1));
    const std::uint32_t y = static_cast<std::uint32_t>(pick(0, (1 << z) - 1));
    std::string url;
    for (std::size_t k = 0; k < form.size(); ++k) {
      if (form[k] != '%' || k + 1 == form.size()) {
        url += form[k];
        continue;
      }
      switch (form[++k]) {
        case 's': url += std::to_string(pick(0, 3)); break;
        case 'm': url += static_cast<char>('a' + pick(0, 2)); break;
        case 'z': url += std::to_string(z); break;
        case 'x': url += std::to_string(x); break;
        case 'y': url += std::to_string(y); break;
        case 'Y': url += std::to_string(y + (1u << z) * static_cast<unsigned>(pick(0, 1))); break;
        case 'q': url += EncodeQuadkey({z, x, y}); break;
      }
    }
    stats.HandleUrlData(StartEvent(i, url));
    stats.HandleUrlData(FinishEvent(i, 200, 10, 0));
    if (const std::optional<TTileAddress> slow = RecognizeTile(url))
      ++expected[{slow->LayerKey, slow->Tile.Z}];
  }
  std::map<std::pair<std::string, int>, std::uint64_t> counted;
  for (std::size_t i = 0; i < stats.LayerCount(); ++i)
    for (int z = 0; z <= kMaxTileZoom; ++z)
      if (const std::uint64_t n = stats.Layer(i).Zooms[static_cast<std::size_t>(z)].Requests)
        counted[{stats.Layer(i).Key, z}] = n;
  EXPECT_EQ(counted, expected);
  EXPECT_TRUE(stats.Full());
  // The kept tiles' counts add up to what their layers and zooms got while they were kept: each
  // is at least one and at most its zoom's.
  std::uint64_t kept = 0;
  for (std::size_t i = 0; i < stats.TileCount(); ++i) {
    const TTileRecord& r = stats.Tile(i);
    EXPECT_GE(r.Requests(), 1u);
    EXPECT_LE(r.Requests(), stats.Layer(r.Layer()).Zooms[static_cast<std::size_t>(r.Z())].Requests);
    kept += r.Requests();
  }
  EXPECT_GT(kept, 300u);
}

TEST(TileStatsBound, BeyondTheBoundNewTilesCountOnlyInTheTables) {
  TTileStats stats(100);
  std::int32_t id = 1;
  for (std::uint32_t x = 0; x < 150; ++x) {
    stats.HandleUrlData(StartEvent(id, Osm(10, x, 5)));
    stats.HandleUrlData(
        FinishEvent(id++, 200, 0, 10, 0, {}, "/c/10/" + std::to_string(x) + "/5.png"));
  }
  EXPECT_EQ(stats.TileCount(), 100u);
  EXPECT_TRUE(stats.Full());
  // Kept tiles still count; new ones only in the layer and zoom figures.
  stats.HandleUrlData(FinishEvent(id++, 200, 0, 10, 0, Osm(10, 0, 5)));
  stats.HandleUrlData(FinishEvent(id++, 200, 0, 10, 0, Osm(10, 149, 5)));
  EXPECT_EQ(stats.ZoomTotals()[10].Requests, 152u);
  EXPECT_EQ(stats.Tile(0).Requests(), 2u);
  EXPECT_EQ(stats.TileCount(), 100u);
  EXPECT_EQ(stats.Layer(0).DistinctTiles, 100u);

  stats.Clear();
  EXPECT_EQ(stats.TileCount(), 0u);
  EXPECT_EQ(stats.LayerCount(), 0u);
  EXPECT_FALSE(stats.Full());
  EXPECT_EQ(stats.ZoomTotals()[10].Requests, 0u);
}

TEST(TileStatsBound, AMillionTilesFitInAboutFiftyMegabytes) {
  TTileStats stats;
  TUrlData finish = FinishEvent(0, 200, 0, 100);
  const std::uint32_t side = 1024;  // zoom 10: a million tiles and a few more
  for (std::uint32_t i = 0; i < side * side + 10; ++i) {
    const std::uint32_t x = i % side, y = (i / side) % side;
    finish.Url = Osm(i < side * side ? 10 : 11, x, y);
    finish.FilePath =
        "/var/cache/vantorix/tiles/osm/10/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
    stats.HandleUrlData(finish);
  }
  EXPECT_EQ(stats.TileCount(), kMaxTiles);
  EXPECT_TRUE(stats.Full());
  EXPECT_LE(stats.MemoryBytes(), 52u << 20);
  EXPECT_EQ(stats.ZoomTotals()[10].Requests, side * side);
  EXPECT_EQ(stats.TilePath(stats.Tile(kMaxTiles - 1)),
            "/var/cache/vantorix/tiles/osm/10/" + std::to_string((kMaxTiles - 1) % side) + "/" +
                std::to_string((kMaxTiles - 1) / side) + ".png");
}

TEST(TileStatsBound, LayersPastTheBoundShareOneRow) {
  TTileStats stats;
  std::int32_t id = 1;
  for (std::size_t i = 0; i < kMaxTileLayers + 100; ++i) {
    const std::string url = "http://h.example/l" + std::to_string(i) + "/3/4/2.png";
    stats.HandleUrlData(FinishEvent(id++, 200, 10, 0, 0, url));
  }
  ASSERT_EQ(stats.LayerCount(), kMaxTileLayers);
  const TTileLayer& other = stats.Layer(kMaxTileLayers - 1);
  EXPECT_TRUE(other.IsOther);
  EXPECT_TRUE(other.Key.empty());
  EXPECT_EQ(other.Total().Requests, 101u);
  EXPECT_EQ(stats.Layer(0).Total().Requests, 1u);
}

TEST_F(TileStats, ClearForgetsRequestsInFlight) {
  FStats.HandleUrlData(StartEvent(1, Osm(3, 1, 1)));
  FStats.Clear();
  FStats.HandleUrlData(FinishEvent(1, 200, 10, 0));
  EXPECT_EQ(FStats.LayerCount(), 0u);
  EXPECT_EQ(FStats.TileCount(), 0u);
}

// A server may name tiles at zoom 32 that differ only in the high bits of x. They spread over
// the index's places instead of piling up in a few, whatever the seed, and the seed moves them.
TEST(TileIndexHash, TilesApartOnlyInHighBitsSpreadOverTheIndex) {
  constexpr std::uint64_t kPlaces = std::uint64_t{1} << 21;
  std::vector<std::uint64_t> bySeed[2];
  for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{0x0123456789ABCDEF}}) {
    std::set<std::uint64_t> places;
    for (std::uint32_t high = 0; high < 16384; ++high) {
      const std::uint64_t place = TileIndexHash(seed, 0, {32, (high << 18) | 5, 7}) % kPlaces;
      places.insert(place);
      bySeed[seed == 0 ? 0 : 1].push_back(place);
    }
    EXPECT_GT(places.size(), 16000u) << seed;
  }
  EXPECT_NE(bySeed[0], bySeed[1]);
}

}  // namespace
