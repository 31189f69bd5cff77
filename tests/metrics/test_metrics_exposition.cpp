// SPDX-License-Identifier: GPL-3.0-or-later
// The exposition read back as a scraper reads it, and checked by Prometheus's own promtool.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "exposition_text.h"
#include "metrics/metrics_endpoint.h"
#include "metrics/metrics_exposition.h"
#include "traffic/traffic_stats.h"

namespace {

TUrlData Start(std::int32_t id, std::string url) {
  TUrlData d;
  d.Id = id;
  d.Url = std::move(url);
  return d;
}

TUrlData Finish(std::int32_t id, std::uint16_t http, std::uint64_t inet, std::uint64_t cache) {
  TUrlData d;
  d.Id = id;
  d.HttpCode = http;
  d.InetBytes = inet;
  d.CacheBytes = cache;
  d.Finished = 1;
  return d;
}

// The test's own tile addresses: "/tiles/<zoom>/..." .
std::optional<int> ZoomOfTestUrl(std::string_view url) {
  const std::size_t at = url.find("/tiles/");
  if (at == std::string_view::npos) return std::nullopt;
  int zoom = -1;
  const char* begin = url.data() + at + 7;
  if (std::from_chars(begin, url.data() + url.size(), zoom).ec != std::errc()) return std::nullopt;
  return zoom;
}

// The statistics and the exposition fed together, as the batch handler and the tick feed them.
struct TFeed {
  TTrafficStats Stats;
  TMetricsExposition Metrics;
  qint64 Now = 0;
  TMetricsLinkState Link{true, true, "1.0-test", 0};

