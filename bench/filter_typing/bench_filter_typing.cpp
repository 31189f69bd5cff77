// SPDX-License-Identifier: GPL-3.0-or-later
// Types and pastes filter texts into the real Monitor page holding a full list, and prints the
// longest time the window's event loop was held (what a user sees as a frozen window) and how
// long until the list shows the filter.
// Usage: bench_filter_typing [--rows N] [--key-ms MS]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "monitor/filter_bar.h"
#include "monitor/monitor_page.h"
#include "monitor/url_list_model.h"

namespace {

// The longest gap between two turns of the event loop, seen by a timer that asks for every
// millisecond.
class TStallMeter {
 public:
  TStallMeter() {
    FTimer.setInterval(1);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (FLast.isValid()) FWorst = std::max(FWorst, FLast.nsecsElapsed() / 1e6);
      FLast.start();
    });
  }
  void Start() {
    FWorst = 0;
    FLast.invalidate();
    FTimer.start();
  }
  double Stop() {
    FTimer.stop();
    return FWorst;
  }

 private:
  QTimer FTimer;
  QElapsedTimer FLast;
  double FWorst = 0;
};

void RunFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void Fill(TMonitorPage& page, int rows) {
  std::vector<TUrlData> batch;
  for (int id = 0; id < rows; ++id) {
    TUrlData start;
    start.Id = id;
    start.Url = "https://khms" + std::to_string(id % 4) +
                ".tiles.example.net/kh?v=978&x=" + std::to_string(id * 7 % 262144) +
                "&y=" + std::to_string(id * 13 % 262144) + "&z=" + std::to_string(id % 19);
    batch.push_back(start);
    TUrlData finish;
    finish.Id = id;
    finish.Finished = 1;
    finish.HttpCode = id % 50 == 0 ? 404 : 200;
    finish.Response = "OK";
    finish.InetBytes = id % 3 == 0 ? 0 : 18000;
    finish.CacheBytes = id % 3 == 0 ? 21000 : 0;
    batch.push_back(finish);
    if (batch.size() >= 2000) {
      page.HandleUrlDataBatch(batch.data(), batch.size());
      batch.clear();
    }
  }
  if (!batch.empty()) page.HandleUrlDataBatch(batch.data(), batch.size());
}

struct TResult {
  double WorstMs;
  double UntilShownMs;
};

// Puts text into the box as typed (a key every keyMs) or pasted (keyMs < 0), then waits until
// the list shows it.
TResult Enter(TMonitorPage& page, const QString& text, int keyMs) {
  QLineEdit* box = page.FilterBar->edtFilter;
  box->clear();
  RunFor(300);
  TStallMeter meter;
  meter.Start();
  QElapsedTimer clock;
  clock.start();
  if (keyMs < 0) {
    box->setText(text);
  } else {
    for (const QChar c : text) {
      box->insert(QString(c));
      RunFor(keyMs);
    }
  }
  while (page.Model()->Filter().Text() != text) QCoreApplication::processEvents();
  const double until = clock.nsecsElapsed() / 1e6;
  RunFor(50);
  return {meter.Stop(), until};
}

}  // namespace

int main(int argc, char* argv[]) {
  int rows = 100000;
  int keyMs = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rows") == 0) rows = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--key-ms") == 0) keyMs = std::atoi(argv[i + 1]);
  }
  QApplication app(argc, argv);
  GUIConf.ReqBufLen = rows + 1;
  TMonitorPage page(nullptr);
  page.resize(1000, 600);
  page.show();
  Fill(page, rows);
  RunFor(500);

  // 1,000 one-letter words, 2 KB, each one found in every URL: no row is ruled out early.
  const QString held = QStringLiteral("htpskm.ilexanv=978&y/z");
  QString letters;
  for (int i = 0; i < 1000; ++i) letters += held[i % held.size()] + QStringLiteral(" ");
  const struct {
    const char* Name;
    QString Text;
    bool Typed;
  } cases[] = {
      {"one word, typed", QStringLiteral("khms2"), true},
      {"five words, typed", QStringLiteral("tiles kh 978 x= y="), true},
      {"60 one-letter words, typed", letters.left(120), true},
      {"1,000 one-letter words, pasted", letters, false},
      {"16,000 words, pasted", letters.repeated(16), false},
  };
  std::printf("rows: %d, a key every %d ms while typing\n\n", rows, keyMs);
  std::printf("| input | worst block of the window | until the list shows it |\n|---|---|---|\n");
  for (const auto& c : cases) {
    const TResult r = Enter(page, c.Text, c.Typed ? keyMs : -1);
    std::printf("| %s | %.1f ms | %.0f ms |\n", c.Name, r.WorstMs, r.UntilShownMs);
    std::fflush(stdout);
  }
  return 0;
}
