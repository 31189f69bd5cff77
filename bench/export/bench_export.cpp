// SPDX-License-Identifier: GPL-3.0-or-later
// Exports a full list of finished tile requests, as the Export button does, and prints per
// format: the snapshot's time, the writing's time, their sum, the file's size and the peak
// memory above what the filled list already took.
// Usage: bench_export [--rows N] [--dir DIR]
#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/export_job.h"
#include "monitor/url_list_model.h"

namespace {

long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, length, key) == 0) return std::strtol(line.c_str() + length, nullptr, 10);
  return 0;
}

// Starts counting the peak afresh from the current resident size.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Tile requests as a busy cache sees them: a start, then a finish with the cache's figures.
void Fill(TUrlListModel& model, int rows) {
  std::vector<TUrlData> events;
  events.reserve(2 * static_cast<std::size_t>(rows));
  for (int id = 0; id < rows; ++id) {
    const std::string tile = std::to_string(id % 19) + "/" + std::to_string(id * 7 % 262144) + "/" +
                             std::to_string(id * 13 % 262144);
    TUrlData start;
    start.Id = id;
    start.Url = "https://khms" + std::to_string(id % 4) +
                ".tiles.example.net/kh?v=978&hl=ru&x=" + tile + "&s=Galileo";
    events.push_back(start);
    TUrlData finish;
    finish.Id = id;
    finish.Finished = 1;
    finish.HttpCode = id % 50 == 0 ? 404 : 200;
    finish.Response = id % 50 == 0 ? "Not Found" : "OK";
    finish.InetBytes = id % 3 == 0 ? 0 : 18000 + id % 9000;
    finish.CacheBytes = id % 3 == 0 ? 21000 + id % 7000 : 0;
    finish.FilePath = "/var/cache/vantorix/tiles/kh/" + tile + ".jpg";
    events.push_back(finish);
  }
  model.HandleUrlDataBatch(events.data(), events.size(), -1, rows + 1);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  int rows = 100000;
  QString dirArg;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rows") == 0) rows = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--dir") == 0) dirArg = QString::fromLocal8Bit(argv[i + 1]);
  }
  QTemporaryDir temp;
  const QString dir = dirArg.isEmpty() ? temp.path() : dirArg;

  TUrlListModel model;
  Fill(model, rows);
  std::printf("rows in the list: %d\n\n", model.rowCount());
  std::printf("| Format | Snapshot | Writing | Total | File | Peak extra memory |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const TExportFormat format : {TExportFormat::Csv, TExportFormat::Har}) {
    const QString path = dir + (format == TExportFormat::Csv ? "/requests.csv" : "/requests.har");
    malloc_trim(0);
    const long baseKb = StatusKb("VmRSS:");
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    std::vector<TExportRow> snapshot = ExportSnapshot(model.ShownRows());
    const double snapshotS = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    const TExportResult result = TExportJob::Write(snapshot, path, format);
    const double totalS = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    snapshot.clear();
    snapshot.shrink_to_fit();
    const long peakKb = StatusKb("VmHWM:");
    if (!result.Written) {
      std::fprintf(stderr, "export failed: %s\n", qPrintable(result.Error));
      return 1;
    }
    std::printf("| %s | %.3f s | %.3f s | %.3f s | %.1f MB | %.1f MB |\n",
                format == TExportFormat::Csv ? "CSV" : "HAR", snapshotS, totalS - snapshotS, totalS,
                static_cast<double>(QFileInfo(path).size()) / 1e6,
                static_cast<double>(peakKb - baseKb) / 1024.0);
  }
  return 0;
}
