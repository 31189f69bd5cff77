// SPDX-License-Identifier: GPL-3.0-or-later
// The Traffic page over a real link to the simulated server on loopback, fed as the window feeds
// it: the request rate it shows is the one the server makes.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <QTest>

#include "server_link/soc_thread.h"
#include "sim_process.h"
#include "traffic/traffic_page.h"
#include "traffic/traffic_stats.h"
#include "wait_until.h"

namespace {

constexpr int kReportsPerSecond = 40;  // a start and a finish per request
constexpr double kRequestsPerSecond = kReportsPerSecond / 2.0;
constexpr qint64 kRunMs = 5000;
constexpr qint64 kPollMs = 1000;  // the window's tick

double Figure(const QLabel* label) {
  bool ok = false;
  const double value = QLocale().toDouble(label->text(), &ok);
  EXPECT_TRUE(ok) << label->objectName().toStdString() << ": " << label->text().toStdString();
  return value;
}

TEST(TrafficEndToEnd, PageShowsTheServersRequestRate) {
  TSimProcess sim({QStringLiteral("--rate"), QString::number(kReportsPerSecond)});
  ASSERT_TRUE(sim.Start());

  QElapsedTimer clock;
  clock.start();
  const auto now = [&clock] { return clock.elapsed(); };
  TTrafficStats stats;
  QObject context;
  TSocThread link(&context, "127.0.0.1", sim.Port());
  int finishes = 0;
  link.OnUrlDataBatch = [&](TSocThread*, const TUrlData* events, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      stats.HandleUrlData(events[i], now());
      if (events[i].Finished != 0) ++finishes;
    }
  };
  TTrafficPage page(&stats, now);
  page.resize(900, 600);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  link.start();

  qint64 nextPoll = 0;
  qint64 firstFinish = -1;
  const bool ran = WaitUntil(
      [&] {
        const qint64 t = now();
        stats.SetLinkUp(link.IsConnected(), t);
        if (link.StatReceived.exchange(false)) stats.HandleServerStat(GetServerStat(), t);
        if (t >= nextPoll && link.IsConnected()) {
          nextPoll = t + kPollMs;
          link.RequestStat();
          if (!link.MonitorStarted) link.StartMonitor();
        }
        if (firstFinish < 0 && finishes > 0) firstFinish = t;
        return firstFinish >= 0 && t - firstFinish >= kRunMs;
      },
      kWaitMs + kRunMs);
  link.Stop();
  ASSERT_TRUE(ran) << "finished requests seen: " << finishes;

  // The page refreshed itself while it was shown; the average spans every valid second so far.
  const double average = Figure(page.lblRequestsAvg);
  EXPECT_GE(average, kRequestsPerSecond * 0.4);
  EXPECT_LE(average, kRequestsPerSecond * 1.6);
  EXPECT_GE(Figure(page.lblRequestsNow), 0.0);
  EXPECT_EQ(page.lblRequestsAvg->accessibleDescription(), page.lblRequestsAvg->text());
  // The server's own totals came in too, and the hosts were counted.
  EXPECT_NE(page.lblDownloadedAvg->text(), QStringLiteral("\u2014"));
  EXPECT_GT(page.SortedHosts()->rowCount(), 0);
}

}  // namespace
