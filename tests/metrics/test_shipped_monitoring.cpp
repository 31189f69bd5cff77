// SPDX-License-Identifier: GPL-3.0-or-later
// The monitoring files the package ships, against the exposition and Prometheus's own promtool:
// the dashboard asks only for metrics that exist, in valid PromQL, and the alert rules fire when
// they should and not before.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <set>
#include <string>

#include "exposition_text.h"
#include "metrics/metrics_exposition.h"
#include "traffic/traffic_stats.h"

namespace {

// The shipped dashboard is reduced to its list of queries, whose metric names are looked up in
// what a freshly fed exposition renders and whose syntax promtool checks; the alert rules run
// under promtool against series written here. VV_SOURCE_DIR must be a string literal set by the
// build, as it is joined to the path at compile time, so the tests read the files from the source
// tree.
const QString kPackaging = QStringLiteral(VV_SOURCE_DIR "/packaging/");

// Every "expr" anywhere in the dashboard.
void CollectExpressions(const QJsonValue& value, QStringList& out) {
  // Recursion ends at plain values, so queries are found however deeply panels are nested in rows.
  if (value.isArray()) {
    for (const QJsonValue& item : value.toArray()) CollectExpressions(item, out);
  } else if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      // An "expr" that is not a string is searched like any other member instead of being taken as
      // a query.
      if (it.key() == QLatin1String("expr") && it.value().isString())
        out << it.value().toString();
      else
        CollectExpressions(it.value(), out);
    }
  }
}

