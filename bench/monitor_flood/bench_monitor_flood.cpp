// Floods URL_DATA from vantorix-sim over loopback into the real link thread and the real
// Monitor page (offscreen, shown and painting) and prints, per list bound:
//   - URL_DATA events applied per second, first to last event;
//   - the main thread's CPU time over that span, as a share of one core;
//   - resident memory per row once the list is full (whole growth / rows, and the growth
//     between 10 % of the bound and the bound / the rows added in between);
//   - the worst lateness of a 1 s timer that runs on the main thread meanwhile.
// Usage: bench_monitor_flood [--events N] [--bounds 5000,100000] [--url-length N] [--sim PATH]
// (--url-length makes every URL that long: the flood of huge URLs.)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/monitor_page.h"
#include "config/config.h"
#include "server_link/soc_thread.h"
#include "monitor/url_list_model.h"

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
  double handlerSeconds = 0;  // inside HandleUrlData
  double fillSeconds = 0;     // until the list was full
  long long appliedAtBound = 0;
  int rowsAtBound = 0;
  double bytesPerRow = 0;
  double marginalBytesPerRow = 0;
  long rssEndKb = 0;
  double worstTimerLateMs = 0;
  int timerFires = 0;
  unsigned long long handOffs = 0;
  bool complete = false;
};

std::uint16_t StartSim(QProcess& sim, const QString& path, const QString& portFile,
                       long long events, long long urlLength) {
  sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  sim.start(path, {"--port", "0", "--port-file", portFile, "--flood", QString::number(events),
                   "--rate", "0", "--url-length", QString::number(urlLength)});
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

TFigures Flood(const QString& simPath, int bound, long long events, long long urlLength) {
  TFigures f;
  f.bound = bound;
  GUIConf.ReqBufLen = bound;

  QTemporaryDir dir;
  QProcess sim;
  const std::uint16_t port = StartSim(sim, simPath, dir.filePath("port"), events, urlLength);
  if (port == 0) {
    std::fprintf(stderr, "vantorix-sim did not start (%s)\n", qPrintable(simPath));
    return f;
  }

  QWidget window;
  window.resize(814, 541);
  auto* page = new TMonitorPage(nullptr, &window);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  window.show();
  QApplication::processEvents();

  const long rssStartKb = VmRssKb();
  const int tenthRows = std::max(1, (bound - 1) / 10);
  long rssTenthKb = 0;
  int rowsAtTenth = 0;
  QElapsedTimer clock;
  clock.start();
  double firstAt = 0, lastAt = 0, boundAt = 0, cpuFirst = 0, cpuLast = 0;
  QEventLoop loop;

  TSocThread link(&window, "127.0.0.1", port);
  link.OnUrlData = [&](TSocThread* sender, const TUrlData* data) {
    if (f.applied == 0) {
      firstAt = clock.nsecsElapsed() * 1e-9;
      cpuFirst = ThreadCpuSeconds();
    }
    const qint64 before = clock.nsecsElapsed();
    page->HandleUrlData(sender, data);
    f.handlerSeconds += (clock.nsecsElapsed() - before) * 1e-9;
    ++f.applied;
    const int rows = page->Model()->DataRowCount();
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
    if (f.applied == events) {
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
  std::vector<int> bounds = {5000, 100000};
  QString simPath = QStringLiteral(VV_SIM_PATH);
  const QStringList args = QApplication::arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--events") {
      events = args[i + 1].toLongLong();
    } else if (args[i] == "--bounds") {
      bounds.clear();
      for (const QString& b : args[i + 1].split(',')) bounds.push_back(b.toInt());
    } else if (args[i] == "--url-length") {
      urlLength = args[i + 1].toLongLong();
    } else if (args[i] == "--sim") {
      simPath = args[i + 1];
    }
  }

  bool ok = true;
  for (const int bound : bounds) {
    const TFigures f = Flood(simPath, bound, events, urlLength);
    auto rate = [](double n, double secs) { return secs > 0 ? n / secs : 0.0; };
    std::printf("bound %d: %lld of %lld events applied%s\n", f.bound, f.applied, events,
                f.complete ? "" : " (INCOMPLETE)");
    std::printf("  events/s end to end     %10.0f  (%.2f s)\n", rate(f.applied, f.seconds),
                f.seconds);
    std::printf("  events/s filling        %10.0f  (%lld events until %d rows)\n",
                rate(f.appliedAtBound, f.fillSeconds), f.appliedAtBound, f.rowsAtBound);
    std::printf("  events/s at the bound   %10.0f\n",
                rate(f.applied - f.appliedAtBound, f.seconds - f.fillSeconds));
    std::printf("  main thread, one core   %9.0f%%\n",
                f.seconds > 0 ? 100.0 * f.mainCpuSeconds / f.seconds : 0.0);
    std::printf("  us in HandleUrlData     %10.2f  per event\n",
                f.applied ? f.handlerSeconds * 1e6 / f.applied : 0.0);
    std::printf("  events per hand-off     %10.1f\n",
                f.handOffs ? static_cast<double>(f.applied) / f.handOffs : 0.0);
    std::printf("  bytes per row           %10.0f  (growth from 10%% to full: %.0f)\n",
                f.bytesPerRow, f.marginalBytesPerRow);
    std::printf("  resident at the end     %10.1f  MB\n", f.rssEndKb / 1024.0);
    std::printf("  1 s timer, worst late   %10.1f  ms over %d fires\n", f.worstTimerLateMs,
                f.timerFires);
    ok = ok && f.complete;
  }
  return ok ? 0 : 1;
}
