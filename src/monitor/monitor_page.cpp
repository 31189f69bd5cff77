// SPDX-License-Identifier: GPL-3.0-or-later
// The Monitor page's widgets and their wiring. The rows, the filter, the export, the hints and
// the columns' geometry each live in their own files; this page only connects them to the
// controls.
#include "monitor_page.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

#include "clipboard.h"
#include "config/config.h"
#include "details_pane.h"
#include "export_job.h"
#include "filter_bar.h"
#include "language_ui/key_names.h"
#include "localization/gnugettext.h"
#include "resources/resources.h"
#include "server_link/link_commands_interface.h"
#include "theme/theme_rules.h"
#include "url_grid_columns.h"
#include "url_grid_delegate.h"
#include "url_grid_view.h"
#include "url_list_model.h"
#include "utils/utils.h"

namespace {

constexpr int kRowHeight = 16;
constexpr int kLanguageBoxWidth = 212;
constexpr int kCountRefreshMs = 100;  // the count follows a flood ten times a second
constexpr int kDetailsRefreshMs = 50;
constexpr int kDisplayRefreshMs = 50;  // a sorted list's changes, a running Duration
constexpr int kSlowestDisplayRefreshMs = 250;

// The accessible name is the button's caption; its hint (translated already) adds the key that
// does the same.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint, const QKeySequence& key, const QString& icon,
                        QSize size) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(WithKeyName(hint, key));
  button->setAccessibleName(caption);
  button->setIcon(QIcon(icon));
  button->setIconSize(QSize(16, 16));
  button->setFixedSize(size);
  return button;
}

}  // namespace

TMonitorPage::TMonitorPage(ILinkCommands* link, QWidget* parent) : QWidget(parent), FLink(link) {
  InitResources();
  setObjectName(QStringLiteral("tsMonitor"));
  FModel = new TUrlListModel(this);
  FilterBar = new TFilterBar(this);
  BuildGrid();
  BuildButtons();
  BuildMenu();
  BuildColumnMenu();
  connect(FilterBar, &TFilterBar::filterChanged, this, &TMonitorPage::ApplyFilter);
  FFilterSlices = new QTimer(this);
  FFilterSlices->setSingleShot(true);
  FFilterSlices->setInterval(0);
  connect(FFilterSlices, &QTimer::timeout, this, &TMonitorPage::FilterSlice);

  pnlDetails = new TDetailsPane(this);
  pnlDetails->setVisible(false);
  splMonitor = new QSplitter(Qt::Horizontal, this);
  splMonitor->setObjectName(QStringLiteral("splMonitor"));
  splMonitor->setChildrenCollapsible(false);
  splMonitor->addWidget(URLGrid);
  splMonitor->addWidget(pnlDetails);
  splMonitor->setStretchFactor(0, 1);
  splMonitor->setStretchFactor(1, 0);
  FColumns->FitMinimumWidth(kUrlMinWidth);
  connect(URLGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
    if (column != TUrlListModel::colUrl) FColumns->FitMinimumWidth(kUrlMinWidth);
  });
  pnlDetails->setMinimumWidth(kDetailsMinWidth);

  lblListCount = new QLabel(this);
  lblListCount->setObjectName(QStringLiteral("lblListCount"));
  lblListCount->setTextFormat(Qt::PlainText);
  lblListCount->setAccessibleName(N_("List count"));
  FCountTimer = new QTimer(this);
  FCountTimer->setSingleShot(true);
  FCountTimer->setInterval(kCountRefreshMs);
  connect(FCountTimer, &QTimer::timeout, this, &TMonitorPage::UpdateListCount);

  lblLang = new QLabel(N_("Language:"), this);
  lblLang->setObjectName(QStringLiteral("lblLang"));
  cbbLang = new QComboBox(this);
  cbbLang->setObjectName(QStringLiteral("cbbLang"));
  cbbLang->setEditable(true);
  cbbLang->setAccessibleName(N_("Language:"));
  cbbLang->setMinimumWidth(kLanguageBoxWidth);  // a larger font may widen it, never narrow it
  lblLang->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblLang->setBuddy(cbbLang);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(2);
  bottom->addWidget(sbUrlStart);
  bottom->addWidget(sbURLPause);
  bottom->addWidget(sbURLClear);
  bottom->addWidget(sbURLExport);
  bottom->addWidget(tbDetails);
  bottom->addSpacing(8);
  bottom->addWidget(lblListCount, 1);
  bottom->addWidget(lblLang);
  bottom->addWidget(cbbLang);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(FilterBar);
  layout->addWidget(splMonitor, 1);
  layout->addLayout(bottom);

  setTabOrder(FilterBar->tbFromBoth, URLGrid);
  setTabOrder(URLGrid, pnlDetails);
  setTabOrder(pnlDetails, cbbLang);
  setTabOrder(cbbLang, sbUrlStart);
  setTabOrder(sbUrlStart, sbURLPause);
  setTabOrder(sbURLPause, sbURLClear);
  setTabOrder(sbURLClear, sbURLExport);
  setTabOrder(sbURLExport, tbDetails);

  BuildShortcuts();
  // While the selection follows a stream of requests, the pane shows the newest one a few
  // times a second instead of rebuilding itself, and reading a tile, for every hand-off.
  FDetailsTimer = new QTimer(this);
  FDetailsTimer->setSingleShot(true);
  FDetailsTimer->setInterval(kDetailsRefreshMs);
  connect(FDetailsTimer, &QTimer::timeout, this, &TMonitorPage::ShowDetails);
  connect(URLGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TMonitorPage::ScheduleDetails);
  FDisplayTimer = new QTimer(this);
  FDisplayTimer->setInterval(kDisplayRefreshMs);
  connect(FDisplayTimer, &QTimer::timeout, this, &TMonitorPage::DisplayTick);
  ApplyColumnLayout(DefaultColumnLayout());
  SelectRow(0);  // at start the blank first row is the selected one
  UpdateListCount();
  ApplyThemeColors();
}

