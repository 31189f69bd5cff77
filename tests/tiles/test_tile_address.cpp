// SPDX-License-Identifier: GPL-3.0-or-later
// Tile addresses in URLs: every scheme, the layer keys, TMS, quadkeys, numbers out of range, and
// every URL the simulated server makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tiles/tile_address.h"

namespace {

struct TCase {
  const char* Url;
  bool Tile;
  int Z = 0;
  std::uint32_t X = 0;
  std::uint32_t Y = 0;
  const char* Key = "";
  std::uint32_t TmsY = 0;  // y on the map when the layer counts from the south
};

const TCase kCases[] = {
    // What the simulator asks for: its six tile layers, then its web pages, scripts and APIs.
    {"http://mt0.example-tiles.test/vt/lyrs=m&x=19790&y=10485&z=15", true, 15, 19790, 10485,
     "http://mt{s}.example-tiles.test/vt/lyrs=m&x={x}&y={y}&z={z}", 22282},
    {"http://mt3.example-tiles.test/vt/lyrs=m&x=4&y=2&z=3", true, 3, 4, 2,
     "http://mt{s}.example-tiles.test/vt/lyrs=m&x={x}&y={y}&z={z}", 5},
    {"http://khm1.example-tiles.test/kh/v=934&x=309&y=164&z=9", true, 9, 309, 164,
     "http://khm{s}.example-tiles.test/kh/v=934&x={x}&y={y}&z={z}", 347},
    {"https://tile.example-osm.test/12/2474/1282.png", true, 12, 2474, 1282,
     "https://tile.example-osm.test/{z}/{x}/{y}.png", 2813},
    {"http://maps.example-tiles.test/слой/схема/5/19/10.png", true, 5, 19, 10,
     "http://maps.example-tiles.test/слой/схема/{z}/{x}/{y}.png", 21},
    {"https://wmts.example-maps.test/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=relief"
     "&STYLE=default&TILEMATRIXSET=GoogleMapsCompatible&TILEMATRIX=EPSG:3857:9&TILEROW=166"
     "&TILECOL=309&FORMAT=image/png",
     true, 9, 309, 166,
     "https://wmts.example-maps.test/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=relief"
     "&STYLE=default&TILEMATRIXSET=GoogleMapsCompatible&TILEMATRIX=EPSG:3857:{z}&TILEROW={y}"
     "&TILECOL={x}&FORMAT=image/png",
     345},
    {"http://ecn.t2.example-tiles.test/tiles/a120203.jpeg?g=1234", true, 6, 33, 21,
     "http://ecn.t{s}.example-tiles.test/tiles/a{q}.jpeg?g=1234", 42},
    {"http://example-web.test/index.html", false},
    {"https://static.example-web.test/js/app.3f9c2e.js", false},
    {"https://static.example-web.test/css/site.css", false},
    {"http://example-web.test/images/logo.png", false},
    {"https://fonts.example-web.test/s/roboto/v30/regular.woff2", false},
    {"http://ru.example-web.test/карты/обзор.html", false},
    {"https://api.example-web.test/v1/geocode?q=Москва", false},
    {"http://ru.example-web.test/новости/2024/лента.xml", false},
    {"http://downloads.example-web.test/maps/planet-latest.osm.pbf", false},
    // The simulator's padding for huge URLs is a fragment, which no key keeps.
    {"https://tile.example-osm.test/3/4/2.png#pppppppppp", true, 3, 4, 2,
     "https://tile.example-osm.test/{z}/{x}/{y}.png", 5},

    // Path XYZ: with or without an extension, a scale after y, a URL without a host.
    {"http://a.tile.example.org/3/4/2", true, 3, 4, 2, "http://{s}.tile.example.org/{z}/{x}/{y}",
     5},
    {"https://x.example.org/tiles/3/4/2@2x.png", true, 3, 4, 2,
     "https://x.example.org/tiles/{z}/{x}/{y}@2x.png", 5},
    {"/tiles/0/0/0.png", true, 0, 0, 0, "/tiles/{z}/{x}/{y}.png", 0},
    {"http://127.0.0.1:8080/3/4/2.png", true, 3, 4, 2, "http://127.0.0.1:8080/{z}/{x}/{y}.png", 5},
    {"http://[::1]:8080/3/4/2.png", true, 3, 4, 2, "http://[::1]:8080/{z}/{x}/{y}.png", 5},
    // The host lower-cased, its user gone, its port kept; the rest as it was.
    {"http://user:secret@MT1.Example.COM:8080/VT/3/4/2.PNG?Key=AbC", true, 3, 4, 2,
     "http://mt{s}.example.com:8080/VT/{z}/{x}/{y}.PNG?Key=AbC", 5},
    {"http://1.base.maps.example.com/maptile/3/4/2/256/png", false},  // numbers not at the end
    {"http://1.base.maps.example.com/maptile/3/4/2", true, 3, 4, 2,
     "http://{s}.base.maps.example.com/maptile/{z}/{x}/{y}", 5},
    {"http://tiles1.example/3/4/2.png", true, 3, 4, 2, "http://tiles1.example/{z}/{x}/{y}.png",
     5},  // the domain's own labels are never merged

    // Query XYZ: any order and case, zoom for z, other parameters kept, the first of a repeat.
    {"http://h.example/tile?Z=3&Y=2&X=4&style=a", true, 3, 4, 2,
     "http://h.example/tile?Z={z}&Y={y}&X={x}&style=a", 5},
    {"http://h.example/get?zoom=5&x=3&y=7", true, 5, 3, 7,
     "http://h.example/get?zoom={z}&x={x}&y={y}", 24},
    {"http://h.example/get?x=1&x=9&y=0&z=1", true, 1, 1, 0,
     "http://h.example/get?x={x}&x=9&y={y}&z={z}", 1},
    {"http://h.example/get?x=1&y=0", false},        // no zoom
    {"http://h.example/get?x=a&y=0&z=1", false},    // not a number
    {"http://h.example/get?x=&y=0&z=1", false},     // empty
    {"http://h.example/get?x=-1&y=0&z=1", false},   // negative
    {"http://h.example/get?x=0x1&y=0&z=1", false},  // hexadecimal
    {"http://h.example/?q=a&x=1&y=1&z=1", true, 1, 1, 1, "http://h.example/?q=a&x={x}&y={y}&z={z}",
     0},

    // WMTS KVP: the matrix's last number; row is y, column x.
    {"http://h.example/wmts?tilematrix=12&tilerow=1282&tilecol=2474", true, 12, 2474, 1282,
     "http://h.example/wmts?tilematrix={z}&tilerow={y}&tilecol={x}", 2813},
    {"http://h.example/ows?TileCol=4&TileRow=2&TileMatrix=GoogleMapsCompatible:3", true, 3, 4, 2,
     "http://h.example/ows?TileCol={x}&TileRow={y}&TileMatrix=GoogleMapsCompatible:{z}", 5},
    {"http://h.example/wmts?tilematrix=abc&tilerow=1&tilecol=1", false},
    // WMTS REST: a "wmts" segment, then …/{matrix}/{row}/{col}.ext.
    {"https://h.example/geo/WMTS/1.0.0/ortho/default/GoogleMapsCompatible/12/1282/2474.jpeg", true,
     12, 2474, 1282,
     "https://h.example/geo/WMTS/1.0.0/ortho/default/GoogleMapsCompatible/{z}/{y}/{x}.jpeg", 2813},
    {"https://h.example/wmts/layer/EPSG:3857:3/2/4.png", true, 3, 4, 2,
     "https://h.example/wmts/layer/EPSG:3857:{z}/{y}/{x}.png", 5},

    // Quadkeys: digit by digit, bit 0 to x, bit 1 to y.
    {"http://h.example/t?quadkey=213", true, 3, 3, 5, "http://h.example/t?quadkey={q}", 2},
    {"http://h.example/t?qk=0", true, 1, 0, 0, "http://h.example/t?qk={q}", 1},
    {"http://h.example/t?QK=3", true, 1, 1, 1, "http://h.example/t?QK={q}", 0},
    {"http://h.example/tiles/a0231.jpeg", true, 4, 3, 6, "http://h.example/tiles/a{q}.jpeg", 9},
    {"http://h.example/tiles/r120", true, 3, 4, 2, "http://h.example/tiles/r{q}", 5},
    {"http://h.example/t?quadkey=33333333333333333333333333333333", true, 32, 4294967295u,
     4294967295u, "http://h.example/t?quadkey={q}", 0},
    {"http://h.example/t?quadkey=333333333333333333333333333333330", false},  // 33 levels
    {"http://h.example/t?quadkey=", false},
    {"http://h.example/t?quadkey=0124", false},
    {"http://h.example/css/v2.css", false},  // a letter and a digit, but no picture
    {"http://h.example/tiles/a0231x.png", false},

    // Out of range and overflowing numbers are no tile, whatever their size.
    {"/3/8/1.png", false},
    {"/3/7/8.png", false},
    {"/0/1/0.png", false},
    {"/33/0/0.png", false},
    {"/2024/10/15.html", false},
    {"/3/-1/2.png", false},
    {"/32/4294967295/4294967295.png", true, 32, 4294967295u, 4294967295u, "/{z}/{x}/{y}.png", 0},
    {"/32/4294967296/0.png", false},
    {"/5/99999999999999999999999999999999999999/1.png", false},
    {"/99999999999999999999999999999999999999/0/0.png", false},
    {"http://h.example/get?x=18446744073709551617&y=1&z=5", false},
    {"http://h.example/get?x=1&y=1&z=4294967299", false},
    {"http://h.example/wmts?tilematrix=EPSG:3857:99999999999999999999&tilerow=0&tilecol=0", false},
    {"", false},
    {"/", false},
    {"http://h.example", false},
};

TEST(TileAddress, EverySchemeAndEverySimulatorUrl) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Url);
    const std::optional<TTileAddress> address = RecognizeTile(c.Url);
    ASSERT_EQ(address.has_value(), c.Tile);
    if (!c.Tile) continue;
    EXPECT_EQ(address->Tile, (TTileXyz{c.Z, c.X, c.Y}));
    EXPECT_EQ(address->LayerKey, c.Key);
    EXPECT_EQ(FlipY(c.Z, c.Y), c.TmsY);
    EXPECT_EQ(FlipY(c.Z, FlipY(c.Z, c.Y)), c.Y);
  }
}

