// SPDX-License-Identifier: GPL-3.0-or-later
// What the metrics cost. Prints three tables:
//   1. rendering the exposition at its bound of series (5,000 hosts seen, the most host series
//      the settings allow), as the registry's text and as a whole HTTP scrape;
//   2. a flood from vantorix-sim through the real link into the traffic statistics, without
//      metrics, with them fed, and with them fed and scraped once a second: URL_DATA events per
//      second end to end, medians of runs taken in turn;
//   3. the real window serving --metrics while 50 clients scrape in a loop and the simulator
//      sends at a steady rate: the worst lateness of a 1 s timer on the main thread, and the
//      scrapes served.
// Usage: bench_metrics [--events N] [--repeat N] [--seconds N] [--sim PATH]
#include <prometheus/registry.h>

#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/metrics/http_client.h"
#include "config/config.h"
#include "live/live_feed.h"
#include "metrics/metrics_endpoint.h"
#include "metrics/metrics_exposition.h"
#include "metrics/metrics_feed.h"
#include "server_link/soc_thread.h"
#include "traffic/traffic_stats.h"
#include "window/main_form.h"

namespace {

// Takes a copy, so sorting leaves the caller's samples in order. An even count averages the middle
// pair: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5. An empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Resident memory of the whole process in kB, scraping clients' threads included. strtol skips the
// blanks after the six-character key and stops at the unit; 0 means the line was not found.
long VmRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Starts the simulator on port 0 and learns the real port from the file it writes, asking every 10
// ms for up to 5 s. Returns 0 if the process does not start or no number appears in time. The
// caller owns sim and has to end it.
std::uint16_t StartSim(QProcess& sim, const QString& path, const QString& portFile,
                       const QStringList& args) {
  sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  sim.start(path, QStringList{"--port", "0", "--port-file", portFile} + args);
  if (!sim.waitForStarted(5000)) return 0;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 5000) {
    QFile file(portFile);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray text = file.readAll().trimmed();
      // The file can exist before its number is in it, so an empty read means another try, not a
      // failure.
      if (!text.isEmpty()) return static_cast<std::uint16_t>(text.toUInt());
    }
    QThread::msleep(10);
  }
  return 0;
}

// ---------------------------------------------------------------- 1. rendering

void BenchRender() {
  TTrafficStats stats;
  stats.SetLinkUp(true, 0);
  // A cheap answer from the URL's length, 0 to 32, the same for the same URL and never empty.
  TMetricsExposition metrics(kMaxHostSeries, [](std::string_view url) -> std::optional<int> {
    return static_cast<int>(url.size() % 33);
  });
  std::int32_t id = 0;
  std::vector<TUrlData> events;
  for (int host = 0; host < 5000; ++host) {
    // Host 0 gets 301 requests, host 299 gets 2, and each from host 300 on gets 1. The first 300
    // hosts thus differ in traffic and have a clear order, while the rest tie. That makes 50,150
    // requests, or 100,300 events.
    for (int k = 0; k <= (host < 300 ? 300 - host : 0); ++k) {
      TUrlData start;
      start.Id = ++id;
      start.Url = "http://host" + std::to_string(host) + ".example/tiles/" + std::to_string(k);
      // The finish is a copy of its start, so both carry the same id and URL.
      TUrlData finish = start;
      finish.Finished = 1;
      finish.HttpCode = 200;
      finish.InetBytes = 1000;
      events.push_back(start);
      events.push_back(finish);
    }
  }
  // The statistics take in every event before the metrics do, because the metrics' handler is
  // given the statistics along with the batch.
  for (const TUrlData& e : events) stats.HandleUrlData(e, 5);
  metrics.HandleUrlDataBatch(events.data(), events.size(), stats);
  TServerConfig config;
  metrics.HandleServerConfig(&config);
  metrics.HandleTick({true, true, "1.0", 0}, stats);

  std::string error;
  // Port 0 again: the scrapes below ask the endpoint for the port it got. Without an endpoint they
  // use an empty response, which counts as a failed scrape and prints the error.
  const auto endpoint = TMetricsEndpoint::Start("127.0.0.1", 0, metrics.Registry(), &error);
  std::vector<double> render, scrape;
  std::size_t series = 0, bytes = 0;
  for (int i = 0; i < 200; ++i) {
    QElapsedTimer t;
    t.start();
    const std::string text = metrics.Render();
    render.push_back(t.nsecsElapsed() * 1e-6);
    bytes = text.size();
    series = 0;
    // Visits the start of each line and counts those that are not # comments, one per series. The
    // text has to end in a newline: otherwise find returns npos, adding 1 wraps to 0 and the loop
    // starts over.
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
      series += text[at] != '#';
    // Restarting here keeps the counting of series out of the scrape's time.
    t.restart();
    const std::string response = endpoint ? Exchange(endpoint->Port(), Get("/metrics")) : "";
    scrape.push_back(t.nsecsElapsed() * 1e-6);
    if (StatusOf(response) != 200) std::fprintf(stderr, "scrape failed: %s\n", error.c_str());
  }
  std::printf("## Rendering the exposition at its bound\n\n");
  std::printf(
      "| series (registry) | + exposer's own | bytes | render ms median | render ms max | HTTP "
      "scrape ms median | HTTP scrape ms max |\n|---|---|---|---|---|---|---|\n");
  std::printf("| %zu | %zu | %zu | %.3f | %.3f | %.3f | %.3f |\n\n", series, kEndpointOwnSeries,
              bytes, Median(render), *std::max_element(render.begin(), render.end()),
              Median(scrape), *std::max_element(scrape.begin(), scrape.end()));
}

