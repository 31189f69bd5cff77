// SPDX-License-Identifier: GPL-3.0-or-later
// The filter's grammar and the quick toggles' combination rules.
#include <gtest/gtest.h>

#include "monitor/url_filter.h"
#include "qt_print.h"
#include "tiles/tms_marks.h"

namespace {

// Rows the cases look at.
const QString kTileUrl = QStringLiteral("http://Tiles.Example.com:8080/kh/v=937&x=1&y=2&z=3");
const QString kWebUrl = QStringLiteral("https://user@web.example.org/page?q=code:404#top");

TFilterRow Running(const QString& url) { return {url, false, false, 0, 0, 0}; }
TFilterRow Finished(const QString& url, int http, bool error, std::uint64_t inet,
                    std::uint64_t cache) {
  return {url, true, error, http, inet, cache};
}

TEST(UrlFilter, Grammar) {
  const TFilterRow tileFromNet = Finished(kTileUrl, 200, false, 100, 0);
  const TFilterRow webNotFound = Finished(kWebUrl, 404, true, 0, 0);
  const TFilterRow webRunning = Running(kWebUrl);
  const struct TCase {
    const char* Text;
    TFilterRow Row;
    bool Shown;
  } cases[] = {
      {"", tileFromNet, true},
      {"   ", tileFromNet, true},
      {"tiles", tileFromNet, true},     // substring, any case
      {"TILES kh", tileFromNet, true},  // every word must match
      {"tiles web", tileFromNet, false},
      {"-tiles", tileFromNet, false},  // excluded
      {"-tiles", webNotFound, true},
      {"-", tileFromNet, false},  // a lone minus is plain text
      {"host:example.com", tileFromNet, true},
      {"host:kh", tileFromNet, false},    // only the host counts
      {"host:8080", tileFromNet, false},  // the port is no part of the host
      {"host:user", webNotFound, false},  // nor the user
      {"host:WEB.example", webNotFound, true},
      {"host:", tileFromNet, false},  // unreadable: plain text, not in the URL
      {"code:404", webNotFound, true},
      {"code:404", tileFromNet, false},
      {"code:4xx", webNotFound, true},
      {"code:4XX", webNotFound, true},
      {"code:5xx", webNotFound, false},
      {"code:2xx", tileFromNet, true},
      {"code:404", webRunning, false},   // codes belong to finished requests
      {"code:abc", tileFromNet, false},  // plain text, not in the URL
      {"code:4", webNotFound, true},     // plain text: the URL holds "code:404"
      {"is:error", webNotFound, true},
      {"is:error", tileFromNet, false},
      {"is:ready", tileFromNet, true},
      {"is:running", webRunning, true},
      {"is:running", tileFromNet, false},
      {"is:net", tileFromNet, true},
      {"IS:NET", tileFromNet, true},
      {"is:cache", tileFromNet, false},
      {"is:net", webRunning, false},       // sources belong to finished requests
      {"is:nothing", tileFromNet, false},  // plain text
      {"is:error is:ready", webNotFound, false},
      {"\tkh\nv=937 ", tileFromNet, true},  // any blank separates words
  };
  for (const TCase& c : cases) {
    const TUrlFilter filter(QString::fromUtf8(c.Text), {});
    EXPECT_EQ(filter.Matches(c.Row), c.Shown)
        << '"' << c.Text << "\" on " << c.Row.Url.toString().toStdString();
  }
  EXPECT_FALSE(TUrlFilter(QStringLiteral("  "), {}).IsActive());
  EXPECT_TRUE(TUrlFilter(QStringLiteral("x"), {}).IsActive());
}

TEST(UrlFilter, TogglesCombineByOrWithinAGroupAndByAndAcross) {
  const TFilterRow running = Running(kTileUrl);
  const TFilterRow ready = Finished(kTileUrl, 200, false, 0, 10);
  const TFilterRow error = Finished(kTileUrl, 500, true, 0, 0);
  const TFilterRow both = Finished(kTileUrl, 200, false, 5, 10);
  const TFilterRow net = Finished(kTileUrl, 200, false, 5, 0);
  const struct TCase {
    TFilterToggles Toggles;
    TFilterRow Row;
    bool Shown;
  } cases[] = {
      {{kShowRunning, 0}, running, true},
      {{kShowRunning, 0}, ready, false},
      {{kShowRunning | kShowError, 0}, error, true},
      {{kShowRunning | kShowError, 0}, ready, false},
      {{0, kFromCache}, ready, true},
      {{0, kFromCache}, both, false},
      {{0, kFromCache | kFromBoth}, both, true},
      {{0, kFromNet}, running, false},  // a running request has no source yet
      {{kShowReady, kFromNet}, net, true},
      {{kShowReady, kFromNet}, ready, false},
      {{kShowError, kFromNet}, net, false},
      {{0, kFromNet | kFromCache | kFromBoth}, error, false},  // no bytes from anywhere
  };
  for (const TCase& c : cases) {
    const TUrlFilter filter(QString(), c.Toggles);
    EXPECT_TRUE(filter.IsActive());
    EXPECT_EQ(filter.Matches(c.Row), c.Shown)
        << "states " << c.Toggles.States << " sources " << c.Toggles.Sources;
  }
  // The toggles and the box combine by AND.
  EXPECT_FALSE(TUrlFilter(QStringLiteral("web"), {kShowRunning, 0}).Matches(running));
  EXPECT_TRUE(TUrlFilter(QStringLiteral("tiles"), {kShowRunning, 0}).Matches(running));
}

TEST(UrlFilter, TileZoomAndLayerTerms) {
  const TFilterRow osm =
      Finished(QStringLiteral("https://tile.example-osm.test/12/2474/1282.png"), 200, false, 0, 9);
  const TFilterRow google =
      Running(QStringLiteral("http://mt1.example-tiles.test/vt/lyrs=m&x=4&y=2&z=3"));
  const TFilterRow web = Finished(kWebUrl, 200, false, 10, 0);
  const TFilterRow notes = Running(QStringLiteral("http://notes.example/tile:3/8/2/z:40"));
  const struct TCase {
    const char* Text;
    TFilterRow Row;
    bool Shown;
  } cases[] = {
      {"tile:12/2474/1282", osm, true},
      {"tile:11/1237/641", osm, true},  // and every tile under it
      {"tile:0/0/0", osm, true},
      {"TILE:10/618/320", osm, true},
      {"tile:13/4948/2564", osm, false},  // a tile under the row's is not the row's
      {"tile:12/2474/1283", osm, false},
      {"tile:3/4/2", google, true},
      {"tile:3/4/2", web, false},   // no tile at all
      {"tile:3/8/2", notes, true},  // x out of range: plain text, found in the URL
      {"tile:3/8/2", osm, false},
      {"tile:33/0/0", osm, false},
      {"tile:3/4", osm, false},
      {"tile:3/4/2/1", osm, false},
      {"tile:3/-4/2", osm, false},
      {"tile:32/4294967296/0", osm, false},
      {"z:12", osm, true},
      {"Z:12", osm, true},
      {"z:13", osm, false},
      {"z:10-14", osm, true},
      {"z:14-10", osm, true},  // either way round
      {"z:13-14", osm, false},
      {"z:3", google, true},
      {"z:0-32", web, false},
      {"z:40", notes, true},  // plain text
      {"z:40", osm, false},
      {"z:", osm, false},
      {"z:1-", osm, false},
      {"layer:example-osm", osm, true},
      {"layer:example-osm", google, false},
      {"layer:lyrs=m", google, true},
      {"LAYER:MT{S}", google, true},  // the key, any case
      {"layer:{z}/{x}/{y}", osm, true},
      {"layer:{z}", web, false},
      {"layer:2474", osm, false},  // the tile's numbers are no part of the key
      {"tile:3/4/2 layer:mt{s} z:3 is:running", google, true},
      {"tile:3/4/2 -lyrs", google, false},
  };
  for (const TCase& c : cases) {
    const TUrlFilter filter(QString::fromUtf8(c.Text), {});
    EXPECT_EQ(filter.Matches(c.Row), c.Shown)
        << '"' << c.Text << "\" on " << c.Row.Url.toString().toStdString();
  }
}

TEST(UrlFilter, TileTermsPlaceTmsLayersAsTheTilesPageMarksThem) {
  const TFilterRow tms = Running(QStringLiteral("http://tms.example/3/4/5.png"));
  EXPECT_TRUE(TUrlFilter(QStringLiteral("tile:3/4/5"), {}).Matches(tms));
  SharedTmsMarks().Set("http://tms.example/{z}/{x}/{y}.png", true);
  EXPECT_TRUE(TUrlFilter(QStringLiteral("tile:3/4/2"), {}).Matches(tms));
  EXPECT_FALSE(TUrlFilter(QStringLiteral("tile:3/4/5"), {}).Matches(tms));
  SharedTmsMarks().Assign({});
  EXPECT_FALSE(TUrlFilter(QStringLiteral("tile:3/4/2"), {}).Matches(tms));
}

// Each word costs a look at every row: the same word twice counts once, and words past the
// limit are left out and counted, whatever they would have done.
TEST(UrlFilter, RepeatedWordsCountOnceAndWordsPastTheLimitAreLeftOut) {
  const TFilterRow row{u"http://tiles.example/kh/1/2/3.png", true, false, 200, 10, 0};
  QString text;
  for (int i = 0; i < 200; ++i) text += QStringLiteral("t T tiles ");
  const TUrlFilter repeated(text, {});
  EXPECT_EQ(repeated.IgnoredTerms(), 0);
  EXPECT_TRUE(repeated.Matches(row));

  // A word past the limit is not looked at: "-tiles" would hide the row.
  QString first;
  for (int i = 0; i < TUrlFilter::kMaxTerms; ++i) first += QStringLiteral("-nope%1 ").arg(i);
  const TUrlFilter limited(first + QStringLiteral("-tiles extra1 extra2"), {});
  EXPECT_TRUE(limited.Matches(row));
  EXPECT_EQ(limited.IgnoredTerms(), 3);
}

TEST(UrlFilter, HostOfUrls) {
  const struct {
    const char* Url;
    const char* Host;
  } cases[] = {
      {"http://a.b/c", "a.b"},          {"https://user:pw@host.x:443/p", "host.x"},
      {"http://[::1]:8080/x", "[::1]"}, {"http://host?x=1", "host"},
      {"host.only/path", "host.only"},  {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UrlHost(QString::fromLatin1(c.Url)).toString(), QString::fromLatin1(c.Host)) << c.Url;
}

}  // namespace