// A layer's template reads a URL only when the long way gives it the same key, and then the same
// tile: across every URL of the table, and URLs made to look alike.
TEST(TileAddress, ATemplateReadsExactlyWhatTheLongWayReads) {
  std::vector<std::string> urls;
  for (const TCase& c : kCases) urls.push_back(c.Url);
  for (const char* extra : {
           "http://mt1.example-tiles.test/vt/lyrs=m&x=7&y=0&z=3",
           "http://MT2.Example-Tiles.TEST/vt/lyrs=m&x=7&y=0&z=3",    // the host in any case
           "http://mt100.example-tiles.test/vt/lyrs=m&x=7&y=0&z=3",  // three digits: no server
           "http://u@mt1.example-tiles.test/vt/lyrs=m&x=7&y=0&z=3",
           "http://mt1.example-tiles.test/vt/lyrs=m&x=8&y=0&z=3",  // out of range
           "http://mt1.example-tiles.test/vt/lyrs=m&x=7&y=0&z=3#frag",
           "http://mt1.example-tiles.test/vt/lyrs=m&x=07&y=0&z=3",
           "http://mt1.example-tiles.test/vt/lyrs=m&x=000000000007&y=0&z=3",
           "http://mt1.example-tiles.test/vt/lyrs=m&x=7&y=0&z=3&extra",
           "https://tile.example-osm.test/4/15/15.png",
           "https://tile.example-osm.test/4/15/16.png",
           "https://tile.example-osm.test/4/15/15.png.png",
           "https://tile.example-osm.test/4/15/15.jpg",
           "http://B.tile.example.org/3/4/2",
           "http://e.tile.example.org/3/4/2",
           "http://ecn.t3.example-tiles.test/tiles/a0123.jpeg?g=1234",
           "http://ecn.t3.example-tiles.test/tiles/a0124.jpeg?g=1234",
           "http://ecn.t3.example-tiles.test/tiles/a.jpeg?g=1234",
           "http://h.example/t?quadkey=333333333333333333333333333333330",
           "http://h.example/{s}/3/4/2.png",
           "http://h.example/1/3/4/2.png",
       })
    urls.push_back(extra);

  int read = 0;
  for (const TCase& c : kCases) {
    if (!c.Tile) continue;
    const std::optional<TTileMatch> match = MatchTile(c.Url);
    ASSERT_TRUE(match.has_value()) << c.Url;
    std::string key;
    TLayerTemplate pattern;
    BuildLayerKey(c.Url, *match, key, &pattern);
    EXPECT_EQ(key, c.Key);
    // Its own URL, unless a user named in it was left out of the key.
    if (RawAuthority(c.Url).find('@') == std::string_view::npos)
      EXPECT_EQ(ReadWithTemplate(pattern, c.Url), match->Tile) << c.Url;
    for (const std::string& url : urls) {
      const std::optional<TTileXyz> quick = ReadWithTemplate(pattern, url);
      if (!quick) continue;
      ++read;
      const std::optional<TTileAddress> slow = RecognizeTile(url);
      ASSERT_TRUE(slow.has_value()) << url << " read with the template of " << c.Url;
      EXPECT_EQ(slow->LayerKey, key) << url;
      EXPECT_EQ(slow->Tile, *quick) << url;
    }
  }
  EXPECT_GT(read, 40);
}

