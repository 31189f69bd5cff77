// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Traffic page: live figures over the last second and the last minute, a chart of the last
// 15 minutes (or hour) with its gaps, and the busiest hosts. The window owns the statistics and
// feeds them; the page only reads them, once a second and only while it is visible.
#include <QWidget>

#include <functional>

#include "traffic_stats.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QEvent;
class QHideEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class QShowEvent;
class QSortFilterProxyModel;
class QSplitter;
class QTableView;
class QTimer;
class THostTableModel;
class TTrafficChart;

class TTrafficPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 1000;
  static constexpr int kHostRowPadding = 4;  // above and below a host's line of text

  // clock: the milliseconds of the steady clock the window feeds the statistics with.
  TTrafficPage(TTrafficStats* stats, std::function<qint64()> clock, QWidget* parent = nullptr);
  ~TTrafficPage() override;

  // Reads the statistics again: the figures and the hosts every time, the chart when a new
  // second has begun since it was drawn.
  void Refresh();
  void chbHourViewToggled(bool checked);
  // Requests/s by source, or bytes/s on a logarithmic axis; kept in the settings.
  void cbbChartShowsChange(int index);
  void btnSaveChartClick();
  void btnResetHostsClick();

  THistoryView ChartView() const;
  THostTableModel* HostModel() const { return FHostModel; }
  QSortFilterProxyModel* SortedHosts() const { return FSortedHosts; }

  QScrollArea* sbxTraffic = nullptr;
  QSplitter* splTraffic = nullptr;  // the figures and the chart above, the hosts below
  QGroupBox* gbLive = nullptr;
  // Each figure over the last second (…Now) and as the 60 s average (…Avg).
  QLabel* lblRequestsNow = nullptr;
  QLabel* lblRequestsAvg = nullptr;
  QLabel* lblNetOnlyNow = nullptr;
  QLabel* lblNetOnlyAvg = nullptr;
  QLabel* lblCacheOnlyNow = nullptr;
  QLabel* lblCacheOnlyAvg = nullptr;
  QLabel* lblBothNow = nullptr;
  QLabel* lblBothAvg = nullptr;
  QLabel* lblErrorsNow = nullptr;
  QLabel* lblErrorsAvg = nullptr;
  QLabel* lblNetBytesNow = nullptr;
  QLabel* lblNetBytesAvg = nullptr;
  QLabel* lblCacheBytesNow = nullptr;
  QLabel* lblCacheBytesAvg = nullptr;
  QLabel* lblHitRequestsNow = nullptr;
  QLabel* lblHitRequestsAvg = nullptr;
  QLabel* lblHitBytesNow = nullptr;
  QLabel* lblHitBytesAvg = nullptr;
  QLabel* lblDownloadedNow = nullptr;
  QLabel* lblDownloadedAvg = nullptr;
  QLabel* lblUploadedNow = nullptr;
  QLabel* lblUploadedAvg = nullptr;
  QLabel* lblReadNow = nullptr;
  QLabel* lblReadAvg = nullptr;
  QLabel* lblWrittenNow = nullptr;
  QLabel* lblWrittenAvg = nullptr;
  QLabel* lblInFlight = nullptr;

  QGroupBox* gbChart = nullptr;
  TTrafficChart* chtTraffic = nullptr;
  QComboBox* cbbChartShows = nullptr;
  QCheckBox* chbHourView = nullptr;
  QPushButton* btnSaveChart = nullptr;

  QGroupBox* gbHosts = nullptr;
  QTableView* tblHosts = nullptr;
  QPushButton* btnResetHosts = nullptr;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildLive();
  void BuildChart();
  void BuildHosts();
  void FitHostRows();
  void ShowLive(const TLiveFigures& live);
  void DrawChart(qint64 nowMs);

  TTrafficStats* FStats;
  std::function<qint64()> FClock;
  THistoryView FView = THistoryView::Minutes15;
  bool FChartDrawn = false;
  std::int64_t FDrawnSecond = 0;
  QTimer* FRefreshTimer = nullptr;
  THostTableModel* FHostModel = nullptr;
  QSortFilterProxyModel* FSortedHosts = nullptr;
  QString FSaveFolder;  // where the last chart went
  bool FShownBefore = false;
};
