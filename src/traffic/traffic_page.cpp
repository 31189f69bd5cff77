// SPDX-License-Identifier: GPL-3.0-or-later
// The Traffic page's widgets, refreshed once a second from the statistics. The chart
// (traffic_chart.cpp) and the figures (traffic_stats.cpp) are apart from it.
#include "traffic_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "config/config.h"
#include "host_table_model.h"
#include "localization/gnugettext.h"
#include "traffic_chart.h"
#include "traffic_texts.h"
#include "utils/file_dialogs.h"
#include "utils/utils.h"

namespace {

// One row of live figures: its caption, the caption of its average, the two labels, the text.
struct TFigureRow {
  const char* Name;  // lbl<Name>Now, lbl<Name>Avg
  QString Caption;
  QString AverageCaption;
  // Pointers to the page's members let BuildLive create the labels and ShowLive refill them from
  // the same table, so a new figure needs one row here and its two members in the class.
  QLabel* TTrafficPage::*Now;
  QLabel* TTrafficPage::*Average;
  // Picks one figure out of a set of rates and formats it. The same function serves both columns,
  // because the last second and the average come in the same type. The lambdas capture nothing,
  // which is what lets them convert to a plain function pointer.
  QString (*Text)(const TRateFigures& figures);
};

using TPage = TTrafficPage;

// clang-format off
const std::array<TFigureRow, 13> kFigureRows = {{
    {"Requests", N_("Requests/s"), N_("Requests/s, 60 s average"),
     &TPage::lblRequestsNow, &TPage::lblRequestsAvg,
     [](const TRateFigures& f) { return PerSecondText(f.Requests); }},
    {"NetOnly", N_("From network only/s"), N_("From network only/s, 60 s average"),
     &TPage::lblNetOnlyNow, &TPage::lblNetOnlyAvg,
     [](const TRateFigures& f) { return PerSecondText(f.NetOnly); }},
    {"CacheOnly", N_("From cache only/s"), N_("From cache only/s, 60 s average"),
     &TPage::lblCacheOnlyNow, &TPage::lblCacheOnlyAvg,
     [](const TRateFigures& f) { return PerSecondText(f.CacheOnly); }},
    {"Both", N_("From both/s"), N_("From both/s, 60 s average"),
     &TPage::lblBothNow, &TPage::lblBothAvg,
     [](const TRateFigures& f) { return PerSecondText(f.Both); }},
    {"Errors", N_("Errors/s"), N_("Errors/s, 60 s average"),
     &TPage::lblErrorsNow, &TPage::lblErrorsAvg,
     [](const TRateFigures& f) { return PerSecondText(f.Errors); }},
    {"NetBytes", N_("Network bytes/s"), N_("Network bytes/s, 60 s average"),
     &TPage::lblNetBytesNow, &TPage::lblNetBytesAvg,
     [](const TRateFigures& f) { return ByteRateText(f.NetBytes); }},
    {"CacheBytes", N_("Cache bytes/s"), N_("Cache bytes/s, 60 s average"),
     &TPage::lblCacheBytesNow, &TPage::lblCacheBytesAvg,
     [](const TRateFigures& f) { return ByteRateText(f.CacheBytes); }},
    {"HitRequests", N_("Hit ratio by requests"), N_("Hit ratio by requests, 60 s average"),
     &TPage::lblHitRequestsNow, &TPage::lblHitRequestsAvg,
     [](const TRateFigures& f) { return PercentText(f.HitRatioRequests); }},
    {"HitBytes", N_("Hit ratio by bytes"), N_("Hit ratio by bytes, 60 s average"),
     &TPage::lblHitBytesNow, &TPage::lblHitBytesAvg,
     [](const TRateFigures& f) { return PercentText(f.HitRatioBytes); }},
    {"Downloaded", N_("Downloaded/s"), N_("Downloaded/s, 60 s average"),
     &TPage::lblDownloadedNow, &TPage::lblDownloadedAvg,
     [](const TRateFigures& f) { return ByteRateText(f.Stat.D); }},
    {"Uploaded", N_("Uploaded/s"), N_("Uploaded/s, 60 s average"),
     &TPage::lblUploadedNow, &TPage::lblUploadedAvg,
     [](const TRateFigures& f) { return ByteRateText(f.Stat.U); }},
    {"Read", N_("Read from cache/s"), N_("Read from cache/s, 60 s average"),
     &TPage::lblReadNow, &TPage::lblReadAvg,
     [](const TRateFigures& f) { return ByteRateText(f.Stat.R); }},
    {"Written", N_("Written to cache/s"), N_("Written to cache/s, 60 s average"),
     &TPage::lblWrittenNow, &TPage::lblWrittenAvg,
     [](const TRateFigures& f) { return ByteRateText(f.Stat.W); }},
}};
// clang-format on

QLabel* NewLabel(const QString& name, const QString& english, QWidget* parent) {
  auto* label = new QLabel(english, parent);
  label->setObjectName(name);
  // Without this QLabel guesses the format and could take a text that looks like markup for rich
  // text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A figure: its caption for screen readers, its value in the description, where they read it
// (Qt hides a label's text from them once the label has a name).
QLabel* NewFigure(const QString& name, const QString& caption, QWidget* parent) {
  QLabel* label = NewLabel(name, UnknownFigureText(), parent);
  label->setAccessibleName(caption);
  // The description has to mirror the text from the start; SetFigure keeps the two in step
  // afterwards.
  label->setAccessibleDescription(label->text());
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Room for a wide value from the start, so the columns do not jump as the values change.
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("8,888.8 MB/s")));
  return label;
}