TEST(TileAddress, ParametersOtherThanTheCoordinatesMakeOtherLayers) {
  const auto key = [](const char* url) { return RecognizeTile(url).value().LayerKey; };
  EXPECT_NE(key("http://mt0.example.com/vt/lyrs=m&x=1&y=1&z=1"),
            key("http://mt0.example.com/vt/lyrs=s&x=1&y=1&z=1"));
  EXPECT_NE(key("http://khm0.example.com/kh/v=934&x=1&y=1&z=1"),
            key("http://khm0.example.com/kh/v=935&x=1&y=1&z=1"));
  // Servers and tiles of one layer share its key.
  EXPECT_EQ(key("http://mt0.example.com/vt/lyrs=m&x=1&y=1&z=1"),
            key("http://mt12.example.com/vt/lyrs=m&x=6&y=3&z=4"));
}

TEST(TileAddress, HugeUrlsAreNotLookedAt) {
  std::string url = "http://h.example/3/4/2.png?pad=";
  url.append(kMaxTileUrlBytes, 'p');
  EXPECT_FALSE(RecognizeTile(url).has_value());
  // Beyond a fragment, though, anything may follow.
  std::string padded = "http://h.example/3/4/2.png#";
  padded.append(1 << 20, 'p');
  EXPECT_TRUE(RecognizeTile(padded).has_value());
}

