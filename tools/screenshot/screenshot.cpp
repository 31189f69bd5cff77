// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the real main window offscreen against a simulator it starts on a free port, lets a
// few seconds of traffic arrive, and saves each page as a PNG. The simulator writes the tiles it
// reports as cached, so the Tiles page shows them under its map. Each page is saved twice: in
// the desktop's theme as <page>.png, then in the dark one as <page>-dark.png. Then the tray icon
// in its three states with its tool tip and menu (tray.png), drawn here, as an offscreen desktop
// has no tray. Last, the Monitor page once more with Duration and
// Host shown, sorted by Duration, and the header's column menu open (columns.png).
//   vantoview-screenshot [output-dir] [seconds] [language]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include "config/config.h"
#include "framework/synchronizer.h"
#include "localization/global_language_manager.h"
#include "monitor/monitor_page.h"
#include "monitor/url_list_model.h"
#include "server_link/soc_thread.h"
#include "theme/theme_rules.h"
#include "tiles/tiles_page.h"
#include "window/main_form.h"
#include "window/tray_icon.h"

namespace {

void Wait(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// The three badges with their names, the icon's tool tip as it reads now, and its menu.
QImage TrayPicture(TTrayIcon& tray) {
  constexpr int kIcon = 48;
  constexpr int kGap = 16;
  const QFont font = tray.pmTray->font();
  const QFontMetrics metrics(font);
  const TTrayLinkState states[] = {TTrayLinkState::Connected, TTrayLinkState::Connecting,
                                   TTrayLinkState::NotAnswering};
  int column = kIcon;
  for (TTrayLinkState state : states)
    column = std::max(column, metrics.horizontalAdvance(TrayLinkStateText(state)));
  tray.UpdateMenu();
  const QPixmap menu = tray.pmTray->grab();
  const QStringList tip = tray.TrayIcon->toolTip().split(QLatin1Char('\n'));
  int tipWidth = 0;
  for (const QString& line : tip) tipWidth = std::max(tipWidth, metrics.horizontalAdvance(line));
  const QRect tipBox(kGap + 3 * (column + kGap), kGap, tipWidth + 12,
                     int(tip.size()) * metrics.height() + 8);
  const int width = tipBox.right() + kGap + menu.width() + kGap;
  const int height = std::max(
      {kIcon + metrics.height() + 3 * kGap, tipBox.bottom() + kGap, menu.height() + 2 * kGap});

  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(tray.pmTray->palette().color(QPalette::Window));
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(tray.pmTray->palette().color(QPalette::WindowText));
  int x = kGap;
  for (TTrayLinkState state : states) {
    painter.drawImage((x + (column - kIcon) / 2), kGap, TrayBadgeImage(state, kIcon));
    painter.drawText(QRect(x, kGap + kIcon + 4, column, metrics.height()), Qt::AlignHCenter,
                     TrayLinkStateText(state));
    x += column + kGap;
  }
  painter.setBrush(tray.pmTray->palette().color(QPalette::ToolTipBase));
  painter.drawRect(tipBox);
  painter.setPen(tray.pmTray->palette().color(QPalette::ToolTipText));
  for (int i = 0; i < tip.size(); ++i)
    painter.drawText(tipBox.left() + 6, tipBox.top() + 4 + metrics.ascent() + i * metrics.height(),
                     tip[i]);
  painter.drawPixmap(tipBox.right() + kGap, kGap, menu);
  return image;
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
  // The tray icon is made where the desktop has a tray; here it is only drawn.
  SetTrayAvailableFunc([] { return true; });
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
    const QString tray = QDir(outDir).filePath(QStringLiteral("tray.png"));
    if (!TrayPicture(*window.Tray()).save(tray)) rc = 1;
    std::printf("%s\n", qPrintable(tray));

    window.PageControl1->setCurrentWidget(window.tsMonitor);
    window.resize(1000, 600);
    TMonitorPage* monitor = window.tsMonitor;
    TColumnLayout columns = monitor->ColumnLayout();
    columns.Hidden[TUrlListModel::colDuration] = false;
    columns.Hidden[TUrlListModel::colHost] = false;
    columns.SortColumn = TUrlListModel::colDuration;
    columns.Descending = true;
    monitor->ApplyColumnLayout(columns);
    monitor->FitUrlColumn();
    Wait(500);
    QHeaderView* header = monitor->URLGrid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(TUrlListModel::colHost) + 10, 8);
    monitor->ShowColumnMenu(at);
    Wait(300);
    // Offscreen, a popup is a window of its own: drawn over the window's picture where it opened.
    QImage picture = window.grab().toImage();
    {
      QPainter painter(&picture);
      painter.drawPixmap(window.mapFromGlobal(monitor->pmColumns->pos()),
                         monitor->pmColumns->grab());
    }
    monitor->pmColumns->hide();
    const QString file = QDir(outDir).filePath(QStringLiteral("columns.png"));
    if (!picture.save(file)) rc = 1;
    std::printf("%s\n", qPrintable(file));
  }
  ReleaseGlobalLanguageManager();
  ReleaseSynchronizerFactory();
  simProcess.terminate();
  simProcess.waitForFinished(2000);
  return rc;
}