QStringList DashboardExpressions() {
  // A file that cannot be opened and one that does not parse both give an empty list. Callers must
  // assert that it is not empty, or their loops would pass without checking anything.
  QFile file(kPackaging + QStringLiteral("vantoview-dashboard.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  QStringList exprs;
  CollectExpressions(doc.object(), exprs);
  return exprs;
}

// promtool's exit code and what it printed.
std::pair<int, std::string> Promtool(const QStringList& args) {
  // The -1 stands for a promtool that is missing or did not finish, so a test expecting 0 fails
  // with the reason as its output. With the channels merged, complaints on stderr reach that
  // output too.
  const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
  if (promtool.isEmpty()) return {-1, "promtool not found: run scripts/install-deps.sh"};
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(promtool, args);
  if (!p.waitForFinished(120000)) return {-1, "promtool did not end"};
  return {p.exitCode(), p.readAll().toStdString()};
}

bool WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  // A short or failed write counts as failure. The file is closed when the function returns, so
  // promtool, started afterwards, reads the whole text.
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Every family the exposition can show, each with a series.
std::set<std::string> ExposedFamilies() {
  // Some families have no series while the link is down or no settings have come, such as
  // vantorix_info and vantorix_max_zoom. So the link is up, a version is given and a default
  // configuration is handed over before the tick; without these, valid dashboard queries would
  // seem to name unknown metrics.
  TTrafficStats stats;
  stats.SetLinkUp(true, 0);
  TMetricsExposition metrics;
  TServerConfig config;
  metrics.HandleServerConfig(&config);
  metrics.HandleTick({true, true, "1.0", 0}, stats);
  const TExposition e = ParseExposition(metrics.Render());
  return {e.Families.begin(), e.Families.end()};
}

TEST(ShippedDashboard, UsesOnlyExposedMetricsAndCoversEachFigure) {
  const QStringList exprs = DashboardExpressions();
  ASSERT_FALSE(exprs.isEmpty());
  const std::set<std::string> families = ExposedFamilies();
  std::set<std::string> used;
  // A match ends at the first character that is not a lower-case letter or underscore, such as the
  // brace or bracket after a metric's name.
  const QRegularExpression name(QStringLiteral("\\bvantorix_[a-z_]+"));
  for (const QString& expr : exprs) {
    for (auto it = name.globalMatch(expr); it.hasNext();) {
      std::string metric = it.next().captured().toStdString();
      // A histogram's series are its family's name with a suffix.
      for (const char* suffix : {"_bucket", "_sum", "_count"}) {
        // The suffix goes only if what is left is a known family:
        // vantorix_request_duration_seconds_bucket becomes vantorix_request_duration_seconds,
        // while a name that merely ends in "_count" stays whole and is looked up as it is.
        const std::string s = suffix;
        if (metric.size() > s.size() && metric.ends_with(s) &&
            families.count(metric.substr(0, metric.size() - s.size())) != 0)
          metric.resize(metric.size() - s.size());
      }
      // Not fatal, so one run lists every unknown name along with its query.
      EXPECT_EQ(families.count(metric), 1u) << metric << " in " << expr.toStdString();
      used.insert(metric);
    }
  }
  // Up and version; requests by source and the hit ratios; errors; in flight; durations; bytes;
  // hosts; zooms.
  for (const char* figure : {"vantorix_up", "vantorix_info", "vantorix_requests_total",
                             "vantorix_response_bytes_total", "vantorix_request_errors_total",
                             "vantorix_requests_in_flight", "vantorix_request_duration_seconds",
                             "vantorix_host_requests_total", "vantorix_tile_requests_total"})
    EXPECT_EQ(used.count(figure), 1u) << figure;
}

// Each query, with Grafana's variables put in, as a recording rule: promtool parses the PromQL.
TEST(ShippedDashboard, QueriesAreValidPromQL) {
  const QStringList exprs = DashboardExpressions();
  ASSERT_FALSE(exprs.isEmpty());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray rules = "groups:\n  - name: dashboard\n    rules:\n";
  for (int i = 0; i < exprs.size(); ++i) {
    QString expr = exprs[i];
    // Grafana fills these in before it sends a query, and promtool would reject the dollar sign. A
    // range needs a duration, hence 1m; ".*" is a valid pattern for an instance matcher.
    expr.replace(QLatin1String("$__rate_interval"), QLatin1String("1m"));
    expr.replace(QLatin1String("$instance"), QLatin1String(".*"));
    // The query is quoted by way of JSON, whose string escapes YAML's double quotes also accept.
    // QJsonDocument takes only an array or object at the top, so the query is wrapped in an array
    // and the brackets are cut off again: ["up{job=\"x\"}"] becomes "up{job=\"x\"}". The index in
    // the record's name leads from a complaint back to its query.
    rules += "      - record: dashboard:query" + QByteArray::number(i) + "\n        expr: " +
             QJsonDocument(QJsonArray{expr}).toJson(QJsonDocument::Compact).mid(1).chopped(1) +
             "\n";
  }
  const QString path = dir.filePath(QStringLiteral("dashboard.yml"));
  ASSERT_TRUE(WriteFile(path, rules));
  const auto [code, output] = Promtool({QStringLiteral("check"), QStringLiteral("rules"), path});
  EXPECT_EQ(code, 0) << output << "\n" << rules.toStdString();
}

// The alert rules on made-up series: each fires after its time and not before.
TEST(ShippedAlertRules, FireWhenTheyShould) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // In the first group vantorix_up turns 0 at 2m, so its alert is still silent then and fires at
  // 3m. "0+30x30" starts at 0 and adds 30 a minute: 30 cache against 70 net requests is a 30% hit
  // ratio, below half, while 10 errors in 100 stay under a fifth. In the last group 40 errors in
  // 100 exceed it, and traffic that is all "both" must not raise the cache alert. Expected labels
  // and annotations are compared in full, so rewording an alert means changing it here too.
  const QByteArray tests = R"(rule_files:
  - )" + (kPackaging + QStringLiteral("vantoview-alerts.yml")).toUtf8() +
                           R"(
evaluation_interval: 1m
tests:
  - interval: 1m
    input_series:
      - series: 'vantorix_up{instance="a:9747", job="vantoview"}'
        values: '1 1 0 0 0 0 0'
      - series: 'up{instance="b:9747", job="vantoview"}'
        values: '1 0 0 0 0 0 0'
    alert_rule_test:
      - eval_time: 2m
        alertname: VantorixDown
        exp_alerts: []
      - eval_time: 3m
        alertname: VantorixDown
        exp_alerts:
          - exp_labels: {severity: critical, instance: "a:9747", job: vantoview}
            exp_annotations:
              summary: "Vantorix server behind a:9747 is down"
              description: "Vantoview has had no link to the server, or no version from it, for a minute."
      - eval_time: 3m
        alertname: VantoviewMetricsDown
        exp_alerts:
          - exp_labels: {severity: critical, instance: "b:9747", job: vantoview}
            exp_annotations:
              summary: "Vantoview metrics at b:9747 cannot be scraped"
              description: "Without them nothing is known of the server it watches."
  - interval: 1m
    input_series:
      - series: 'vantorix_requests_total{instance="a:9747", source="cache"}'
        values: '0+30x30'
      - series: 'vantorix_requests_total{instance="a:9747", source="net"}'
        values: '0+70x30'
      - series: 'vantorix_request_errors_total{instance="a:9747"}'
        values: '0+10x30'
    alert_rule_test:
      - eval_time: 10m
        alertname: VantorixCacheHitRatioLow
        exp_alerts: []
      - eval_time: 20m
        alertname: VantorixCacheHitRatioLow
        exp_alerts:
          - exp_labels: {severity: warning, instance: "a:9747"}
            exp_annotations:
              summary: "Cache hit ratio of a:9747 is 30%"
              description: "Less than half of the requests were served from the cache for 10 minutes."
      - eval_time: 20m
        alertname: VantorixErrorRateHigh
        exp_alerts: []
  - interval: 1m
    input_series:
      - series: 'vantorix_requests_total{instance="a:9747", source="both"}'
        values: '0+100x30'
      - series: 'vantorix_request_errors_total{instance="a:9747"}'
        values: '0+40x30'
    alert_rule_test:
      - eval_time: 20m
        alertname: VantorixErrorRateHigh
        exp_alerts:
          - exp_labels: {severity: warning, instance: "a:9747"}
            exp_annotations:
              summary: "40% of the requests at a:9747 fail"
              description: "More than a fifth of the finished requests failed for 5 minutes."
      - eval_time: 20m
        alertname: VantorixCacheHitRatioLow
        exp_alerts: []
)";
  // promtool resolves a relative rule_files entry against the directory of this test file, a
  // temporary one, so the packaging path in it has to be absolute.
  const QString path = dir.filePath(QStringLiteral("alerts_test.yml"));
  ASSERT_TRUE(WriteFile(path, tests));
  const auto [code, output] = Promtool({QStringLiteral("test"), QStringLiteral("rules"), path});
  EXPECT_EQ(code, 0) << output;
}

}  // namespace