// Changes a figure made by NewFigure. An unchanged text returns early, so the refresh each second
// does not touch labels that already show the right value; a changed one goes to both the text and
// the description, or screen readers would go on telling the old value.
void SetFigure(QLabel* label, const QString& text) {
  if (label->text() == text) return;
  label->setText(text);
  label->setAccessibleDescription(text);
}

}  // namespace

// Keeps stats as a plain pointer and reads it at each refresh, so it must outlive the page's use
// of it. The three Build calls come first because the layout and the tab order below use the
// widgets they create. Nothing is drawn and the timer does not run yet; showEvent starts both.
TTrafficPage::TTrafficPage(TTrafficStats* stats, std::function<qint64()> clock, QWidget* parent)
    : QWidget(parent), FStats(stats), FClock(std::move(clock)) {
  setObjectName(QStringLiteral("tsTraffic"));
  setAccessibleName(N_("Traffic"));

  BuildLive();
  BuildChart();
  BuildHosts();

  // The figures and the chart above, the hosts below; the user moves the border between them.
  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("pnlTop"));
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->addWidget(gbLive);
  // The stretch of 1 gives spare width to the chart; the figures keep the width they need.
  topLayout->addWidget(gbChart, 1);
  splTraffic = new QSplitter(Qt::Vertical, this);
  splTraffic->setObjectName(QStringLiteral("splTraffic"));
  // Neither half can be dragged down to nothing.
  splTraffic->setChildrenCollapsible(false);
  splTraffic->addWidget(top);
  splTraffic->addWidget(gbHosts);
  // Weights for sharing out height when the splitter is resized. The first sizes come from
  // showEvent, if there is room for them.
  splTraffic->setStretchFactor(0, 3);
  splTraffic->setStretchFactor(1, 2);
  // A window lower than the figures and the least chart and table scrolls the page instead of
  // pressing them together.
  sbxTraffic = new QScrollArea(this);
  sbxTraffic->setObjectName(QStringLiteral("sbxTraffic"));
  sbxTraffic->setFrameShape(QFrame::NoFrame);
  sbxTraffic->setFocusPolicy(Qt::NoFocus);  // Tab goes through the controls, not the area
  // The content follows the size of the area down to its own minimum; below that the scroll bars
  // appear.
  sbxTraffic->setWidgetResizable(true);
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("pnlTraffic"));
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(4, 4, 4, 4);
  contentLayout->addWidget(splTraffic);
  // The scroll area takes over the content widget here, and with it the splitter and both halves.
  sbxTraffic->setWidget(content);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(sbxTraffic);

  // Each call links just one pair, so the calls have to run in the order of the chain: chart
  // controls first, then the table, then its button.
  setTabOrder(cbbChartShows, chbHourView);
  setTabOrder(chbHourView, btnSaveChart);
  setTabOrder(btnSaveChart, tblHosts);
  setTabOrder(tblHosts, btnResetHosts);

  FRefreshTimer = new QTimer(this);
  FRefreshTimer->setObjectName(QStringLiteral("tmrRefresh"));
  FRefreshTimer->setInterval(kRefreshMs);
  // Only connected here. The timer runs between showEvent and hideEvent.
  connect(FRefreshTimer, &QTimer::timeout, this, &TTrafficPage::Refresh);
}

