// SPDX-License-Identifier: GPL-3.0-or-later
// Floods URL_DATA from vantorix-sim over loopback into the real link thread and the real
// Monitor page (offscreen, shown and painting) and prints, per list bound, without a filter and
// with one that keeps about a tenth of the rows:
//   - URL_DATA events applied per second, first to last event;
//   - the main thread's CPU time over that span, as a share of one core;
//   - its CPU time per event in the batch handler, and the traffic statistics' part of that;
//   - resident memory per row once the list is full (whole growth / rows, and the growth
//     between 10 % of the bound and the bound / the rows added in between);
//   - the worst lateness of a 1 s timer that runs on the main thread meanwhile.
//   - with --rate, the main thread's share of a core while the server sends that many a second;
//   - after a run at a bound, how long changing the filter over the full list takes.
// With the Traffic page built (--traffic), every event also goes to the traffic statistics as
// the window feeds them (after the list), and a 1 s tick advances them; "shown" keeps that page
// in front, so its chart and table redraw every second. With the Tiles page built (--tiles),
// every batch also goes to the tile counts, after the list and the statistics; "shown" keeps
// that page in front, so its map and tables redraw four times a second.
// Usage: bench_monitor_flood [--events N] [--bounds 5000,100000] [--filter TEXT] [--rate N]
//                            [--url-length N] [--traffic off,on,shown] [--tiles off,on,shown]
//                            [--repeat N] [--sort COLUMN] [--sim PATH]
// (--sort shows that column, Duration for instance, and sorts the list by it: the resorts at
// display rate count in the figures.)
// (--url-length makes every URL that long: the flood of huge URLs. --filter "" runs without a
// filter only.)
#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "monitor/filter_bar.h"
#include "monitor/monitor_page.h"
#include "monitor/url_columns.h"
#include "monitor/url_list_model.h"
#include "server_link/soc_thread.h"
#include "tiles/tile_stats.h"
#include "tiles/tiles_page.h"
#include "traffic/traffic_page.h"
#include "traffic/traffic_stats.h"

namespace {

long VmRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct TFigures {
  int bound = 0;
  long long applied = 0;
  double seconds = 0;
  double mainCpuSeconds = 0;
  // The main thread's CPU time in the batch handler, and in the traffic statistics within it:
  // CPU time, as the other threads on this small machine preempt the main one.
  double handlerSeconds = 0;
  double statsSeconds = 0;
  double tilesSeconds = 0;  // the tile counts' part
  double fillSeconds = 0;   // until the list was full
  long long appliedAtBound = 0;
  int rowsAtBound = 0;
  double bytesPerRow = 0;
  double marginalBytesPerRow = 0;
  long rssEndKb = 0;
  double worstTimerLateMs = 0;
  int timerFires = 0;
  unsigned long long handOffs = 0;
  bool complete = false;
  int shownRows = 0;
  double filterOnMs = 0;   // changing to the filter over the full list
  double filterOffMs = 0;  // and back
};

struct TRunSettings {
  int Bound = 5000;
  long long Events = 0;
  QString Filter;
  double Rate = 0;  // 0: a flood
  long long UrlLength = 0;
  QString Traffic = QStringLiteral("off");  // off, on (page built, behind) or shown
  QString Tiles = QStringLiteral("off");    // the same for the Tiles page
  QString Sort;                             // a column's key; empty: arrival order
};

std::uint16_t StartSim(QProcess& sim, const QString& path, const QString& portFile,
                       const TRunSettings& run) {
  sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  sim.start(path, {"--port", "0", "--port-file", portFile, "--flood",
                   QString::number(run.Rate > 0 ? 0 : run.Events), "--rate",
                   QString::number(run.Rate), "--url-length", QString::number(run.UrlLength)});
  if (!sim.waitForStarted(5000)) return 0;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 5000) {
    QFile file(portFile);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray text = file.readAll().trimmed();
      if (!text.isEmpty()) return static_cast<std::uint16_t>(text.toUInt());
    }
    QThread::msleep(10);
  }
  return 0;
}