void TMonitorPage::BuildShortcuts() {
  // Within the page (the grid's own only where a key means something else elsewhere).
  const auto shortcut = [](QKeySequence keys, QWidget* scope, Qt::ShortcutContext context,
                           auto handler) { return new QShortcut(keys, scope, handler, context); };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, Qt::WidgetWithChildrenShortcut, [this] {
    FilterBar->edtFilter->setFocus(Qt::ShortcutFocusReason);
    FilterBar->edtFilter->selectAll();
  });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this, Qt::WidgetWithChildrenShortcut,
           [this] { sbURLClear->click(); });
  shortcut(QKeySequence(Qt::Key_F3), this, Qt::WidgetWithChildrenShortcut,
           [this] { tbDetails->toggle(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this, Qt::WidgetWithChildrenShortcut,
           [this] { sbURLExport->click(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), URLGrid, Qt::WidgetShortcut,
           [this] { miCopyRowClick(); });
  // Ctrl+C in the filter box copies its text as always; in the grid it copies the URL.
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_C), URLGrid, Qt::WidgetShortcut,
           [this] { miCopyUrlClick(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), URLGrid, Qt::WidgetShortcut,
           [this] { miCopyFilePathClick(); });
  connect(URLGrid, &TUrlGridView::spacePressed, this,
          [this] { (sbUrlStart->isChecked() ? sbURLPause : sbUrlStart)->click(); });
}

TMonitorPage::~TMonitorPage() = default;

void TMonitorPage::ApplyThemeColors() {
  FModel->SetRowColors(MakeRowColorTable(palette().color(QPalette::Base), DarkThemeInUse()));
  URLGrid->viewport()->update();
  URLGrid->horizontalHeader()->viewport()->update();
}

void TMonitorPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new application palette reaches the page as its own palette change.
  if (event->type() == QEvent::PaletteChange) ApplyThemeColors();
}

