// SPDX-License-Identifier: GPL-3.0-or-later
// The filter's grammar and the quick toggles' combination rules.
#include <gtest/gtest.h>

#include "monitor/url_filter.h"
#include "qt_print.h"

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