// ---------------------------------------------------------------- 2. flood

enum class TMetricsMode { Off, Fed, Scraped };
const char* NameOf(TMetricsMode mode) {
  switch (mode) {
    case TMetricsMode::Off: return "no metrics";
    case TMetricsMode::Fed: return "fed, not scraped";
    case TMetricsMode::Scraped: return "fed, scraped every second";
  }
  return "";
}

// CPU time of the calling thread alone; waiting and being preempted add nothing. Only the
// difference of two calls on the same thread means anything.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A run that ends early returns these defaults, so its zeros come with Complete still false.
struct TFloodFigures {
  double EventsPerSecond = 0;
  // The main thread's CPU time per event in the batch handler, and the metrics' part of it: CPU
  // time, as the other work on a small machine preempts the main thread.
  double HandlerUsPerEvent = 0;
  double MetricsUsPerEvent = 0;
  int Scrapes = 0;
  bool Complete = false;
};

// One run: the simulator's events reach the link, whose batch callback passes them to the live
// feed while this function sits in the event loop. The loop ends when the wanted number of events
// is applied, or at the time limit.
TFloodFigures Flood(const QString& simPath, long long events, TMetricsMode mode) {
  TFloodFigures f;
  QTemporaryDir dir;
  QProcess sim;
  const std::uint16_t port = StartSim(sim, simPath, dir.filePath("port"),
                                      {"--flood", QString::number(events), "--rate", "0"});
  if (port == 0) return f;

  QObject context;
  TSocThread link(&context, "127.0.0.1", port);
  TLiveFeed live;  // the statistics, and the metrics plugged in after them
  double metricsSeconds = 0, metricsStart = 0;
  std::unique_ptr<TMetricsFeed> metrics;
  std::string error;
  if (mode != TMetricsMode::Off) {
    // Readers run in turn: the metrics' CPU time is what passes between these two.
    live.AddStatsReader(
        [&](const TUrlData*, std::size_t, qint64) { metricsStart = ThreadCpuSeconds(); });
    // Has to stay between the two AddStatsReader calls: the metrics join the feed here, and the
    // readers around them take the time before and after.
    metrics = TMetricsFeed::Start(live, "127.0.0.1", 0, kDefaultHostSeries, {}, &error);
    live.AddStatsReader([&](const TUrlData*, std::size_t, qint64) {
      metricsSeconds += ThreadCpuSeconds() - metricsStart;
    });
    if (!metrics) {
      std::fprintf(stderr, "metrics: %s\n", error.c_str());
      return f;
    }
  }
  std::atomic<bool> scraping{mode == TMetricsMode::Scraped};
  std::atomic<int> scrapes{0};
  std::thread scraper;
  if (scraping) {
    // Copied into the thread by value, as this variable is gone when the block ends while the
    // thread runs on.
    const std::uint16_t metricsPort = metrics->Port();
    scraper = std::thread([&, metricsPort] {
      while (scraping) {
        if (StatusOf(Exchange(metricsPort, Get("/metrics"))) == 200) ++scrapes;
        // A second's pause cut into 10 ms steps, so that the join at the end of the run does not
        // wait for a whole second.
        for (int i = 0; i < 100 && scraping; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }

  long long applied = 0;
  double handlerSeconds = 0;
  QElapsedTimer clock;
  double firstAt = 0, lastAt = 0;
  QEventLoop loop;
  link.OnUrlDataBatch = [&](TSocThread*, const TUrlData* data, std::size_t count) {
    // Starting with the first batch keeps connecting and starting the monitor out of the rate.
    // This moment is time zero, which is why firstAt stays 0.
    if (applied == 0) clock.start();
    const double before = ThreadCpuSeconds();
    live.HandleUrlDataBatch(data, count);
    handlerSeconds += ThreadCpuSeconds() - before;
    applied += static_cast<long long>(count);
    if (applied >= events) {
      // Set only when all events have arrived. A run cut off by the time limit keeps lastAt at 0,
      // and its rate comes out as 0.
      lastAt = clock.nsecsElapsed() * 1e-9;
      f.Complete = true;
      loop.quit();
    }
  };
  // Reports the link as up before it starts, so the first events do not have to wait for the 1 s
  // tick to say so.
  live.HandleTick(true, 0, {});
  QTimer tick;  // the poll tick: the statistics' and metrics' second
  tick.setInterval(1000);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const TServerStatSnapshot stat = GetServerStatSnapshot();
    live.HandleTick(link.IsConnected(), stat.Seq, stat.Stat);
  });
  QTimer poll;
  poll.setInterval(100);
  // The connection comes up some time after link.start(), so the request is repeated until the
  // link says monitoring has started.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (link.IsConnected() && !link.MonitorStarted) link.StartMonitor();
  });
  poll.start();
  tick.start();
  // Ends the loop after three minutes if the events stop short, leaving the run marked incomplete.
  QTimer::singleShot(180000, &loop, &QEventLoop::quit);
  // Started last, when the callback and both timers are in place, so no batch can arrive without a
  // handler.
  link.start();
  loop.exec();
  f.EventsPerSecond = lastAt - firstAt > 0 ? static_cast<double>(applied) / (lastAt - firstAt) : 0;
  if (applied > 0) {
    // Seconds to microseconds per event: 0.6 s of handler time over 300,000 events gives 2 us.
    f.HandlerUsPerEvent = handlerSeconds * 1e6 / static_cast<double>(applied);
    f.MetricsUsPerEvent = metricsSeconds * 1e6 / static_cast<double>(applied);
  }
  link.Stop();
  scraping = false;
  // A std::thread still joinable when destroyed ends the program. After the join the count is
  // final, and nothing asks the metrics' port any more when the metrics are destroyed.
  if (scraper.joinable()) scraper.join();
  f.Scrapes = scrapes;
  sim.kill();
  sim.waitForFinished(2000);
  return f;
}

