// SPDX-License-Identifier: GPL-3.0-or-later
#include "config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ini_file.h"
#include "settings_file.h"
#include "utils/utils.h"
#include "utils/utils_translate.h"

using utils_internal::Translate;

TGUIConf GUIConf;

namespace {

// Functions rather than objects: nothing here depends on the order of static initialisation.
QString Gui() { return QStringLiteral("gui"); }
QString Window() { return QStringLiteral("window"); }
QString UrlWin() { return QStringLiteral("urlwin"); }
QString Metrics() { return QStringLiteral("metrics"); }
QString Tiles() { return QStringLiteral("tiles"); }
QString Columns() { return QStringLiteral("columns"); }

// The keys of [columns], in the order they are written.
std::array<std::pair<const char*, std::optional<QString>*>, 5> ColumnKeys(TGUIConf& conf) {
  return {{{"Order", &conf.ColumnsOrder},
           {"Hidden", &conf.ColumnsHidden},
           {"Sort", &conf.ColumnsSort},
           {"SortOrder", &conf.ColumnsSortOrder},
           {"Widths", &conf.ColumnsWidths}}};
}

constexpr int kMaxColumns = 15;
// More TMS marks than any server has layers: a file edited by hand cannot make the list grow
// without end.
constexpr int kMaxTmsLayers = 1024;

QString ColumnKey(qsizetype number) { return QStringLiteral("Column%1").arg(number); }
QString TmsKey(qsizetype number) { return QStringLiteral("Tms%1").arg(number); }

// A number written with a point, whatever the locale; the fallback for anything else.
double ReadDouble(const TIniFile& ini, const QString& key, double fallback) {
  bool ok = false;
  const double value = ini.ReadString(Tiles(), key, QString()).toDouble(&ok);
  return ok && std::isfinite(value) ? value : fallback;
}

// The monitor's switches and their keys in "gui", in the order they are written.
std::array<std::pair<const char*, bool*>, 7> MonitorSwitches(TGUIConf& conf) {
  return {{{"ShowRunning", &conf.ShowRunning},
           {"ShowReady", &conf.ShowReady},
           {"ShowError", &conf.ShowError},
           {"FromNet", &conf.FromNet},
           {"FromCache", &conf.FromCache},
           {"FromBoth", &conf.FromBoth},
           {"DetailsPane", &conf.DetailsPane}}};
}

// The tray's and the notices' switches in "gui".
std::array<std::pair<const char*, bool*>, 2> DesktopSwitches(TGUIConf& conf) {
  return {{{"CloseToTray", &conf.CloseToTray}, {"Notifications", &conf.Notifications}}};
}

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Says it on stderr and hands the reason on; false, for the caller to return.
bool ReportNotSaved(const QString& path, const QString& why, QString* reason) {
  const QString text = Translate("settings not saved to %1: %2").arg(path, why);
  std::fprintf(stderr, "Vantoview: %s\n", text.toLocal8Bit().constData());
  if (reason != nullptr) *reason = why;
  return false;
}

// What the last load could not read: nothing to say when it read the file or found none.
struct TLoadProblem {
  QString Path;
  TReadResult Read;
};
TLoadProblem& LoadProblem() {
  static TLoadProblem problem;
  return problem;
}

// The reason in the language in use now, not in the one of the load, which ran before any.
QString ReasonText(const TReadResult& read) {
  switch (read.Status) {
    case TReadStatus::NotAFile: return Translate("not a regular file");
    case TReadStatus::TooBig: return Translate("larger than %1 bytes").arg(kMaxSettingsFileSize);
    default: return read.Error;
  }
}

}  // namespace

namespace {

const QString kWorkingDirectoryFile = QStringLiteral("options/Vantoview.ini");

TSettingsLocation& Location() {
  static TSettingsLocation location{kWorkingDirectoryFile, true};
  return location;
}

TGUIConf Load(const QString& path, bool createAtLoad) {
  if (createAtLoad) EnsureSettingsFileExists(path);
  return LoadGUIConfFrom(path, false);
}

}  // namespace

QString GUIConfFilePath() { return Location().Path; }

void SetGUIConfFilePath(const QString& path, bool createAtLoad) {
  Location() = {path, createAtLoad};
}

TSettingsLocation ChooseSettingsLocation(const QString& executableDirectory) {
  // A folder, not just a name: /usr/bin/locale is glibc's program.
  if (QFileInfo::exists(kWorkingDirectoryFile) ||
      QFileInfo(QDir(executableDirectory).filePath(QStringLiteral("locale"))).isDir())
    return {kWorkingDirectoryFile, true};
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return {config + QStringLiteral("/vantoview/Vantoview.ini"), false};
}

