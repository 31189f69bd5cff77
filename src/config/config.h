// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The client's own settings, kept in options/Vantoview.ini under the working directory.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// [gui] Theme: follow the desktop, or keep to one look whatever it does.
enum class TTheme { System, Light, Dark };
// "system", "light" or "dark" (any case); anything else is System.
TTheme ThemeFromText(const QString& text);
QString ThemeText(TTheme theme);

// [gui] TrafficChart: what the Traffic page's chart shows.
enum class TChartMode { Requests, Bytes };
// "requests" or "bytes" (any case); anything else is Requests.
TChartMode ChartModeFromText(const QString& text);
QString ChartModeText(TChartMode mode);

struct TGUIConf {
  QString ServerAddr = QStringLiteral("127.0.0.1");
  std::uint16_t GUIPort = 1025;
  std::int32_t Top = 0;
  std::int32_t Left = 0;
  std::int32_t Width = 0;   // 0: no geometry stored
  std::int32_t Height = 0;  // 0: no geometry stored
  bool Maximized = false;
  bool OnTop = false;
  bool ShowUrlHint = true;
  bool ShowFileNameHint = true;
  QList<std::int32_t> ColumnWidths;
  // [columns]: the monitor list's column order, hidden columns, sort and the widths of the
  // columns after the first eight, as the file has them (the monitor reads them); a key the file
  // lacks is nullopt, and only keys that hold a value are written.
  std::optional<QString> ColumnsOrder;
  std::optional<QString> ColumnsHidden;
  std::optional<QString> ColumnsSort;
  std::optional<QString> ColumnsSortOrder;
  std::optional<QString> ColumnsWidths;
  std::int32_t ReqBufLen = 5000;
  QString Lang = QStringLiteral("ru");
  // The monitor's filter and quick toggles, and its details pane.
  QString Filter;
  bool ShowRunning = false;
  bool ShowReady = false;
  bool ShowError = false;
  bool FromNet = false;
  bool FromCache = false;
  bool FromBoth = false;
  bool DetailsPane = false;
  std::int32_t DetailsWidth = 0;  // 0: the pane's own width
  // Closing the window hides it to the tray (while there is one); the desktop is told when the
  // server stops answering and when it is back.
  bool CloseToTray = false;
  bool Notifications = true;
  // [metrics]: where to serve the Prometheus metrics ("[ADDRESS:]PORT"; empty: nowhere), and how
  // many of the busiest hosts get series of their own. Read as they stand; the program checks
  // them when it uses them.
  QString MetricsListen;
  std::int32_t MetricsHosts = 25;
  // The Tiles page: the middle of the map in degrees and its zoom, the cached tiles drawn under
  // it, and the layers marked TMS (by layer key), in section "tiles".
  double TileLongitude = 0;
  double TileLatitude = 0;
  double TileZoom = 1;
  bool ShowCachedTiles = true;
  QStringList TmsLayers;
  TTheme Theme = TTheme::System;
  TChartMode TrafficChart = TChartMode::Requests;
};

extern TGUIConf GUIConf;

// The settings file in use: options/Vantoview.ini under the working directory unless the
// program chose another one at start (SetGUIConfFilePath).
QString GUIConfFilePath();

// Where the settings live. Run from its build folder (a locale/ folder beside the program), or
// with options/Vantoview.ini present in the working directory, the program keeps them there as
// it always did; installed, in $XDG_CONFIG_HOME/vantoview/Vantoview.ini (~/.config/...).
struct TSettingsLocation {
  QString Path;
  bool CreateAtLoad = true;  // options/: made at start as before; elsewhere at the first save
};
TSettingsLocation ChooseSettingsLocation(const QString& executableDirectory);
// The file to use from now on; LoadGUIConf and SaveGUIConf take it.
void SetGUIConfFilePath(const QString& path, bool createAtLoad);

void LoadGUIConf();  // fills GUIConf from GUIConfFilePath()
// When the last load found a file it could not read (too big, not a file, no access), says so
// on stderr and returns true. The program calls it once the language is in use.
bool ReportGUIConfLoadProblem();
// Writes GUIConf to GUIConfFilePath(). A failure is said on stderr; why, when given, gets the
// reason.
bool SaveGUIConf(QString* why = nullptr);
// The save at the program's end: a failure is also shown in a message box (ShowMessageBox) that
// names the file and the reason, in the language in use.
bool SaveGUIConfOrSay();
// Why the settings could not be saved to path as things stand (a folder or a FIFO there, a
// read-only file or folder); empty when nothing stands in the way.
QString GUIConfWriteProblem(const QString& path);

// The same for any file; used by the two above and by tests.
TGUIConf LoadGUIConfFrom(const QString& path);
// The same, creating a missing file only when asked.
TGUIConf LoadGUIConfFrom(const QString& path, bool createMissing);
// False: the old file is left as it was; why, when given, gets the reason.
bool SaveGUIConfTo(const TGUIConf& conf, const QString& path, QString* why = nullptr);