// Qt deletes the widgets, the models and the timer through their parents. The statistics are not
// deleted here.
TTrafficPage::~TTrafficPage() = default;

// Lays the figures out as a grid: captions in column 0, the last second in column 1, the average
// in column 2. It fills the label members that ShowLive dereferences, so it must run before the
// first Refresh.
void TTrafficPage::BuildLive() {
  gbLive = new QGroupBox(N_("Live figures"), this);
  gbLive->setObjectName(QStringLiteral("gbLive"));
  gbLive->setAccessibleName(N_("Live figures"));
  auto* grid = new QGridLayout(gbLive);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(2);
  grid->addWidget(NewLabel(QStringLiteral("lblLastSecond"), N_("Last second"), gbLive), 0, 1,
                  Qt::AlignRight);
  grid->addWidget(NewLabel(QStringLiteral("lblAverage"), N_("60 s average"), gbLive), 0, 2,
                  Qt::AlignRight);
  // Row 0 holds the column headings. The 13 figures take rows 1 to 13, which leaves row 14 for the
  // requests in flight and row 15 as the empty one that stretches.
  int row = 1;
  for (const TFigureRow& figure : kFigureRows) {
    const QString name = QString::fromLatin1(figure.Name);
    grid->addWidget(NewLabel(QStringLiteral("lbl%1Caption").arg(name), figure.Caption, gbLive), row,
                    0);
    // Name is the middle part of the object names: "Requests" gives lblRequestsCaption,
    // lblRequestsNow and lblRequestsAvg.
    this->*figure.Now = NewFigure(QStringLiteral("lbl%1Now").arg(name), figure.Caption, gbLive);
    this->*figure.Average =
        NewFigure(QStringLiteral("lbl%1Avg").arg(name), figure.AverageCaption, gbLive);
    grid->addWidget(this->*figure.Now, row, 1);
    grid->addWidget(this->*figure.Average, row, 2);
    ++row;
  }
  grid->addWidget(NewLabel(QStringLiteral("lblInFlightCaption"), N_("In flight"), gbLive), row, 0);
  // A count of the moment, not a rate, so it has no average and stands outside kFigureRows.
  lblInFlight = NewFigure(QStringLiteral("lblInFlight"), N_("In flight"), gbLive);
  grid->addWidget(lblInFlight, row, 1);
  // The empty row below takes the spare height and keeps the figures together at the top.
  grid->setRowStretch(row + 1, 1);
}

void TTrafficPage::BuildChart() {
  gbChart = new QGroupBox(N_("History"), this);
  gbChart->setObjectName(QStringLiteral("gbChart"));
  gbChart->setAccessibleName(N_("History"));

  chtTraffic = new TTrafficChart(gbChart);
  // The chart and the combo box below are both set from the same setting, so they agree before the
  // user touches anything.
  chtTraffic->SetMode(GUIConf.TrafficChart);

  // In the order of TChartMode.
  cbbChartShows = new QComboBox(gbChart);
  cbbChartShows->setObjectName(QStringLiteral("cbbChartShows"));
  cbbChartShows->setAccessibleName(N_("Chart shows"));
  cbbChartShows->addItem(N_("Requests/s by source"));
  cbbChartShows->addItem(N_("Bytes/s, logarithmic"));
  // Set before the signal is connected: restoring the setting must not run cbbChartShowsChange,
  // which would draw the chart while the page is still being built.
  cbbChartShows->setCurrentIndex(GUIConf.TrafficChart == TChartMode::Bytes ? 1 : 0);
  connect(cbbChartShows, &QComboBox::currentIndexChanged, this, &TTrafficPage::cbbChartShowsChange);

  // Starts unchecked, which matches the initial FView of 15 minutes.
  chbHourView = new QCheckBox(N_("Last hour, 10 s steps"), gbChart);
  chbHourView->setObjectName(QStringLiteral("chbHourView"));
  chbHourView->setAccessibleName(N_("Last hour, 10 s steps"));
  connect(chbHourView, &QCheckBox::toggled, this, &TTrafficPage::chbHourViewToggled);

  btnSaveChart = new QPushButton(N_("Save chart as PNG…"), gbChart);
  btnSaveChart->setObjectName(QStringLiteral("btnSaveChart"));
  btnSaveChart->setAccessibleName(N_("Save chart as PNG…"));
  connect(btnSaveChart, &QPushButton::clicked, this, &TTrafficPage::btnSaveChartClick);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cbbChartShows);
  buttons->addWidget(chbHourView);
  buttons->addStretch(1);
  buttons->addWidget(btnSaveChart);
  auto* layout = new QVBoxLayout(gbChart);
  layout->addWidget(chtTraffic, 1);
  layout->addLayout(buttons);
}

