// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Monitor page: the live list of the server's requests, the filter bar above it, its
// buttons and count below it, the details pane beside it, the right-click menu, and the place
// of the language chooser.
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "url_columns.h"
#include "url_grid_columns.h"
#include "url_grid_view.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QEvent;
class QLabel;
class QMenu;
class QSplitter;
class QTableView;
class QTimer;
class QToolButton;
class ILinkCommands;
class TDetailsPane;
class TFilterBar;
class TUrlListModel;
struct TUrlData;

class TMonitorPage : public QWidget {
  Q_OBJECT
 public:
  TMonitorPage(ILinkCommands* link, QWidget* parent = nullptr);
  ~TMonitorPage() override;

  TUrlListModel* Model() const { return FModel; }
  // The check marks of the two hint items, as the settings have them at start.
  void SetHintOptions(bool url, bool file);

  // All the URL data of one hand-off, in order (main thread, the link waits meanwhile).
  void HandleUrlDataBatch(const TUrlData* events, std::size_t count);
  // The filter, the toggles and the details pane as the settings have them at start, and as
  // they are to be stored at the end.
  void LoadMonitorSettings();
  void StoreMonitorSettings() const;
  // The filter as the bar has it now, put in place a slice of rows at a time.
  void ApplyFilter();
  // Whatever filter is on its way is in place when this returns.
  void FinishFilter();
  // Longest look at the rows between two turns of the event loop.
  static constexpr int kFilterSliceMs = 25;
  void tbDetailsToggled(bool shown);
  // "Showing N of M", and what the bound pushed out.
  QString ListCountText() const;
  void sbUrlStartClick();
  void sbURLPauseClick();
  void sbURLClearClick();
  // Export…: asks where, then writes what the list showed when the button was pressed.
  void sbURLExportClick();
  // The list bound changed (the Options page has read and stored it): drops the oldest rows at
  // once until it holds.
  void ApplyReqBufLen(int reqBufLen);
  // The list's colours for the palette in use; run again whenever it changes.
  void ApplyThemeColors();
  // The grid's column widths: stored ones applied at start, the current ones to store at the
  // end, and the URL column fitted to the free width.
  void ApplyStoredColumnWidths(const QList<std::int32_t>& stored) { FColumns->ApplyStored(stored); }
  QList<std::int32_t> StoredColumnWidths() const { return FColumns->Stored(); }
  void FitUrlColumn() { FColumns->FitUrlColumn(); }
  // The columns as shown: order, hidden ones, sort, the added columns' widths; and the same
  // applied (at start from the settings' [columns], and by "Reset columns").
  TColumnLayout ColumnLayout() const;
  void ApplyColumnLayout(const TColumnLayout& layout);
  // The header's context menu at pos (the header's coordinates), and its items.
  void ShowColumnMenu(const QPoint& pos);
  void SetColumnShown(int column, bool shown);
  void miResetColumnsClick();
  // A click on a column's title: ascending, descending, then arrival order.
  void URLGridTitleClick(int column);
  // The position is in the coordinates of the grid's viewport.
  void URLGridMouseDown(Qt::MouseButton button, const QPoint& pos);
  void miCopyUrlClick();
  void miCopyCurlClick();
  void miCopyRowClick();
  void miCopyFilePathClick();
  void miShowUrlInHintClick();
  void miShowFilePathInHintClick();

  // The URL cell of the selected row; empty without a selection.
  QString GetSelectedUrl() const;
  int SelectedRow() const;  // -1: none

  // The URL column's least width while the details pane is open: the pane gives way first,
  // down to its own least width.
  static constexpr int kUrlMinWidth = 150;
  static constexpr int kDetailsMinWidth = 150;

  TFilterBar* FilterBar = nullptr;
  TUrlGridView* URLGrid = nullptr;
  QSplitter* splMonitor = nullptr;
  TDetailsPane* pnlDetails = nullptr;
  QToolButton* sbUrlStart = nullptr;
  QToolButton* sbURLPause = nullptr;
  QToolButton* sbURLClear = nullptr;
  QToolButton* sbURLExport = nullptr;
  QToolButton* tbDetails = nullptr;
  QLabel* lblListCount = nullptr;
  QButtonGroup* StartPauseGroup = nullptr;
  QMenu* pmMonitor = nullptr;
  QAction* miCopyUrl = nullptr;
  QAction* miCopyCurl = nullptr;
  QAction* miCopyRow = nullptr;
  QAction* miCopyFilePath = nullptr;
  QAction* miShowUrlInHint = nullptr;
  QAction* miShowFilePathInHint = nullptr;
  // The header's menu: one checkable item per column, then "Reset columns".
  QMenu* pmColumns = nullptr;
  std::array<QAction*, kUrlColumnCount> miColumns{};
  QAction* miResetColumns = nullptr;
  // The language chooser sits here; it is filled and driven elsewhere.
  QLabel* lblLang = nullptr;
  QComboBox* cbbLang = nullptr;

 signals:
  // An export was written whole: how many rows, and where.
  void exported(qsizetype rows, const QString& path);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void BuildGrid();
  void BuildButtons();
  void BuildMenu();
  void BuildColumnMenu();
  void ApplySort(int column, bool descending);
  void UpdateDisplayTimer();
  // At display rate: a sorted list takes what changed, a shown Duration column counts on.
  void DisplayTick();
  // Whether a row in view is still running (its Duration still counts).
  bool RunningRowShown() const;
  void BuildShortcuts();
  void ScheduleListCount();
  void UpdateListCount();
  void ShowDetails();
  void FilterSlice();
  void FilterShown();
  void ScheduleDetails();  // at display rate
  void OnEveryPress(QToolButton* button, std::function<void()> handler);
  void SelectRow(int row);
  void ScheduleScrollToCurrent();
  void MouseDownAt(int row);

  ILinkCommands* FLink;
  TUrlListModel* FModel = nullptr;
  bool FScrollPending = false;
  QTimer* FCountTimer = nullptr;
  QTimer* FDetailsTimer = nullptr;
  QTimer* FFilterSlices = nullptr;
  QTimer* FDisplayTimer = nullptr;
  std::unique_ptr<TUrlGridColumns> FColumns;
};