TEST(TileAddress, QuadkeysBothWays) {
  const struct {
    const char* Quadkey;
    TTileXyz Tile;
  } pairs[] = {{"", {0, 0, 0}},     {"0", {1, 0, 0}},   {"1", {1, 1, 0}},
               {"2", {1, 0, 1}},    {"3", {1, 1, 1}},   {"213", {3, 3, 5}},
               {"0231", {4, 3, 6}}, {"120", {3, 4, 2}}, {"1202102332221212", {16, 35210, 21493}}};
  for (const auto& p : pairs) {
    EXPECT_EQ(DecodeQuadkey(p.Quadkey), p.Tile) << p.Quadkey;
    EXPECT_EQ(EncodeQuadkey(p.Tile), p.Quadkey) << p.Quadkey;
  }
}

TEST(TileAddress, TilesUnderAnAncestor) {
  EXPECT_TRUE(TileIsUnder({3, 4, 2}, {3, 4, 2}));
  EXPECT_TRUE(TileIsUnder({5, 17, 11}, {3, 4, 2}));
  EXPECT_TRUE(TileIsUnder({32, 4294967295u, 0}, {0, 0, 0}));
  EXPECT_FALSE(TileIsUnder({5, 17, 12}, {3, 4, 2}));
  EXPECT_FALSE(TileIsUnder({2, 2, 1}, {3, 4, 2}));  // above, not under
}

TEST(TileAddress, BoundsInDegrees) {
  const TLatLonBounds world = TileBounds({0, 0, 0});
  EXPECT_DOUBLE_EQ(world.West, -180);
  EXPECT_DOUBLE_EQ(world.East, 180);
  EXPECT_NEAR(world.North, 85.0511, 1e-4);
  EXPECT_NEAR(world.South, -85.0511, 1e-4);
  // Moscow's centre lies in 10/619/320.
  const TLatLonBounds moscow = TileBounds({10, 619, 320});
  EXPECT_LT(moscow.West, 37.62);
  EXPECT_GT(moscow.East, 37.62);
  EXPECT_LT(moscow.South, 55.75);
  EXPECT_GT(moscow.North, 55.75);
  EXPECT_NEAR(WorldYOf(LatitudeOf(0.3)), 0.3, 1e-12);
  EXPECT_NEAR(WorldXOf(LongitudeOf(0.7)), 0.7, 1e-12);
}

}  // namespace