// The rows go from the statistics into FHostModel, through the sorting proxy and into the table.
// Refresh replaces the rows in the model only; the order the user chose lives in the proxy and the
// header.
void TTrafficPage::BuildHosts() {
  gbHosts = new QGroupBox(N_("Busiest hosts"), this);
  gbHosts->setObjectName(QStringLiteral("gbHosts"));
  gbHosts->setAccessibleName(N_("Busiest hosts"));

  FHostModel = new THostTableModel(this);
  FSortedHosts = new QSortFilterProxyModel(this);
  FSortedHosts->setSourceModel(FHostModel);
  // Sorts by the values the model gives for this role instead of the displayed text.
  FSortedHosts->setSortRole(THostTableModel::kSortRole);
  // Keeps the rows in order when SetRows brings new figures, without another call to sort.
  FSortedHosts->setDynamicSortFilter(true);

  tblHosts = new QTableView(gbHosts);
  tblHosts->setObjectName(QStringLiteral("tblHosts"));
  tblHosts->setAccessibleName(N_("Hosts"));
  tblHosts->setModel(FSortedHosts);
  // Enabling sorting sorts at once by the header's current column, so the starting order is set
  // after it.
  tblHosts->setSortingEnabled(true);
  tblHosts->sortByColumn(THostTableModel::colRequests, Qt::DescendingOrder);
  tblHosts->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblHosts->setSelectionMode(QAbstractItemView::SingleSelection);
  tblHosts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblHosts->setWordWrap(false);
  // Cutting in the middle leaves both the beginning and the end of a long host name readable.
  tblHosts->setTextElideMode(Qt::ElideMiddle);
  tblHosts->verticalHeader()->hide();
  // Rows of one line of text, so that a low window still shows many hosts.
  tblHosts->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FitHostRows();
  // Needs the model to be set already, as the header has no such column before that.
  tblHosts->horizontalHeader()->setSectionResizeMode(THostTableModel::colHost,
                                                     QHeaderView::Stretch);
  // Tab leaves the table for the button instead of walking its cells.
  tblHosts->setTabKeyNavigation(false);

  btnResetHosts = new QPushButton(N_("Reset"), gbHosts);
  btnResetHosts->setObjectName(QStringLiteral("btnResetHosts"));
  btnResetHosts->setAccessibleName(N_("Reset"));
  btnResetHosts->setToolTip(N_("Start counting the hosts afresh"));
  connect(btnResetHosts, &QPushButton::clicked, this, &TTrafficPage::btnResetHostsClick);

  // The button beside the table, not under it: the height goes to the rows.
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnResetHosts);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(gbHosts);
  layout->addWidget(tblHosts, 1);
  layout->addLayout(buttons);
}

// Sets the row height from the table's font: a font 16 pixels high gives rows of 20 with the
// padding of 4. The minimum is set along with the default because the header's own minimum could
// be larger than such a low row.
void TTrafficPage::FitHostRows() {
  const int height = tblHosts->fontMetrics().height() + kHostRowPadding;
  tblHosts->verticalHeader()->setMinimumSectionSize(height);
  tblHosts->verticalHeader()->setDefaultSectionSize(height);
}

void TTrafficPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The rows have a fixed height and do not follow the font by themselves.
  if (event->type() == QEvent::FontChange) FitHostRows();
}

void TTrafficPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once the captions are translated: the number columns as wide as their headers.
  if (!FShownBefore) {
    // Later shows skip this block, so the column widths and the border the user has set stay as
    // they are.
    FShownBefore = true;
    QHeaderView* header = tblHosts->horizontalHeader();
    // Starts after the host column, which stretches over whatever width is left. Taking the larger
    // of the two sizes means a column is never narrowed here.
    for (int column = THostTableModel::colHost + 1; column < THostTableModel::ColumnCount; ++column)
      header->resizeSection(column,
                            std::max(header->sectionSizeHint(column), header->sectionSize(column)));
    // The figures and the chart as low as they can be, the hosts as many as fit below them; the
    // user moves the border from there.
    const int room = splTraffic->height() - splTraffic->handleWidth();
    // With a splitter 705 high, a handle of 5 and an upper minimum of 300, room is 700 and the
    // hosts get 400. If room does not exceed the two minimum heights together, the splitter keeps
    // the sizes it has.
    const int top = splTraffic->widget(0)->minimumSizeHint().height();
    if (room > top + gbHosts->minimumSizeHint().height()) splTraffic->setSizes({top, room - top});
  }
  // Brings the page up to date at once, since it was not refreshed while hidden and the first tick
  // comes only after kRefreshMs.
  Refresh();
  FRefreshTimer->start();
}

void TTrafficPage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A hidden page costs no refreshes; showEvent starts the timer again.
  FRefreshTimer->stop();
}

void TTrafficPage::Refresh() {
  // One reading of the clock serves the figures and the chart, so both end at the same moment.
  // FChartDrawn is tested besides the second because FDrawnSecond starts at 0, which could also be
  // a real second.
  const qint64 now = FClock();
  ShowLive(FStats->Live(now));
  // The history moves by whole seconds: drawing it more often would show the same again.
  if (!FChartDrawn || FloorDiv(now, 1000) != FDrawnSecond) DrawChart(now);
  FHostModel->SetRows(FStats->HostRows());
}

// Formats each figure twice with the row's own function, once per column. Labels whose text comes
// out the same are left alone by SetFigure.
void TTrafficPage::ShowLive(const TLiveFigures& live) {
  for (const TFigureRow& figure : kFigureRows) {
    SetFigure(this->*figure.Now, figure.Text(live.LastSecond));
    SetFigure(this->*figure.Average, figure.Text(live.Average));
  }
  SetFigure(lblInFlight, CountText(live.InFlight));
}

THistoryView TTrafficPage::ChartView() const { return FView; }

void TTrafficPage::chbHourViewToggled(bool checked) {
  FView = checked ? THistoryView::Hour : THistoryView::Minutes15;
  // Draws directly instead of through Refresh, which would skip the chart if the current second
  // had already been drawn in the old view.
  DrawChart(FClock());
}

void TTrafficPage::cbbChartShowsChange(int index) {
  // Index 1 is the bytes mode; any other index, also the -1 of an empty selection, falls back to
  // requests. The order must match the items added in BuildChart.
  const TChartMode mode = index == 1 ? TChartMode::Bytes : TChartMode::Requests;
  GUIConf.TrafficChart = mode;
  // Has to come before DrawChart, because a new mode takes effect only at the next Draw.
  chtTraffic->SetMode(mode);
  DrawChart(FClock());
}

// Every drawing on this page goes through here, so the remembered second is right whoever asked
// for it. After a drawing at 12,345 ms the second is 12: a Refresh at 12,900 leaves the chart
// alone, one at 13,000 draws again.
void TTrafficPage::DrawChart(qint64 nowMs) {
  FChartDrawn = true;
  FDrawnSecond = FloorDiv(nowMs, 1000);
  chtTraffic->Draw(FStats->History(FView, nowMs), FView, nowMs);
}

void TTrafficPage::btnSaveChartClick() {
  const QString fileName = AskPictureFileName(this, Translate("Save chart as PNG"),
                                              QStringLiteral("traffic"), FSaveFolder);
  // No file name means there is nothing to save, and no message is shown.
  if (fileName.isEmpty()) return;
  const QString why = chtTraffic->SavePng(fileName);
  // SavePng returns the reason of a failure, so an empty text is the success case.
  if (why.isEmpty()) return;
  // Both values go into a single arg call, which replaces the markers in one pass; with two
  // chained calls a "%2" inside the file name would be replaced as well.
  ShowMessageBox(
      Translate("The chart was not saved to %1: %2").arg(QDir::toNativeSeparators(fileName), why),
      TranslateResourceString("Error"));
}

void TTrafficPage::btnResetHostsClick() {
  FStats->ResetHosts();
  // Shows the reset at once instead of at the next tick.
  FHostModel->SetRows(FStats->HostRows());
}