TGUIConf LoadGUIConfFrom(const QString& path) { return LoadGUIConfFrom(path, true); }

TGUIConf LoadGUIConfFrom(const QString& path, bool createMissing) {
  if (createMissing) EnsureSettingsFileExists(path);
  // A file that cannot be read, or is far too big to be ours, reads as an empty one.
  const TReadResult read = ReadSettingsFile(path);
  const TIniFile ini(read.Status == TReadStatus::Ok ? read.Data : QByteArray());
  LoadProblem() = {path, {read.Status, {}, read.Error}};

  const TGUIConf defaults;
  TGUIConf conf;
  conf.ServerAddr = ini.ReadString(Gui(), QStringLiteral("ServerAddr"), defaults.ServerAddr);
  // Only the low 16 bits count: 70000 is port 4464.
  conf.GUIPort = static_cast<std::uint16_t>(static_cast<std::uint32_t>(
      ini.ReadInteger(Gui(), QStringLiteral("GUIPort"), defaults.GUIPort)));
  conf.Top = ini.ReadInteger(Window(), QStringLiteral("Top"), defaults.Top);
  conf.Left = ini.ReadInteger(Window(), QStringLiteral("Left"), defaults.Left);
  conf.Width = ini.ReadInteger(Window(), QStringLiteral("Width"), defaults.Width);
  conf.Height = ini.ReadInteger(Window(), QStringLiteral("Height"), defaults.Height);
  conf.Maximized = ini.ReadBool(Window(), QStringLiteral("Maximized"), defaults.Maximized);
  conf.OnTop = ini.ReadBool(Window(), QStringLiteral("OnTop"), defaults.OnTop);
  conf.ShowUrlHint = ini.ReadBool(Gui(), QStringLiteral("ShowUrlHint"), defaults.ShowUrlHint);
  conf.ShowFileNameHint =
      ini.ReadBool(Gui(), QStringLiteral("ShowFileNameHint"), defaults.ShowFileNameHint);
  conf.ReqBufLen = ini.ReadInteger(Gui(), QStringLiteral("ReqBufLen"), defaults.ReqBufLen);
  // The widths end at the first missing or negative one.
  for (int k = 1; k <= kMaxColumns; ++k) {
    const std::int32_t width = ini.ReadInteger(UrlWin(), ColumnKey(k), -1);
    if (width < 0) break;
    conf.ColumnWidths.append(width);
  }
  for (auto [key, value] : ColumnKeys(conf)) {
    const auto text = ini.ReadValue(Columns(), QLatin1String(key));
    if (text.has_value()) *value = QString(*text);
  }
  conf.Lang = ini.ReadString(Gui(), QStringLiteral("lang"), defaults.Lang).toLower();
  conf.Filter = ini.ReadString(Gui(), QStringLiteral("Filter"), defaults.Filter);
  for (auto [key, flag] : MonitorSwitches(conf))
    *flag = ini.ReadBool(Gui(), QLatin1String(key), *flag);
  conf.DetailsWidth = ini.ReadInteger(Gui(), QStringLiteral("DetailsWidth"), defaults.DetailsWidth);
  conf.Theme = ThemeFromText(ini.ReadString(Gui(), QStringLiteral("Theme"), QString()));
  conf.TrafficChart =
      ChartModeFromText(ini.ReadString(Gui(), QStringLiteral("TrafficChart"), QString()));
  for (auto [key, flag] : DesktopSwitches(conf))
    *flag = ini.ReadBool(Gui(), QLatin1String(key), *flag);
  conf.MetricsListen = ini.ReadString(Metrics(), QStringLiteral("Listen"), defaults.MetricsListen);
  conf.MetricsHosts = ini.ReadInteger(Metrics(), QStringLiteral("Hosts"), defaults.MetricsHosts);
  conf.TileLongitude = ReadDouble(ini, QStringLiteral("Longitude"), defaults.TileLongitude);
  conf.TileLatitude = ReadDouble(ini, QStringLiteral("Latitude"), defaults.TileLatitude);
  conf.TileZoom = ReadDouble(ini, QStringLiteral("Zoom"), defaults.TileZoom);
  conf.ShowCachedTiles =
      ini.ReadBool(Tiles(), QStringLiteral("ShowCached"), defaults.ShowCachedTiles);
  // The marks end at the first missing or empty one.
  for (int k = 1; k <= kMaxTmsLayers; ++k) {
    const QString layer = ini.ReadString(Tiles(), TmsKey(k), QString());
    if (layer.isEmpty()) break;
    conf.TmsLayers.append(layer);
  }
  return conf;
}