  explicit TFeed(int hosts = kDefaultHostSeries) : Metrics(hosts, &ZoomOfTestUrl) {
    Stats.SetLinkUp(true, 0);
  }
  void Batch(std::vector<TUrlData> events, qint64 advanceMs = 10) {
    Now += advanceMs;
    for (const TUrlData& e : events) Stats.HandleUrlData(e, Now);
    Metrics.HandleUrlDataBatch(events.data(), events.size(), Stats);
  }
  void Tick() {
    Now += 1000;
    Stats.SetLinkUp(Link.Connected, Now);
    Metrics.HandleTick(Link, Stats);
  }
  TExposition Read() const { return ParseExposition(Metrics.Render()); }
};

// What `promtool check metrics` says of the text: its exit code and its complaints.
std::pair<int, QString> Promtool(const std::string& text) {
  const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
  if (promtool.isEmpty()) return {-1, QStringLiteral("promtool not found")};
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
  if (!p.waitForStarted()) return {-1, QStringLiteral("promtool did not start")};
  p.write(text.data(), static_cast<qint64>(text.size()));
  p.closeWriteChannel();
  if (!p.waitForFinished(60000)) return {-1, QStringLiteral("promtool did not end")};
  return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// Requests of every kind, their durations, the tile zooms, the link and the server's totals:
// each figure where a scraper looks for it.
TEST(MetricsExposition, FiguresFollowTheStatisticsAndTheLink) {
  TFeed f;
  f.Batch({Start(1, "http://t.example/tiles/3/1/2.png"), Start(2, "http://t.example/tiles/17/0/0"),
           Start(3, "http://w.example/index.html"), Start(4, "http://t.example/tiles/40/0/0")});
  f.Batch({Finish(1, 200, 100, 0), Finish(2, 200, 0, 300)}, 4);  // 4 ms: in the 5 ms bucket
  f.Batch({Finish(3, 200, 50, 70), Finish(9, 0, 0, 0)}, 3000);   // 3 s; 9's start not seen
  TServerConfig config;
  config.CacheOnly = 1;
  config.MaxZoom = 19;
  f.Metrics.HandleServerConfig(&config);
  f.Stats.HandleServerStat(TServerStat{1000, 24, 7, 3, 500, 200}, f.Now);
  f.Tick();

  TExposition e = f.Read();
  EXPECT_EQ(e.At("vantorix_up"), 1);
  EXPECT_EQ(e.At("vantorix_info{version=\"1.0-test\"}"), 1);
  EXPECT_EQ(e.At("vantorix_link_reconnects_total"), 0);
  EXPECT_EQ(e.At("vantorix_requests_total{source=\"net\"}"), 2);  // 9 moved no bytes
  EXPECT_EQ(e.At("vantorix_requests_total{source=\"cache\"}"), 1);
  EXPECT_EQ(e.At("vantorix_requests_total{source=\"both\"}"), 1);
  EXPECT_EQ(e.At("vantorix_request_errors_total"), 1);
  EXPECT_EQ(e.At("vantorix_requests_in_flight"), 1);
  EXPECT_EQ(e.At("vantorix_response_bytes_total{source=\"net\"}"), 150);
  EXPECT_EQ(e.At("vantorix_response_bytes_total{source=\"cache\"}"), 370);
  EXPECT_EQ(e.At("vantorix_request_duration_seconds_count"), 3);
  EXPECT_DOUBLE_EQ(e.At("vantorix_request_duration_seconds_sum"), 0.004 * 2 + 3.004);
  EXPECT_EQ(e.At("vantorix_request_duration_seconds_bucket{le=\"0.005\"}"), 2);
  EXPECT_EQ(e.At("vantorix_request_duration_seconds_bucket{le=\"2.5\"}"), 2);
  EXPECT_EQ(e.At("vantorix_request_duration_seconds_bucket{le=\"5\"}"), 3);
  EXPECT_EQ(e.At("vantorix_request_duration_seconds_bucket{le=\"+Inf\"}"), 3);
  EXPECT_EQ(e.At("vantorix_tile_requests_total{zoom=\"3\"}"), 1);
  EXPECT_EQ(e.At("vantorix_tile_requests_total{zoom=\"17\"}"), 1);
  EXPECT_EQ(e.Sum("vantorix_tile_requests_total{"), 2);  // zoom 40 is no zoom level
  EXPECT_EQ(e.Count("vantorix_tile_requests_total{"), 33u);
  EXPECT_EQ(e.At("vantorix_downloaded_bytes_total"), 1024);
  EXPECT_EQ(e.At("vantorix_uploaded_bytes_total"), 10);
  EXPECT_EQ(e.At("vantorix_cache_read_bytes_total"), 500);
  EXPECT_EQ(e.At("vantorix_cache_written_bytes_total"), 200);
  EXPECT_EQ(e.At("vantorix_cache_only"), 1);
  EXPECT_EQ(e.At("vantorix_max_zoom"), 19);
  EXPECT_EQ(e.At("vantorix_host_requests_total{host=\"t.example\"}"), 0);  // counts from now on
  EXPECT_EQ(e.Sum("vantorix_host_requests_total{"), 4);
  for (const std::string& family : e.Families) EXPECT_EQ(e.Helped.count(family), 1u) << family;

  // The link is lost: down, no version, no settings, nothing in flight; counters keep their
  // values. It comes back with a restarted server whose version changed.
  f.Link.Connected = false;
  f.Tick();
  e = f.Read();
  EXPECT_EQ(e.At("vantorix_up"), 0);
  EXPECT_EQ(e.Count("vantorix_info"), 0u);
  EXPECT_FALSE(e.Has("vantorix_cache_only") || e.Has("vantorix_max_zoom"));
  EXPECT_EQ(e.At("vantorix_requests_in_flight"), 0);
  EXPECT_EQ(e.Sum("vantorix_requests_total{"), 4);

  f.Link = {true, true, "2.0", 1};
  f.Tick();
  f.Stats.HandleServerStat(TServerStat{10, 0, 0, 0, 5, 0}, f.Now);
  f.Tick();
  e = f.Read();
  EXPECT_EQ(e.At("vantorix_up"), 1);
  EXPECT_EQ(e.Count("vantorix_info"), 1u);
  EXPECT_EQ(e.At("vantorix_info{version=\"2.0\"}"), 1);
  EXPECT_EQ(e.At("vantorix_link_reconnects_total"), 1);
  EXPECT_EQ(e.At("vantorix_downloaded_bytes_total"), 1034);
  EXPECT_EQ(e.At("vantorix_cache_read_bytes_total"), 505);
}

// 5,000 hosts and a hostile server: the exposition stays within its bound of series, the hosts
// add up to every finished request, and promtool finds nothing wrong with the text.
TEST(MetricsExposition, BoundedWhateverTheTrafficAndAcceptedByPromtool) {
  TFeed f(kMaxHostSeries);
  f.Link.Version = std::string(1000, 'v') + "\"\\\n\xD0\x96";  // quotes, escapes, long UTF-8
  std::int32_t id = 0;
  for (int round = 0; round < 3; ++round) {
    std::vector<TUrlData> events;
    for (int host = 0; host < 5000; ++host) {
      // Names a label must escape, and busier hosts the lower their number.
      const std::string name = host % 7 == 0 ? "h\"\\" + std::to_string(host) + "\nx"
                                             : "host" + std::to_string(host) + ".example";
      for (int k = 0; k <= (host < 200 ? 200 - host : 0); ++k) {
        events.push_back(Start(++id, "http://" + name + "/tiles/" + std::to_string(host % 40)));
        events.push_back(Finish(id, host % 5 == 0 ? 503 : 200, host % 3, host % 2));
      }
    }
    f.Batch(events);
    f.Tick();
    const TExposition e = f.Read();
    // Every sample line is a series: buckets, sums and counts included.
    const std::size_t series = e.Samples.size();
    EXPECT_LE(series + kEndpointOwnSeries, kMaxSeries);
    EXPECT_EQ(e.Count("vantorix_host_requests_total{"), std::size_t{kMaxHostSeries} + 1);
    EXPECT_EQ(e.Sum("vantorix_host_requests_total{"), id);
    EXPECT_EQ(e.Sum("vantorix_requests_total{"), id);
  }
  const auto [code, output] = Promtool(f.Metrics.Render());
  EXPECT_EQ(code, 0) << output.toStdString();
  EXPECT_TRUE(output.trimmed().isEmpty()) << output.toStdString();
}

}  // namespace