void TMonitorPage::BuildGrid() {
  URLGrid = new TUrlGridView(this);
  URLGrid->setObjectName(QStringLiteral("URLGrid"));
  URLGrid->setAccessibleName(N_("Monitor"));
  URLGrid->setHorizontalHeader(new TUrlGridHeader(FModel, URLGrid));
  URLGrid->SetUrlModel(FModel);
  URLGrid->setItemDelegate(new TUrlGridDelegate(FModel, URLGrid));
  URLGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  URLGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  URLGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Arrow keys move between rows; Tab and Shift+Tab leave the grid like any other control.
  URLGrid->setTabKeyNavigation(false);
  URLGrid->setShowGrid(true);
  URLGrid->setWordWrap(false);
  URLGrid->setCornerButtonEnabled(false);
  URLGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  URLGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  URLGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // The view scrolls to a new current row once per turn of the event loop instead of on every
  // change: a flood of requests moves the selection hundreds of times between two paints.
  URLGrid->setAutoScroll(false);
  connect(URLGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TMonitorPage::ScheduleScrollToCurrent);

  QHeaderView* rows = URLGrid->verticalHeader();
  rows->hide();
  rows->setMinimumSectionSize(kRowHeight);
  rows->setDefaultSectionSize(kRowHeight);
  rows->setSectionResizeMode(QHeaderView::Fixed);

  QHeaderView* titles = URLGrid->horizontalHeader();
  titles->setSectionResizeMode(QHeaderView::Interactive);
  titles->setStretchLastSection(false);
  titles->setMinimumSectionSize(1);
  titles->setSectionsMovable(true);
  FColumns = std::make_unique<TUrlGridColumns>(URLGrid);
  connect(titles, &QHeaderView::sectionClicked, this, &TMonitorPage::URLGridTitleClick);
  titles->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(titles, &QHeaderView::customContextMenuRequested, this, &TMonitorPage::ShowColumnMenu);

  connect(URLGrid, &TUrlGridView::rightButtonPressed, this, &TMonitorPage::MouseDownAt);
}

void TMonitorPage::BuildButtons() {
  sbUrlStart =
      MakeButton(this, "sbUrlStart", N_("Start"), Translate("Start"), QKeySequence(Qt::Key_Space),
                 QStringLiteral(":/icons/monitor_start.svg"), QSize(25, 24));
  sbURLPause =
      MakeButton(this, "sbURLPause", N_("Pause"), Translate("Pause"), QKeySequence(Qt::Key_Space),
                 QStringLiteral(":/icons/monitor_pause.svg"), QSize(25, 24));
  sbURLClear = MakeButton(this, "sbURLClear", N_("Clear list"), Translate("Clear list"),
                          QKeySequence(Qt::CTRL | Qt::Key_L),
                          QStringLiteral(":/icons/monitor_clear.svg"), QSize(24, 24));
  sbURLExport = MakeButton(this, "sbURLExport", N_("Export"), Translate("Export..."),
                           QKeySequence(Qt::CTRL | Qt::Key_S),
                           QStringLiteral(":/icons/monitor_export.svg"), QSize(24, 24));
  connect(sbURLExport, &QToolButton::clicked, this, &TMonitorPage::sbURLExportClick);
  tbDetails = MakeButton(this, "tbDetails", N_("Request details"), Translate("Request details"),
                         QKeySequence(Qt::Key_F3), QStringLiteral(":/icons/details_pane.svg"),
                         QSize(24, 24));
  tbDetails->setCheckable(true);
  connect(tbDetails, &QToolButton::toggled, this, &TMonitorPage::tbDetailsToggled);
  sbUrlStart->setCheckable(true);
  sbURLPause->setCheckable(true);
  StartPauseGroup = new QButtonGroup(this);
  StartPauseGroup->setExclusive(true);
  StartPauseGroup->addButton(sbUrlStart);
  StartPauseGroup->addButton(sbURLPause);
  sbUrlStart->setChecked(true);

  OnEveryPress(sbUrlStart, [this] { sbUrlStartClick(); });
  OnEveryPress(sbURLPause, [this] { sbURLPauseClick(); });
  connect(sbURLClear, &QToolButton::clicked, this, &TMonitorPage::sbURLClearClick);
}

