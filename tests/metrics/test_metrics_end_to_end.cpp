// SPDX-License-Identifier: GPL-3.0-or-later
// The whole road with the real programs: vantorix-sim plays a fixed script of requests,
// vantoview --headless --metrics watches it, and a real Prometheus scrapes it every second. What
// Prometheus's HTTP API answers is held against the simulator's own counts.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "http_client.h"
#include "sim_process.h"
#include "wait_until.h"

namespace {

constexpr int kRequests = 4000;
constexpr int kReportsPerSecond = 400;  // starts and finishes: about 200 requests a second

double UnixNow() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

// A loopback port nothing listens on now.
std::uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// The simulator's counts file: requests started and finish reports sent.
struct TSimCounts {
  long long Started = -1;
  long long Finished = -1;
};
TSimCounts ReadCounts(const QString& path) {
  QFile file(path);
  TSimCounts counts;
  if (!file.open(QIODevice::ReadOnly)) return counts;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith("started ")) counts.Started = line.mid(8).toLongLong();
    if (line.startsWith("finished ")) counts.Finished = line.mid(9).toLongLong();
  }
  return counts;
}

class MetricsEndToEnd : public ::testing::Test {
 protected:
  void TearDown() override {
    for (QProcess* p : {&FVantoview, &FPrometheus}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(10000)) p->kill();
      p->waitForFinished(5000);
    }
  }

  // The data of an instant query at the time given (now when none), or null.
  QJsonArray Query(const QString& expr, std::optional<double> at = std::nullopt) {
    QString path =
        QStringLiteral("/api/v1/query?query=") + QString::fromUtf8(QUrl::toPercentEncoding(expr));
    if (at) path += QStringLiteral("&time=%1").arg(*at, 0, 'f', 3);
    const std::string response =
        Exchange(FPrometheusPort, Get(path.toStdString(), "Connection: close\r\n"), 10000);
    if (StatusOf(response) != 200) return {};
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(BodyOf(response))).object();
    return body.value("data").toObject().value("result").toArray();
  }
  // The value of a query that yields one sample; none while there is none.
  std::optional<double> Scalar(const QString& expr, std::optional<double> at = std::nullopt) {
    const QJsonArray result = Query(expr, at);
    if (result.size() != 1) return std::nullopt;
    return result[0].toObject().value("value").toArray().at(1).toString().toDouble();
  }

  QTemporaryDir FDir;
  QProcess FVantoview;
  QProcess FPrometheus;
  std::uint16_t FPrometheusPort = 0;
};

