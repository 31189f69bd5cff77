// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the real main window offscreen against a simulator it starts on a free port, lets a
// few seconds of traffic arrive, and saves each page as a PNG. The simulator writes the tiles it
// reports as cached, so the Tiles page shows them under its map. Each page is saved twice: in
// the desktop's theme as <page>.png, then in the dark one as <page>-dark.png.
//   vantoview-screenshot [output-dir] [seconds] [language]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "config/config.h"
#include "framework/synchronizer.h"
#include "localization/global_language_manager.h"
#include "server_link/soc_thread.h"
#include "theme/theme_rules.h"
#include "tiles/tiles_page.h"
#include "window/main_form.h"

namespace {

void Wait(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  const int seconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 4;
  QDir().mkpath(outDir);

  const QString sim = QCoreApplication::applicationDirPath() + "/../vantorix-sim/vantorix-sim";
  QTemporaryDir temp;
  const QString portFile = temp.filePath(QStringLiteral("port"));
  QProcess simProcess;
  simProcess.start(sim, {"--port", "0", "--port-file", portFile, "--rate", "40", "--tile-files",
                         temp.filePath(QStringLiteral("tiles"))});
  if (!simProcess.waitForStarted(5000)) {
    std::fprintf(stderr, "cannot start %s\n", qPrintable(sim));
    return 1;
  }
  QElapsedTimer timer;
  timer.start();
  QByteArray port;
  while (port.trimmed().isEmpty() && timer.elapsed() < 5000) {
    QFile f(portFile);
    if (f.open(QIODevice::ReadOnly)) port = f.readAll();
    QThread::msleep(20);
  }
  if (port.trimmed().isEmpty()) {
    std::fprintf(stderr, "the simulator did not report its port\n");
    return 1;
  }

  // The window reads its settings from a working directory of its own.
  QDir::setCurrent(temp.path());
  LoadGUIConf();
  GUIConf.GUIPort = static_cast<std::uint16_t>(port.trimmed().toUInt());
  if (argc > 3) GUIConf.Lang = QString::fromLocal8Bit(argv[3]);
  // The map over eastern Europe, where the simulator's users browse, with the cached tiles.
  GUIConf.TileLongitude = 37.6;
  GUIConf.TileLatitude = 53.5;
  GUIConf.TileZoom = 4.6;
  GUIConf.ShowCachedTiles = true;
  ResetServerStat();
  InitSynchronizerFactory();
  // The catalogs are built into <build>/locale; this tool lives in <build>/tools/screenshot.
  CreateGlobalLanguageManager(QCoreApplication::applicationDirPath() + "/../..");

  int rc = 0;
  {
    TForm1 window;
    window.resize(1000, 600);
    window.show();
    Wait(seconds * 1000);
    for (const TTheme theme : {TTheme::System, TTheme::Dark}) {
      ApplyTheme(theme);
      const QString suffix = theme == TTheme::Dark ? QStringLiteral("-dark") : QString();
      for (int i = 0; i < window.PageControl1->count(); ++i) {
        window.PageControl1->setCurrentIndex(i);
        // The Tiles page has a map and two tables side by side: it gets more room.
        const bool tiles = window.PageControl1->widget(i) == window.tsTiles;
        window.resize(tiles ? QSize(1280, 760) : QSize(1000, 600));
        // Long enough for the map to read the cached tiles in view.
        Wait(tiles ? 1500 : 300);
        const QString file =
            QDir(outDir).filePath(window.PageControl1->widget(i)->objectName() + suffix + ".png");
        if (!window.grab().save(file)) rc = 1;
        std::printf("%s\n", qPrintable(file));
      }
    }
    ApplyTheme(TTheme::System);
  }
  ReleaseGlobalLanguageManager();
  ReleaseSynchronizerFactory();
  simProcess.terminate();
  simProcess.waitForFinished(2000);
  return rc;
}