void TMonitorPage::BuildMenu() {
  pmMonitor = new QMenu(this);
  pmMonitor->setObjectName(QStringLiteral("pmMonitor"));
  miCopyUrl = pmMonitor->addAction(N_("Copy URL"));
  miCopyUrl->setObjectName(QStringLiteral("miCopyUrl"));
  miCopyCurl = pmMonitor->addAction(N_("Copy as cURL command"));
  miCopyCurl->setObjectName(QStringLiteral("miCopyCurl"));
  miCopyFilePath = pmMonitor->addAction(N_("Copy File Path"));
  miCopyFilePath->setObjectName(QStringLiteral("miCopyFilePath"));
  miCopyRow = pmMonitor->addAction(N_("Copy row"));
  miCopyRow->setObjectName(QStringLiteral("miCopyRow"));
  miCopyRow->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
  miCopyRow->setShortcutContext(Qt::WidgetShortcut);
  // Shown in the menu; the grid's own shortcuts do the work.
  miCopyUrl->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  miCopyUrl->setShortcutContext(Qt::WidgetShortcut);
  miCopyFilePath->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  miCopyFilePath->setShortcutContext(Qt::WidgetShortcut);
  miCopyFilePath->setEnabled(false);
  pmMonitor->addSeparator();
  miShowUrlInHint = pmMonitor->addAction(N_("Show URL in hint"));
  miShowUrlInHint->setObjectName(QStringLiteral("miShowUrlInHint"));
  miShowUrlInHint->setCheckable(true);
  miShowFilePathInHint = pmMonitor->addAction(N_("Show File Path in hint"));
  miShowFilePathInHint->setObjectName(QStringLiteral("miShowFilePathInHint"));
  miShowFilePathInHint->setCheckable(true);

  connect(miCopyUrl, &QAction::triggered, this, &TMonitorPage::miCopyUrlClick);
  connect(miCopyCurl, &QAction::triggered, this, &TMonitorPage::miCopyCurlClick);
  connect(miCopyRow, &QAction::triggered, this, &TMonitorPage::miCopyRowClick);
  connect(miCopyFilePath, &QAction::triggered, this, &TMonitorPage::miCopyFilePathClick);
  connect(miShowUrlInHint, &QAction::triggered, this, &TMonitorPage::miShowUrlInHintClick);
  connect(miShowFilePathInHint, &QAction::triggered, this,
          &TMonitorPage::miShowFilePathInHintClick);
}

void TMonitorPage::BuildColumnMenu() {
  pmColumns = new QMenu(this);
  pmColumns->setObjectName(QStringLiteral("pmColumns"));
  for (int c = 0; c < TUrlListModel::ColumnCount; ++c) {
    // The titles are the list's, in the language in use when the menu opens.
    miColumns[c] = pmColumns->addAction(FModel->Title(c).trimmed());
    miColumns[c]->setObjectName(QStringLiteral("miColumn") + ColumnKeyName(c));
    miColumns[c]->setCheckable(true);
    connect(miColumns[c], &QAction::triggered, this,
            [this, c](bool checked) { SetColumnShown(c, checked); });
  }
  pmColumns->addSeparator();
  miResetColumns = pmColumns->addAction(N_("Reset columns"));
  miResetColumns->setObjectName(QStringLiteral("miResetColumns"));
  connect(miResetColumns, &QAction::triggered, this, &TMonitorPage::miResetColumnsClick);
}