bool SaveGUIConfTo(const TGUIConf& conf, const QString& path, QString* why) {
  EnsureSettingsFileExists(path);
  // Keys of ours are written into the file as it stands, so whatever else it holds must have been
  // read in full; a file that could not be is left alone rather than replaced.
  const TReadResult read = ReadSettingsFile(path);
  if (read.Status != TReadStatus::Ok) return ReportNotSaved(path, read.Error, why);

  TIniFile ini(read.Data);
  ini.WriteString(Gui(), QStringLiteral("ServerAddr"), conf.ServerAddr);
  ini.WriteInteger(Gui(), QStringLiteral("GUIPort"), conf.GUIPort);
  ini.WriteInteger(Window(), QStringLiteral("Top"), conf.Top);
  ini.WriteInteger(Window(), QStringLiteral("Left"), conf.Left);
  ini.WriteInteger(Window(), QStringLiteral("Width"), conf.Width);
  ini.WriteInteger(Window(), QStringLiteral("Height"), conf.Height);
  ini.WriteBool(Window(), QStringLiteral("Maximized"), conf.Maximized);
  ini.WriteBool(Window(), QStringLiteral("OnTop"), conf.OnTop);
  ini.WriteBool(Gui(), QStringLiteral("ShowUrlHint"), conf.ShowUrlHint);
  ini.WriteBool(Gui(), QStringLiteral("ShowFileNameHint"), conf.ShowFileNameHint);
  ini.WriteInteger(Gui(), QStringLiteral("ReqBufLen"), conf.ReqBufLen);
  for (qsizetype i = 0; i < conf.ColumnWidths.size(); ++i) {
    ini.WriteInteger(UrlWin(), ColumnKey(i + 1), conf.ColumnWidths[i]);
  }
  // The key tables point into a record they may change: a copy, read only.
  TGUIConf copy = conf;
  for (auto [key, value] : ColumnKeys(copy))
    if (value->has_value()) ini.WriteString(Columns(), QLatin1String(key), **value);
  ini.WriteString(Gui(), QStringLiteral("lang"), conf.Lang);
  // The monitor's own keys go into the file once they differ from their defaults: a file from
  // before them stays as it was while they are not used.
  const TGUIConf defaults;
  const auto used = [&ini](const char* key, bool differs) {
    return differs || ini.ReadValue(Gui(), QLatin1String(key)).has_value();
  };
  if (used("Filter", conf.Filter != defaults.Filter))
    ini.WriteString(Gui(), QStringLiteral("Filter"), conf.Filter);
  TGUIConf plain;
  const auto switches = MonitorSwitches(copy);
  const auto plainSwitches = MonitorSwitches(plain);
  for (std::size_t i = 0; i < switches.size(); ++i)
    if (used(switches[i].first, *switches[i].second != *plainSwitches[i].second))
      ini.WriteBool(Gui(), QLatin1String(switches[i].first), *switches[i].second);
  if (used("DetailsWidth", conf.DetailsWidth != defaults.DetailsWidth))
    ini.WriteInteger(Gui(), QStringLiteral("DetailsWidth"), conf.DetailsWidth);
  if (used("Theme", conf.Theme != defaults.Theme))
    ini.WriteString(Gui(), QStringLiteral("Theme"), ThemeText(conf.Theme));
  if (used("TrafficChart", conf.TrafficChart != defaults.TrafficChart))
    ini.WriteString(Gui(), QStringLiteral("TrafficChart"), ChartModeText(conf.TrafficChart));
  const auto desktop = DesktopSwitches(copy);
  const auto plainDesktop = DesktopSwitches(plain);
  for (std::size_t i = 0; i < desktop.size(); ++i)
    if (used(desktop[i].first, *desktop[i].second != *plainDesktop[i].second))
      ini.WriteBool(Gui(), QLatin1String(desktop[i].first), *desktop[i].second);
  // The same for [metrics]: a file without it gains no section.
  const auto usedInMetrics = [&ini](const char* key, bool differs) {
    return differs || ini.ReadValue(Metrics(), QLatin1String(key)).has_value();
  };
  if (usedInMetrics("Listen", conf.MetricsListen != defaults.MetricsListen))
    ini.WriteString(Metrics(), QStringLiteral("Listen"), conf.MetricsListen);
  if (usedInMetrics("Hosts", conf.MetricsHosts != defaults.MetricsHosts))
    ini.WriteInteger(Metrics(), QStringLiteral("Hosts"), conf.MetricsHosts);
  // The section "tiles" the same way: only once it is used.
  const auto usedTiles = [&ini](const QString& key, bool differs) {
    return differs || ini.ReadValue(Tiles(), key).has_value();
  };
  const std::pair<QString, std::pair<double, int>> numbers[] = {
      {QStringLiteral("Longitude"), {conf.TileLongitude, 6}},
      {QStringLiteral("Latitude"), {conf.TileLatitude, 6}},
      {QStringLiteral("Zoom"), {conf.TileZoom, 2}}};
  const double defaultNumbers[] = {defaults.TileLongitude, defaults.TileLatitude,
                                   defaults.TileZoom};
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    const auto& [key, value] = numbers[i];
    const QString text = QString::number(value.first, 'f', value.second);
    if (usedTiles(key, text != QString::number(defaultNumbers[i], 'f', value.second)))
      ini.WriteString(Tiles(), key, text);
  }
  if (usedTiles(QStringLiteral("ShowCached"), conf.ShowCachedTiles != defaults.ShowCachedTiles))
    ini.WriteBool(Tiles(), QStringLiteral("ShowCached"), conf.ShowCachedTiles);
  // Marks that are gone leave an empty key, which ends the list when it is read back.
  const qsizetype marks = std::min<qsizetype>(conf.TmsLayers.size(), kMaxTmsLayers);
  for (qsizetype k = 1; k <= kMaxTmsLayers; ++k) {
    if (k <= marks)
      ini.WriteString(Tiles(), TmsKey(k), conf.TmsLayers[k - 1]);
    else if (ini.ReadValue(Tiles(), TmsKey(k)).value_or(QString()).isEmpty())
      break;
    else
      ini.WriteString(Tiles(), TmsKey(k), QString());
  }

  const QByteArray bytes = ini.ToBytes();
  if (bytes == read.Data) return true;      // already on disk as it is
  if (bytes.size() > kMaxSettingsFileSize)  // written, it could not be read back at the next start
    return ReportNotSaved(path, Translate("it would grow past %1 bytes").arg(kMaxSettingsFileSize),
                          why);
  QString error;
  if (!ReplaceSettingsFile(path, bytes, &error)) return ReportNotSaved(path, error, why);
  return true;
}

