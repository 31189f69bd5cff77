// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: pages, status bar, the one-second poll of the server link.
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "keys_dialog.h"
#include "utils/utils.h"
#include "window_rules.h"

class QFrame;
class QCloseEvent;
class QLabel;
class QTabWidget;
class QTimer;
class TDesktopNotifier;
class TMetricsFeed;
class TMonitorPage;
class TOptionsPage;
class TSocThread;
class TSocThreadCommands;
class TLiveFeed;
class TTilesPage;
class TOutageNotices;
class TTrafficPage;
class TTrayIcon;
struct TOutageNotice;
struct TServerConfig;
struct TUrlData;

// What the command line sets for this run only; the settings keep their own values.
struct TRunOptions {
  std::optional<QString> ServerAddr;
  std::optional<std::uint16_t> ServerPort;
  // Serve the metrics here while the window is open.
  std::optional<TListenAddress> Metrics;
  int MetricsHosts = 25;
};

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  explicit TForm1(const TRunOptions& run, QWidget* parent = nullptr);
  ~TForm1() override;  // FormDestroy, then the link is stopped

  QTabWidget* PageControl1 = nullptr;
  TMonitorPage* tsMonitor = nullptr;
  TOptionsPage* tsOptions = nullptr;
  TTrafficPage* tsTraffic = nullptr;
  TLiveFeed& LiveFeed() const { return *FLiveFeed; }
  TTilesPage* tsTiles = nullptr;
  std::array<QLabel*, kStatusPanelCount> StatusPanels{};
  QFrame* pnlLinkLost = nullptr;
  QLabel* imgLinkLost = nullptr;
  QLabel* lblLinkLost = nullptr;
  QTimer* PollTimer = nullptr;
  TSocThread* LinkThread = nullptr;

  void PollTick();
  // A later launch for the same settings: the window comes to the front.
  void BringToFront();
  // F1: the keys of the window, in a dialog that does not block the window's loop.
  void ShowKeyboardShortcuts();
  static std::vector<TKeyRow> KeyboardShortcutRows();
  void UpdateStatusBar();
  // The bar across the top while the link is down, as the last tick saw the link.
  void UpdateLinkBar();
  // The link's callbacks, on the main thread while the link waits.
  // Where the metrics are served; 0 when they are not.
  std::uint16_t MetricsPort() const;
  void HandleVersion();
  void HandleUrlDataBatch(const TUrlData* events, std::size_t count);
  void HandleOptions(const TServerConfig* config);
  // The icon in the desktop's tray; none when the desktop has no tray.
  TTrayIcon* Tray() const { return FTray.get(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildForm();
  void FormCreate();
  void FormDestroy();
  void FormResize();
  void FormShow();
  void ApplyStayOnTop(bool onTop);
  void ApplyMinimumSize();  // WMGetMinMaxInfo
  void BuildLinkBar();
  // The status bar's note of a finished export.
  void ShowExported(qsizetype rows, const QString& path);

  std::unique_ptr<TSocThreadCommands> FLinkCommands;
  // Every hand-off of the link and every tick, to the list and the statistics.
  std::unique_ptr<TLiveFeed> FLiveFeed;
  void StartMetrics(const TRunOptions& run);
  // While --metrics or the settings ask for it; fed by the live feed.
  std::unique_ptr<TMetricsFeed> FMetrics;
  void ShowTileTermInMonitor(const QString& term);
  // The tray icon and the desktop's notices of an outage.
  void StartTrayAndNotices();
  void UpdateTray(qint64 nowMs);
  void SendNotice(const std::optional<TOutageNotice>& notice);
  QString ServerText() const;
  std::unique_ptr<TOutageNotices> FOutageNotices;
  std::unique_ptr<TDesktopNotifier> FNotifier;
  std::unique_ptr<TTrayIcon> FTray;
  bool FShown = false;
  TLinkBarKind FLinkBarKind = TLinkBarKind::Hidden;
  QPointer<TKeysDialog> FKeysDialog;
  QString FServerAddr;  // where the link goes: the settings' server unless the command line says
  std::uint16_t FServerPort = 0;
};