void TMonitorPage::ShowColumnMenu(const QPoint& pos) {
  const std::vector<int> shown = ShownColumns(ColumnLayout());
  for (int c = 0; c < TUrlListModel::ColumnCount; ++c) {
    const bool isShown = !URLGrid->isColumnHidden(c);
    miColumns[c]->setText(FModel->Title(c).trimmed());
    miColumns[c]->setChecked(isShown);
    miColumns[c]->setEnabled(!isShown || shown.size() > 1);  // the last one stays
  }
  pmColumns->popup(URLGrid->horizontalHeader()->mapToGlobal(pos));
}

void TMonitorPage::SetColumnShown(int column, bool shown) {
  ApplyColumnLayout(WithColumnShown(ColumnLayout(), column, shown));
  FitUrlColumn();  // no horizontal scroll bar: the URL gives or takes the room
}

void TMonitorPage::miResetColumnsClick() {
  FColumns->ForgetAddedWidths();
  ApplyColumnLayout(DefaultColumnLayout());
  FitUrlColumn();
}

void TMonitorPage::URLGridTitleClick(int column) {
  const TColumnLayout layout = WithSortClick(ColumnLayout(), column);
  ApplySort(layout.SortColumn, layout.Descending);
}

TColumnLayout TMonitorPage::ColumnLayout() const {
  TColumnLayout layout = FColumns->Layout();
  layout.SortColumn = FModel->SortColumn();
  layout.Descending = FModel->Sorted() && FModel->SortDescending();
  return layout;
}

void TMonitorPage::ApplyColumnLayout(const TColumnLayout& layout) {
  FColumns->Apply(layout);
  const bool sortShown = layout.SortColumn >= 0 && !layout.Hidden[layout.SortColumn];
  ApplySort(sortShown ? layout.SortColumn : -1, sortShown && layout.Descending);
  FColumns->FitMinimumWidth(kUrlMinWidth);
}