TEST_F(MetricsEndToEnd, PrometheusSeesWhatTheServerDid) {
  const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
  ASSERT_FALSE(prometheus.isEmpty()) << "prometheus not found: run scripts/install-deps.sh";
  ASSERT_TRUE(FDir.isValid());

  const QString countsFile = FDir.filePath(QStringLiteral("counts"));
  TSimProcess sim({"--rate", QString::number(kReportsPerSecond), "--requests",
                   QString::number(kRequests), "--counts-file", countsFile, "--seed", "7"});
  ASSERT_TRUE(sim.Start());

  // Vantoview names the port it got on stderr.
  FVantoview.start(
      QStringLiteral(VV_PROGRAM),
      {"--headless", "--server", QStringLiteral("127.0.0.1:%1").arg(sim.Port()), "--metrics", "0",
       "--settings", FDir.filePath("Vantoview.ini"), "--lang", "en"});
  ASSERT_TRUE(FVantoview.waitForStarted());
  QByteArray log;
  std::uint16_t metricsPort = 0;
  const QRegularExpression metricsLine(QStringLiteral("metrics at http://127.0.0.1:(\\d+)/"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        log += FVantoview.readAllStandardError();
        const auto match = metricsLine.match(QString::fromUtf8(log));
        if (match.hasMatch()) metricsPort = static_cast<std::uint16_t>(match.captured(1).toUInt());
        return metricsPort != 0;
      },
      30000))
      << log.toStdString();

  // Prometheus with its own configuration and data, on a free port; another try if it was taken
  // in between.
  const QString config = FDir.filePath(QStringLiteral("prometheus.yml"));
  {
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 900ms\n"
                              "  evaluation_interval: 1s\nscrape_configs:\n"
                              "  - job_name: vantoview\n    static_configs:\n"
                              "      - targets: ['127.0.0.1:%1']\n")
                   .arg(metricsPort)
                   .toUtf8());
  }
  for (int attempt = 0; attempt < 3 && FPrometheus.state() != QProcess::Running; ++attempt) {
    FPrometheusPort = FreePort();
    FPrometheus.setProcessChannelMode(QProcess::MergedChannels);
    FPrometheus.start(
        prometheus,
        {"--config.file=" + config, "--storage.tsdb.path=" + FDir.filePath(QStringLiteral("data")),
         QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(FPrometheusPort),
         "--log.level=warn"});
    FPrometheus.waitForStarted();
    WaitUntil(
        [&] {
          return FPrometheus.state() != QProcess::Running ||
                 StatusOf(Exchange(FPrometheusPort, Get("/-/ready", "Connection: close\r\n"),
                                   2000)) == 200;
        },
        60000);
  }
  ASSERT_EQ(FPrometheus.state(), QProcess::Running) << FPrometheus.readAll().toStdString();

  // Up, once the link has the server's version and Prometheus has scraped.
  ASSERT_TRUE(WaitUntil([&] { return Scalar("vantorix_up") == 1.0; }, 60000))
      << FPrometheus.readAll().toStdString();

  // The rate over a span in the middle of the script, against the simulator's own.
  ASSERT_TRUE(WaitUntil([&] { return ReadCounts(countsFile).Started >= kRequests / 5; }, 60000));
  const double t1 = UnixNow();
  const TSimCounts c1 = ReadCounts(countsFile);
  QThread::msleep(10000);
  const double t2 = UnixNow();
  const TSimCounts c2 = ReadCounts(countsFile);
  ASSERT_LT(c2.Started, kRequests) << "the script ended within the span: measure earlier";
  const double simRate = static_cast<double>(c2.Finished - c1.Finished) / (t2 - t1);
  QThread::msleep(2500);  // scrapes up to t2 are in
  const std::optional<double> promRate = Scalar(
      QStringLiteral("sum(rate(vantorix_requests_total[%1s]))").arg(std::lround(t2 - t1)), t2);
  ASSERT_TRUE(promRate);
  std::printf("finished requests/s: Prometheus %.2f, simulator %.2f\n", *promRate, simRate);
  EXPECT_NEAR(*promRate, simRate, simRate * 0.05)
      << "Prometheus " << *promRate << "/s, simulator " << simRate << "/s";

  // The whole script: once every request that will finish has, the sum is the simulator's count.
  // A request takes at most 5 s in the simulator: no finish for longer means the rest never will.
  TSimCounts last = ReadCounts(countsFile);
  for (int i = 0; i < 30; ++i) {
    QThread::msleep(6000);
    const TSimCounts now = ReadCounts(countsFile);
    const bool settled = now.Started == kRequests && now.Finished == last.Finished;
    last = now;
    if (settled) break;
  }
  ASSERT_EQ(last.Started, kRequests);
  std::optional<double> total;
  EXPECT_TRUE(WaitUntil(
      [&] {
        total = Scalar("sum(vantorix_requests_total)");
        return total == static_cast<double>(last.Finished);
      },
      20000))
      << "Prometheus " << total.value_or(-1) << ", simulator " << last.Finished;

  // The server goes away: down within three scrapes.
  const double killedAt = UnixNow();
  sim.Kill();
  QThread::msleep(6000);
  const QJsonArray series = Query(QStringLiteral("vantorix_up[20s]"));
  ASSERT_EQ(series.size(), 1);
  std::vector<double> after;
  for (const QJsonValue& sample : series[0].toObject().value("values").toArray())
    if (sample.toArray().at(0).toDouble() > killedAt)
      after.push_back(sample.toArray().at(1).toString().toDouble());
  ASSERT_GE(after.size(), 3u);
  EXPECT_TRUE(after[0] == 0 || after[1] == 0 || after[2] == 0)
      << after[0] << " " << after[1] << " " << after[2];
  EXPECT_EQ(after.back(), 0);

  // And Vantoview ends cleanly on SIGTERM, having logged the link's history.
  FVantoview.terminate();
  ASSERT_TRUE(FVantoview.waitForFinished(10000));
  EXPECT_EQ(FVantoview.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(FVantoview.exitCode(), 0);
  log += FVantoview.readAllStandardError();
  const QString text = QString::fromUtf8(log);
  EXPECT_TRUE(
      text.contains(QStringLiteral("connected to 127.0.0.1:%1, Vantorix 1.0-sim").arg(sim.Port())))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("connection to 127.0.0.1:%1 lost").arg(sim.Port())))
      << text.toStdString();
}

}  // namespace