// The arrays are indexed alike: place m in rates, handler and metricsPart belongs to modes[m], and
// place 0, without metrics, is the base of comparison.
void BenchFlood(const QString& simPath, long long events, int repeat) {
  const TMetricsMode modes[] = {TMetricsMode::Off, TMetricsMode::Fed, TMetricsMode::Scraped};
  std::vector<double> rates[3], handler[3], metricsPart[3];
  int scrapes = 0;
  bool ok = true;
  for (int run = 0; run < repeat; ++run) {
    // Each round runs all three modes, so a slow drift of the machine touches them about equally.
    for (int m = 0; m < 3; ++m) {
      const TFloodFigures f = Flood(simPath, events, modes[m]);
      // Incomplete runs still go into the medians; this flag makes the last line of the table's
      // report say so.
      ok = ok && f.Complete;
      rates[m].push_back(f.EventsPerSecond);
      handler[m].push_back(f.HandlerUsPerEvent);
      metricsPart[m].push_back(f.MetricsUsPerEvent);
      scrapes += f.Scrapes;
    }
  }
  std::printf("## A flood of %lld events, medians of %d runs taken in turn\n\n", events, repeat);
  std::printf(
      "| metrics | events/s end to end | against no metrics | CPU us/event in handler | of it "
      "metrics |\n|---|---|---|---|---|\n");
  // With a base of 200,000 events/s, a rate of 190,000 prints as -5.0%. A base of 0 prints 0.0
  // instead of dividing by it.
  const double base = Median(rates[0]);
  for (int m = 0; m < 3; ++m) {
    const double rate = Median(rates[m]);
    std::printf("| %s | %.0f | %+.1f%% | %.3f | %.3f |\n", NameOf(modes[m]), rate,
                base > 0 ? 100.0 * (rate - base) / base : 0.0, Median(handler[m]),
                Median(metricsPart[m]));
  }
  std::printf("\nScrapes served during the scraped runs: %d%s\n\n", scrapes,
              ok ? "" : " (SOME RUNS INCOMPLETE)");
}