void TMonitorPage::ApplySort(int column, bool descending) {
  const bool changed =
      column != FModel->SortColumn() || (column >= 0 && descending != FModel->SortDescending());
  if (changed) SelectRow(FModel->SetSort(column, descending, SelectedRow()));
  URLGrid->horizontalHeader()->setSortIndicator(
      column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  URLGrid->horizontalHeader()->viewport()->update();
  UpdateDisplayTimer();
  if (!changed) return;
  URLGrid->ForgetHintRow();  // rows now stand for other requests
  UpdateListCount();
  ShowDetails();
}

void TMonitorPage::UpdateDisplayTimer() {
  const bool needed = FModel->Sorted() || !URLGrid->isColumnHidden(TUrlListModel::colDuration);
  if (needed && !FDisplayTimer->isActive()) FDisplayTimer->start();
  if (!needed) FDisplayTimer->stop();
}

void TMonitorPage::DisplayTick() {
  if (FModel->ResortDue()) {
    QElapsedTimer cost;
    cost.start();
    SelectRow(FModel->Resort(SelectedRow()));
    URLGrid->ForgetHintRow();
    ScheduleListCount();
    ScheduleDetails();
    // A resort of a long list, and the view's new layout after it, cost time in proportion to
    // the rows: under a flood they would take most of the window's time. The next one waits at
    // least four times as long as this one took, so they never take more than a fifth of it.
    const qint64 ms = cost.elapsed();
    FDisplayTimer->setInterval(
        static_cast<int>(std::clamp<qint64>(4 * ms, kDisplayRefreshMs, kSlowestDisplayRefreshMs)));
  }
  const int duration = TUrlListModel::colDuration;
  if (!URLGrid->isColumnHidden(duration) && RunningRowShown())
    URLGrid->viewport()->update(QRect(URLGrid->columnViewportPosition(duration), 0,
                                      URLGrid->columnWidth(duration),
                                      URLGrid->viewport()->height()));
}

bool TMonitorPage::RunningRowShown() const {
  const int first = std::max(URLGrid->rowAt(0), 0);
  int last = URLGrid->rowAt(URLGrid->viewport()->height() - 1);
  if (last < 0) last = FModel->rowCount() - 1;  // the rows end above the bottom
  for (int row = first; row <= last; ++row)
    if (const TURLDataInfo* info = FModel->Info(row); info != nullptr && !info->Finished)
      return true;
  return false;
}

// A press by mouse, key or program toggles the button, then reports the click; a screen
// reader's toggle action only toggles it; pressing the button already down only clicks. Each
// runs the handler once.
void TMonitorPage::OnEveryPress(QToolButton* button, std::function<void()> handler) {
  auto toggledInPress = std::make_shared<bool>(false);
  connect(button, &QToolButton::pressed, this, [toggledInPress] { *toggledInPress = false; });
  connect(button, &QToolButton::toggled, this, [toggledInPress, handler](bool down) {
    if (!down) return;  // the other button of the pair going up
    *toggledInPress = true;
    handler();
  });
  connect(button, &QToolButton::clicked, this, [toggledInPress, handler] {
    if (!*toggledInPress) handler();
    *toggledInPress = false;
  });
}

void TMonitorPage::SetHintOptions(bool url, bool file) {
  miShowUrlInHint->setChecked(url);
  miShowFilePathInHint->setChecked(file);
}

int TMonitorPage::SelectedRow() const {
  const QModelIndex current = URLGrid->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TMonitorPage::SelectRow(int row) {
  if (row < 0 || row >= FModel->DataRowCount()) return;
  const int column = std::max(URLGrid->selectionModel()->currentIndex().column(), 0);
  const QModelIndex index = FModel->index(row, column);
  URLGrid->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ScheduleScrollToCurrent();  // selecting a row brings it into view
}

void TMonitorPage::ScheduleScrollToCurrent() {
  if (FScrollPending) return;
  FScrollPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FScrollPending = false;
        const QModelIndex current = URLGrid->selectionModel()->currentIndex();
        if (current.isValid()) URLGrid->scrollTo(current);
      },
      Qt::QueuedConnection);
}

void TMonitorPage::HandleUrlDataBatch(const TUrlData* events, std::size_t count) {
  if (events == nullptr || count == 0) return;
  URLGrid->NoteLiveChange();
  SelectRow(FModel->HandleUrlDataBatch(events, count, SelectedRow(), GUIConf.ReqBufLen));
  ScheduleListCount();
  // The selected row may have changed in place, or stand for another request now.
  ScheduleDetails();
}

void TMonitorPage::ApplyFilter() {
  // The rows are looked at a slice at a time, so that typing into the box over a long list never
  // holds the window; the list goes on with the filter it shows until the new one is ready.
  FModel->BeginFilter(FilterBar->Filter());
  FilterSlice();
}

void TMonitorPage::FilterSlice() {
  if (!FModel->FilterPending()) return;
  if (!FModel->ContinueFilter(kFilterSliceMs)) {
    FFilterSlices->start();  // after what waits in the event loop
    return;
  }
  FilterShown();
}

void TMonitorPage::FilterShown() {
  SelectRow(FModel->ApplyPendingFilter(SelectedRow()));
  URLGrid->ForgetHintRow();  // rows now stand for other requests
  UpdateListCount();
  ShowDetails();
}

void TMonitorPage::FinishFilter() {
  FilterBar->ReportTyping();
  if (FModel->FilterPending()) FilterShown();
}

QString TMonitorPage::ListCountText() const {
  const QLocale locale;
  QString text = Translate("Showing %1 of %2")
                     .arg(locale.toString(FModel->ShownRequestCount()),
                          locale.toString(FModel->RequestCount()));
  if (FModel->PushedOut() > 0)
    text += QStringLiteral(" \u00b7 ") +
            Translate("%1 pushed out by the limit").arg(locale.toString(FModel->PushedOut()));
  return text;
}