TFigures Flood(const QString& simPath, const TRunSettings& run) {
  TFigures f;
  const int bound = run.Bound;
  const long long events = run.Events;
  f.bound = bound;
  GUIConf.ReqBufLen = bound;

  QTemporaryDir dir;
  QProcess sim;
  const std::uint16_t port = StartSim(sim, simPath, dir.filePath("port"), run);
  if (port == 0) {
    std::fprintf(stderr, "vantorix-sim did not start (%s)\n", qPrintable(simPath));
    return f;
  }

  QWidget window;
  window.resize(814, 541);
  auto* pages = new QTabWidget(&window);
  auto* page = new TMonitorPage(nullptr, pages);
  pages->addTab(page, QStringLiteral("Monitor"));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pages);
  // The window's traffic statistics and page, fed as the window feeds them.
  const bool traffic = run.Traffic != QLatin1String("off");
  TTrafficStats stats;
  QElapsedTimer trafficClock;
  trafficClock.start();
  if (traffic) {
    auto* trafficPage = new TTrafficPage(
        &stats, [&trafficClock] { return trafficClock.elapsed(); }, pages);
    pages->addTab(trafficPage, QStringLiteral("Traffic"));
    if (run.Traffic == QLatin1String("shown")) pages->setCurrentWidget(trafficPage);
  }
  const bool tiles = run.Tiles != QLatin1String("off");
  TTileStats tileStats;
  if (tiles) {
    auto* tilesPage = new TTilesPage(&tileStats, pages);
    pages->addTab(tilesPage, QStringLiteral("Tiles"));
    if (run.Tiles == QLatin1String("shown")) pages->setCurrentWidget(tilesPage);
  }
  window.show();
  if (const int column = ColumnOfKeyName(run.Sort); column >= 0) {
    TColumnLayout columns = WithColumnShown(page->ColumnLayout(), column, true);
    columns.SortColumn = column;
    page->ApplyColumnLayout(columns);
  }
  page->FilterBar->edtFilter->setText(run.Filter);
  QApplication::processEvents();

  malloc_trim(0);  // what an earlier run freed does not count as this run's memory
  const long rssStartKb = VmRssKb();
  const int tenthRows = std::max(1, (bound - 1) / 10);
  long rssTenthKb = 0;
  int rowsAtTenth = 0;
  QElapsedTimer clock;
  clock.start();
  double firstAt = 0, lastAt = 0, boundAt = 0, cpuFirst = 0, cpuLast = 0;
  QEventLoop loop;

  TSocThread link(&window, "127.0.0.1", port);
  link.OnUrlDataBatch = [&](TSocThread*, const TUrlData* data, std::size_t count) {
    if (f.applied == 0) {
      firstAt = clock.nsecsElapsed() * 1e-9;
      cpuFirst = ThreadCpuSeconds();
    }
    const double before = ThreadCpuSeconds();
    page->HandleUrlDataBatch(data, count);
    if (traffic) {
      const double beforeStats = ThreadCpuSeconds();
      const qint64 now = trafficClock.elapsed();
      for (std::size_t i = 0; i < count; ++i) stats.HandleUrlData(data[i], now);
      f.statsSeconds += ThreadCpuSeconds() - beforeStats;
    }
    if (tiles) {
      const double beforeTiles = ThreadCpuSeconds();
      tileStats.HandleUrlDataBatch(data, count);
      f.tilesSeconds += ThreadCpuSeconds() - beforeTiles;
    }
    f.handlerSeconds += ThreadCpuSeconds() - before;
    f.applied += static_cast<long long>(count);
    const int rows = page->Model()->RequestCount();
    if (rssTenthKb == 0 && rows >= tenthRows) {
      rssTenthKb = VmRssKb();
      rowsAtTenth = rows;
    }
    if (f.rowsAtBound == 0 && rows >= bound - 1) {
      boundAt = clock.nsecsElapsed() * 1e-9;
      f.appliedAtBound = f.applied;
      const long rss = VmRssKb();
      f.rowsAtBound = rows;
      f.bytesPerRow = (rss - rssStartKb) * 1024.0 / rows;
      if (rows > rowsAtTenth)
        f.marginalBytesPerRow = (rss - rssTenthKb) * 1024.0 / (rows - rowsAtTenth);
    }
    if (f.applied >= events) {
      lastAt = clock.nsecsElapsed() * 1e-9;
      cpuLast = ThreadCpuSeconds();
      f.complete = true;
      loop.quit();
    }
  };

  // What the poll tick does for monitoring: ask until the link says it has started.
  QTimer poll;
  poll.setInterval(100);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (link.IsConnected() && !link.MonitorStarted) link.StartMonitor();
  });
  poll.start();
  QTimer trafficTick;  // the window's tick, for the statistics
  trafficTick.setInterval(1000);
  QObject::connect(&trafficTick, &QTimer::timeout, [&] {
    if (stats.LinkUp() != link.IsConnected())
      stats.SetLinkUp(link.IsConnected(), trafficClock.elapsed());
    stats.AdvanceTo(trafficClock.elapsed());
  });
  if (traffic) trafficTick.start();

  // A 1 s timer: how late does it fire while the flood runs?
  QTimer second;
  second.setTimerType(Qt::PreciseTimer);
  second.setInterval(1000);
  double lastFire = -1;
  QObject::connect(&second, &QTimer::timeout, [&] {
    const double now = clock.nsecsElapsed() * 1e-9;
    if (lastFire >= 0 && f.applied > 0 && !f.complete) {
      f.worstTimerLateMs = std::max(f.worstTimerLateMs, (now - lastFire - 1.0) * 1000.0);
      ++f.timerFires;
    }
    lastFire = now;
  });
  second.start();

  QTimer::singleShot(180000, &loop, &QEventLoop::quit);
  link.start();
  loop.exec();

  f.seconds = lastAt - firstAt;
  f.fillSeconds = boundAt - firstAt;
  f.mainCpuSeconds = cpuLast - cpuFirst;
  f.rssEndKb = VmRssKb();
  f.handOffs = link.Counters().HandOffs;
  link.Stop();
  f.shownRows = page->Model()->DataRowCount();
  if (!run.Filter.isEmpty()) {
    QElapsedTimer timer;
    timer.start();
    page->FilterBar->edtFilter->clear();
    f.filterOffMs = timer.nsecsElapsed() * 1e-6;
    timer.restart();
    page->FilterBar->edtFilter->setText(run.Filter);
    f.filterOnMs = timer.nsecsElapsed() * 1e-6;
  }
  sim.kill();
  sim.waitForFinished(2000);
  return f;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  long long events = 300000;
  long long urlLength = 0;
  double rate = 0;
  std::vector<int> bounds = {5000, 100000};
  QStringList filters = {QString(), QStringLiteral("is:both")};  // about a tenth of the rows
  QStringList trafficModes = {QStringLiteral("off"), QStringLiteral("on")};
  QStringList tilesModes = {QStringLiteral("off")};
  QString sort;
  int repeat = 1;  // runs per setting, the traffic modes taking turns; medians at the end
  QString simPath = QStringLiteral(VV_SIM_PATH);
  const QStringList args = QApplication::arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--events") {
      events = args[i + 1].toLongLong();
    } else if (args[i] == "--bounds") {
      bounds.clear();
      for (const QString& b : args[i + 1].split(',')) bounds.push_back(b.toInt());
    } else if (args[i] == "--filter") {
      filters = {QString()};
      if (!args[i + 1].isEmpty()) filters << args[i + 1];
    } else if (args[i] == "--rate") {
      rate = args[i + 1].toDouble();
    } else if (args[i] == "--url-length") {
      urlLength = args[i + 1].toLongLong();
    } else if (args[i] == "--traffic") {
      trafficModes = args[i + 1].split(',');
    } else if (args[i] == "--tiles") {
      tilesModes = args[i + 1].split(',');
    } else if (args[i] == "--repeat") {
      repeat = std::max(1, args[i + 1].toInt());
    } else if (args[i] == "--sort") {
      sort = args[i + 1];
    } else if (args[i] == "--sim") {
      simPath = args[i + 1];
    }
  }

  auto rateOf = [](double n, double secs) { return secs > 0 ? n / secs : 0.0; };
  if (!sort.isEmpty()) std::printf("Sorted by %s.\n\n", qPrintable(sort));
  std::printf(
      "| bound | filter | traffic page | tiles page | shown | events/s end to end | filling | "
      "at the bound | main thread "
      "| CPU us/event in handler | of it statistics | of it tiles | bytes/row | resident MB | "
      "worst 1 s timer late ms | filter on/off ms |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  bool ok = true;
  struct TMedianKey {
    int Bound;
    QString Filter, Traffic, Tiles;
  };
  struct TSample {
    double Rate, Handler, Stats, Tiles;
  };
  std::vector<std::pair<TMedianKey, std::vector<TSample>>> samples;
  for (const int bound : bounds) {
    for (const QString& filter : filters) {
      for (int run = 0; run < repeat; ++run) {
        for (const QString& trafficMode : trafficModes) {
          for (const QString& tilesMode : tilesModes) {
            TRunSettings settings;
            settings.Traffic = trafficMode;
            settings.Tiles = tilesMode;
            settings.Bound = bound;
            settings.Events = events;
            settings.Filter = filter;
            settings.Rate = rate;
            settings.UrlLength = urlLength;
            settings.Sort = sort;
            const TFigures f = Flood(simPath, settings);
            const auto perEvent = [&f](double seconds) {
              return f.applied ? seconds * 1e6 / static_cast<double>(f.applied) : 0.0;
            };
            std::printf(
                "| %d | %s | %s | %s | %d | %.0f%s | %.0f | %.0f | %.0f%% | %.3f | %.3f | %.3f | "
                "%.0f | %.1f | %.1f | %s |\n",
                f.bound, filter.isEmpty() ? "none" : qPrintable(filter), qPrintable(trafficMode),
                qPrintable(tilesMode), f.shownRows, rateOf(f.applied, f.seconds),
                f.complete ? "" : " (INCOMPLETE)", rateOf(f.appliedAtBound, f.fillSeconds),
                rateOf(f.applied - f.appliedAtBound, f.seconds - f.fillSeconds),
                f.seconds > 0 ? 100.0 * f.mainCpuSeconds / f.seconds : 0.0,
                perEvent(f.handlerSeconds), perEvent(f.statsSeconds), perEvent(f.tilesSeconds),
                f.bytesPerRow, f.rssEndKb / 1024.0, f.worstTimerLateMs,
                filter.isEmpty() ? "-"
                                 : qPrintable(QStringLiteral("%1 / %2")
                                                  .arg(f.filterOnMs, 0, 'f', 1)
                                                  .arg(f.filterOffMs, 0, 'f', 1)));
            std::fflush(stdout);
            ok = ok && f.complete;
            auto found = std::find_if(samples.begin(), samples.end(), [&](const auto& sample) {
              return sample.first.Bound == bound && sample.first.Filter == filter &&
                     sample.first.Traffic == trafficMode && sample.first.Tiles == tilesMode;
            });
            if (found == samples.end()) {
              samples.push_back({{bound, filter, trafficMode, tilesMode}, {}});
              found = samples.end() - 1;
            }
            found->second.push_back({rateOf(f.applied, f.seconds), perEvent(f.handlerSeconds),
                                     perEvent(f.statsSeconds), perEvent(f.tilesSeconds)});
          }
        }
      }
    }
  }
  if (repeat > 1) {
    // The machine's noise moves single runs by tens of percent; medians of runs taken in turn
    // are what compares.
    const auto median = [](std::vector<double> values) {
      std::sort(values.begin(), values.end());
      const std::size_t n = values.size();
      return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    std::printf(
        "\nMedians of %d runs:\n\n| bound | filter | traffic page | tiles page | events/s end "
        "to end | CPU us/event in handler | of it statistics | of it tiles |\n"
        "|---|---|---|---|---|---|---|---|\n",
        repeat);
    for (const auto& [key, values] : samples) {
      std::vector<double> rates, handler, stats, tileCounts;
      for (const TSample& sample : values) {
        rates.push_back(sample.Rate);
        handler.push_back(sample.Handler);
        stats.push_back(sample.Stats);
        tileCounts.push_back(sample.Tiles);
      }
      std::printf("| %d | %s | %s | %s | %.0f | %.3f | %.3f | %.3f |\n", key.Bound,
                  key.Filter.isEmpty() ? "none" : qPrintable(key.Filter), qPrintable(key.Traffic),
                  qPrintable(key.Tiles), median(rates), median(handler), median(stats),
                  median(tileCounts));
    }
  }
  return ok ? 0 : 1;
}