// ---------------------------------------------------------------- 3. the window

void BenchWindow(const QString& simPath, int seconds) {
  QTemporaryDir dir;
  QProcess sim;
  const std::uint16_t port = StartSim(sim, simPath, dir.filePath("port"), {"--rate", "2000"});
  if (port == 0) return;
  // Puts the settings file in the temporary directory before the window is built.
  SetGUIConfFilePath(dir.filePath("Vantoview.ini"), false);
  TRunOptions run;
  run.ServerAddr = QStringLiteral("127.0.0.1");
  run.ServerPort = port;
  // The window does not say which port 0 became: take a free one first.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port lets the kernel choose at bind, and getsockname reads the choice back. The
  // socket is closed before the window is built, as the window has to listen on that same port.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::uint16_t metricsPort = ntohs(addr.sin_port);
  ::close(sock);
  run.Metrics = TListenAddress{QStringLiteral("127.0.0.1"), metricsPort};

  // Held by pointer so that it can be destroyed at a chosen point below, after the clients have
  // stopped.
  auto window = std::make_unique<TForm1>(run);
  window->show();
  // Lets the events queued by show() run first, so their memory counts in the figure before the
  // load.
  QApplication::processEvents();
  const long rssBefore = VmRssKb();

  std::atomic<bool> scraping{true};
  std::atomic<long> served{0}, failed{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 50; ++i) {
    // The clients ask again at once, without a pause. They share the flag and the counters by
    // reference, so these are atomic and outlive the threads, which are joined below.
    clients.emplace_back([&] {
      while (scraping) {
        if (StatusOf(Exchange(metricsPort, Get("/metrics"))) == 200)
          ++served;
        else
          ++failed;
      }
    });
  }

  QElapsedTimer clock;
  clock.start();
  double worstLateMs = 0, lastFire = -1;
  int fires = 0;
  QTimer second;
  // Qt's default coarse timer may be off by 5%, or 50 ms in a second, which would hide the
  // lateness measured here.
  second.setTimerType(Qt::PreciseTimer);
  second.setInterval(1000);
  QObject::connect(&second, &QTimer::timeout, [&] {
    const double now = clock.nsecsElapsed() * 1e-9;
    // The first fire only sets the mark. Later ones compare the gap with one second: fires at
    // 1.000 s and 2.035 s give 35 ms late. An early fire gives a negative value, which never
    // replaces the worst.
    if (lastFire >= 0) {
      worstLateMs = std::max(worstLateMs, (now - lastFire - 1.0) * 1000.0);
      ++fires;
    }
    lastFire = now;
  });
  second.start();
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  scraping = false;
  for (std::thread& t : clients) t.join();
  // Read while the window still exists, so the growth includes what it holds after the scraping.
  const long rssAfter = VmRssKb();
  window.reset();
  sim.kill();
  sim.waitForFinished(2000);

  std::printf(
      "## The window serving --metrics, 50 clients scraping in a loop for %d s, the "
      "server sending 2,000 reports/s\n\n",
      seconds);
  std::printf(
      "| worst 1 s timer late ms | timer fires | scrapes served | scrapes failed | "
      "resident MB before | after |\n|---|---|---|---|---|---|\n");
  std::printf("| %.1f | %d | %ld | %ld | %.1f | %.1f |\n\n", worstLateMs, fires, served.load(),
              failed.load(), rssBefore / 1024.0, rssAfter / 1024.0);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Has to come before QApplication, which picks its platform plugin when constructed. A platform
  // set by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  long long events = 300000;
  int repeat = 5;
  int seconds = 20;
  QString simPath = QStringLiteral(VV_SIM_PATH);
  const QStringList args = QApplication::arguments();
  // Arguments are read in pairs of name and value; an unknown name is skipped with its value, and
  // a last name without a value is ignored.
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--events") events = args[i + 1].toLongLong();
    if (args[i] == "--repeat") repeat = std::max(1, args[i + 1].toInt());
    // Two seconds at least, since one measured gap needs two fires of the 1 s timer.
    if (args[i] == "--seconds") seconds = std::max(2, args[i + 1].toInt());
    if (args[i] == "--sim") simPath = args[i + 1];
  }
  BenchRender();
  BenchFlood(simPath, events, repeat);
  BenchWindow(simPath, seconds);
  return 0;
}