void TMonitorPage::ScheduleListCount() {
  if (!FCountTimer->isActive()) FCountTimer->start();
}

void TMonitorPage::UpdateListCount() {
  const QString text = ListCountText();
  if (lblListCount->text() == text) return;
  lblListCount->setText(text);
  // Screen readers read a labelled label's description, not its text.
  lblListCount->setAccessibleDescription(text);
}

void TMonitorPage::ShowDetails() {
  if (!pnlDetails->isVisible()) return;
  if (const std::optional<TRequestDetails> details = FModel->Details(SelectedRow()))
    pnlDetails->ShowRequest(*details);
  else if (pnlDetails->Showing() && !FModel->ShowsSeq(pnlDetails->ShownSeq()))
    pnlDetails->ShowGone();
  else if (pnlDetails->Showing())
    pnlDetails->ShowNothing();
}

void TMonitorPage::ScheduleDetails() {
  if (pnlDetails->isVisible() && !FDetailsTimer->isActive()) FDetailsTimer->start();
}

void TMonitorPage::tbDetailsToggled(bool shown) {
  pnlDetails->setVisible(shown);
  if (shown) ShowDetails();
}

void TMonitorPage::LoadMonitorSettings() {
  TFilterToggles toggles;
  if (GUIConf.ShowRunning) toggles.States |= kShowRunning;
  if (GUIConf.ShowReady) toggles.States |= kShowReady;
  if (GUIConf.ShowError) toggles.States |= kShowError;
  if (GUIConf.FromNet) toggles.Sources |= kFromNet;
  if (GUIConf.FromCache) toggles.Sources |= kFromCache;
  if (GUIConf.FromBoth) toggles.Sources |= kFromBoth;
  FilterBar->SetFilter(GUIConf.Filter, toggles);
  if (GUIConf.DetailsWidth > 0) {
    const int total = std::max(splMonitor->width(), GUIConf.DetailsWidth + 200);
    splMonitor->setSizes({total - GUIConf.DetailsWidth, GUIConf.DetailsWidth});
  }
  tbDetails->setChecked(GUIConf.DetailsPane);
  ApplyColumnLayout(
      ReadColumnLayout({GUIConf.ColumnsOrder, GUIConf.ColumnsHidden, GUIConf.ColumnsSort,
                        GUIConf.ColumnsSortOrder, GUIConf.ColumnsWidths}));
}

void TMonitorPage::StoreMonitorSettings() const {
  GUIConf.Filter = FilterBar->edtFilter->text();
  const TFilterToggles toggles = FilterBar->Toggles();
  GUIConf.ShowRunning = toggles.States & kShowRunning;
  GUIConf.ShowReady = toggles.States & kShowReady;
  GUIConf.ShowError = toggles.States & kShowError;
  GUIConf.FromNet = toggles.Sources & kFromNet;
  GUIConf.FromCache = toggles.Sources & kFromCache;
  GUIConf.FromBoth = toggles.Sources & kFromBoth;
  GUIConf.DetailsPane = tbDetails->isChecked();
  if (pnlDetails->isVisible()) GUIConf.DetailsWidth = splMonitor->sizes().value(1);
  // A file that never had [columns] gains none while the list looks as it always did.
  const TColumnLayout layout = ColumnLayout();
  if (layout != DefaultColumnLayout() || GUIConf.ColumnsOrder || GUIConf.ColumnsHidden ||
      GUIConf.ColumnsSort || GUIConf.ColumnsSortOrder || GUIConf.ColumnsWidths) {
    const TColumnTexts texts = WriteColumnLayout(layout);
    GUIConf.ColumnsOrder = texts.Order;
    GUIConf.ColumnsHidden = texts.Hidden;
    GUIConf.ColumnsSort = texts.Sort;
    GUIConf.ColumnsSortOrder = texts.SortOrder;
    GUIConf.ColumnsWidths = texts.Widths;
  }
}