TTheme ThemeFromText(const QString& text) {
  const QString key = text.trimmed().toLower();
  if (key == QLatin1String("light")) return TTheme::Light;
  if (key == QLatin1String("dark")) return TTheme::Dark;
  return TTheme::System;
}

QString ThemeText(TTheme theme) {
  switch (theme) {
    case TTheme::Light: return QStringLiteral("light");
    case TTheme::Dark: return QStringLiteral("dark");
    case TTheme::System: break;
  }
  return QStringLiteral("system");
}

TChartMode ChartModeFromText(const QString& text) {
  return text.trimmed().toLower() == QLatin1String("bytes") ? TChartMode::Bytes
                                                            : TChartMode::Requests;
}

QString ChartModeText(TChartMode mode) {
  return mode == TChartMode::Bytes ? QStringLiteral("bytes") : QStringLiteral("requests");
}

void LoadGUIConf() { GUIConf = Load(Location().Path, Location().CreateAtLoad); }

bool ReportGUIConfLoadProblem() {
  const TLoadProblem& problem = LoadProblem();
  if (problem.Read.Status == TReadStatus::Ok || problem.Read.Status == TReadStatus::Missing)
    return false;
  const QString text =
      Translate("settings not read from %1: %2").arg(problem.Path, ReasonText(problem.Read));
  std::fprintf(stderr, "Vantoview: %s\n", text.toLocal8Bit().constData());
  return true;
}

bool SaveGUIConf(QString* why) { return SaveGUIConfTo(GUIConf, GUIConfFilePath(), why); }

bool SaveGUIConfOrSay() {
  QString why;
  if (SaveGUIConf(&why)) return true;
  ShowMessageBox(Translate("The settings could not be saved to %1: %2")
                     .arg(QFileInfo(GUIConfFilePath()).absoluteFilePath(), why),
                 Translate("Settings not saved"), TMessageKind::Warning);
  return false;
}

QString GUIConfWriteProblem(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return Translate("not a regular file");
    if (::access(name.constData(), W_OK) != 0) return ErrnoText(errno);
  } else if (errno != ENOENT) {
    return ErrnoText(errno);
  }
  // The new file is made beside it; missing folders are made by the save, in the nearest one
  // that exists.
  QString folder = QFileInfo(path).absolutePath();
  while (::stat(QFile::encodeName(folder).constData(), &st) != 0 && errno == ENOENT &&
         folder != QDir::rootPath())
    folder = QFileInfo(folder).absolutePath();
  if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) return ErrnoText(errno);
  return QString();
}