void TMonitorPage::sbUrlStartClick() {
  if (FLink != nullptr) FLink->StartMonitor();
}

void TMonitorPage::sbURLPauseClick() {
  if (FLink != nullptr) FLink->StopMonitor();
}

void TMonitorPage::sbURLClearClick() {
  // The window paints nothing until the list is empty, then once.
  QWidget* top = window();
  const bool updates = top->updatesEnabled();
  top->setUpdatesEnabled(false);
  SelectRow(FModel->ClearList());
  top->setUpdatesEnabled(updates);
  URLGrid->viewport()->update();
  UpdateListCount();
  if (pnlDetails->isVisible()) pnlDetails->ShowNothing();  // asked for: nothing is gone by surprise
}

void TMonitorPage::ApplyReqBufLen(int reqBufLen) {
  SelectRow(FModel->TrimToBound(reqBufLen, SelectedRow()));
  UpdateListCount();
  ScheduleDetails();
}

void TMonitorPage::URLGridMouseDown(Qt::MouseButton button, const QPoint& pos) {
  if (button != Qt::RightButton) return;
  const QModelIndex index = URLGrid->indexAt(pos);
  MouseDownAt(index.isValid() ? index.row() : -1);
}

void TMonitorPage::MouseDownAt(int row) {
  const TURLDataInfo* info = FModel->Info(row);
  miCopyFilePath->setEnabled(info != nullptr && !info->FilePath.isEmpty());
  if (row >= 0 && !GetSelectedUrl().isEmpty()) {
    SelectRow(row);
    pmMonitor->popup(QCursor::pos());
  }
}

QString TMonitorPage::GetSelectedUrl() const {
  const int row = SelectedRow();
  return row < 0 ? QString() : FModel->CellText(row, TUrlListModel::colUrl);
}

void TMonitorPage::miCopyUrlClick() {
  const QString url = GetSelectedUrl();
  if (!url.isEmpty()) CopyTextToClipboard(url);
}

void TMonitorPage::miCopyCurlClick() {
  const QString url = GetSelectedUrl();
  if (!url.isEmpty() && FModel->Info(SelectedRow()) != nullptr)
    CopyTextToClipboard(CurlCommand(url));
}

void TMonitorPage::miCopyRowClick() {
  const QString text = FModel->RowText(SelectedRow(), ShownColumns(ColumnLayout()));
  if (!text.isEmpty()) CopyTextToClipboard(text);
}

void TMonitorPage::sbURLExportClick() {
  // What the list shows at this moment, with the filter as the box has it; the list goes on
  // meanwhile.
  FinishFilter();
  std::vector<TExportRow> rows = ExportSnapshot(FModel->ShownRows());
  const QString path = TExportJob::AskPath(this);
  if (path.isEmpty()) return;
  const auto count = static_cast<qsizetype>(rows.size());
  const TExportResult result = TExportJob::Run(
      this, std::move(rows), path, TExportJob::FormatOf(path), ShownColumns(ColumnLayout()));
  if (result.Written) emit exported(count, path);
  if (!result.Written && !result.Cancelled)
    ShowMessageBox(
        Translate("The requests could not be exported to %1: %2").arg(path, result.Error),
        Translate("Export"));
}

void TMonitorPage::miCopyFilePathClick() {
  const TURLDataInfo* info = FModel->Info(SelectedRow());
  if (info != nullptr && !info->FilePath.isEmpty()) CopyTextToClipboard(info->FilePath);
}

void TMonitorPage::miShowUrlInHintClick() {
  GUIConf.ShowUrlHint = miShowUrlInHint->isChecked();
  URLGrid->ClearHint();
}

void TMonitorPage::miShowFilePathInHintClick() {
  GUIConf.ShowFileNameHint = miShowFilePathInHint->isChecked();
  URLGrid->ClearHint();
}
