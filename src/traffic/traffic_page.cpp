// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic_page.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardPaths>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <array>

#include "chart_runs.h"
#include "host_table_model.h"
#include "localization/gnugettext.h"
#include "traffic_texts.h"
#include "utils/utils.h"

namespace {

TTrafficPage::TSaveFileNameFunc saveFileNameFunc;

QString AskPngFileName(QWidget* parent, const QString& suggested) {
  QFileDialog dialog(parent, Translate("Save chart as PNG"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(Translate("PNG images (*.png)"));
  dialog.setDefaultSuffix(QStringLiteral("png"));
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

// Empty when saved, else why not. Through a temporary file: a failed save leaves no half picture
// over an older one.
QString SavePng(const QPixmap& picture, const QString& fileName) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (!picture.save(&file, "PNG")) {
    file.cancelWriting();
    return Translate("the picture could not be written as PNG");
  }
  if (!file.commit()) return file.errorString();
  return {};
}

// One row of live figures: its caption, the caption of its average, the two labels, the text.
struct TFigureRow {
  const char* Name;  // lbl<Name>Now, lbl<Name>Avg
  QString Caption;
  QString AverageCaption;
  QLabel* TTrafficPage::*Now;
  QLabel* TTrafficPage::*Average;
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
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A figure: its caption for screen readers, its value in the description, where they read it
// (Qt hides a label's text from them once the label has a name).
QLabel* NewFigure(const QString& name, const QString& caption, QWidget* parent) {
  QLabel* label = NewLabel(name, UnknownFigureText(), parent);
  label->setAccessibleName(caption);
  label->setAccessibleDescription(label->text());
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Room for a wide value from the start, so the columns do not jump as the values change.
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("8,888.8 MB/s")));
  return label;
}

void SetFigure(QLabel* label, const QString& text) {
  if (label->text() == text) return;
  label->setText(text);
  label->setAccessibleDescription(text);
}

}  // namespace

// The chart's moving parts.
struct TTrafficPage::TImpl {
  // One drawn quantity: its lines, made as needed up to kMaxChartLines and then reused, and one
  // series of dots for the points without a line.
  struct TQuantity {
    const char* Caption;  // a figure row's caption
    double THistoryPoint::*Value;
    bool OnErrorAxis;
    QColor Color;
    std::vector<QLineSeries*> Lines = {};
    QScatterSeries* Dots = nullptr;
  };

  std::array<TQuantity, 3> Quantities = {{
      {"Network bytes/s", &THistoryPoint::NetBytesPerSec, false, QColor(0x1f, 0x77, 0xb4)},
      {"Cache bytes/s", &THistoryPoint::CacheBytesPerSec, false, QColor(0x2c, 0xa0, 0x2c)},
      {"Errors/s", &THistoryPoint::ErrorsPerSec, true, QColor(0xd6, 0x27, 0x28)},
  }};
  QChart* Chart = nullptr;
  QDateTimeAxis* AxisTime = nullptr;
  QValueAxis* AxisBytes = nullptr;
  QValueAxis* AxisErrors = nullptr;
  THistoryView View = THistoryView::Minutes15;
  bool Drawn = false;
  std::int64_t DrawnSecond = 0;
  std::vector<THistoryPoint> Points;  // as drawn
  // The chart's time axis is the wall clock: a point's x is its TimeMs plus this.
  qint64 WallOffsetMs = 0;
};

void TTrafficPage::SetSaveFileNameFunc(TSaveFileNameFunc func) {
  saveFileNameFunc = std::move(func);
}

TTrafficPage::TTrafficPage(TTrafficStats* stats, std::function<qint64()> clock, QWidget* parent)
    : QWidget(parent), FStats(stats), FClock(std::move(clock)), FImpl(std::make_unique<TImpl>()) {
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
  topLayout->addWidget(gbChart, 1);
  splTraffic = new QSplitter(Qt::Vertical, this);
  splTraffic->setObjectName(QStringLiteral("splTraffic"));
  splTraffic->setChildrenCollapsible(false);
  splTraffic->addWidget(top);
  splTraffic->addWidget(gbHosts);
  splTraffic->setStretchFactor(0, 3);
  splTraffic->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splTraffic);

  setTabOrder(chbHourView, btnSaveChart);
  setTabOrder(btnSaveChart, tblHosts);
  setTabOrder(tblHosts, btnResetHosts);

  FRefreshTimer = new QTimer(this);
  FRefreshTimer->setObjectName(QStringLiteral("tmrRefresh"));
  FRefreshTimer->setInterval(kRefreshMs);
  connect(FRefreshTimer, &QTimer::timeout, this, &TTrafficPage::Refresh);
}

TTrafficPage::~TTrafficPage() = default;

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
  int row = 1;
  for (const TFigureRow& figure : kFigureRows) {
    const QString name = QString::fromLatin1(figure.Name);
    grid->addWidget(NewLabel(QStringLiteral("lbl%1Caption").arg(name), figure.Caption, gbLive), row,
                    0);
    this->*figure.Now = NewFigure(QStringLiteral("lbl%1Now").arg(name), figure.Caption, gbLive);
    this->*figure.Average =
        NewFigure(QStringLiteral("lbl%1Avg").arg(name), figure.AverageCaption, gbLive);
    grid->addWidget(this->*figure.Now, row, 1);
    grid->addWidget(this->*figure.Average, row, 2);
    ++row;
  }
  grid->addWidget(NewLabel(QStringLiteral("lblInFlightCaption"), N_("In flight"), gbLive), row, 0);
  lblInFlight = NewFigure(QStringLiteral("lblInFlight"), N_("In flight"), gbLive);
  grid->addWidget(lblInFlight, row, 1);
  grid->setRowStretch(row + 1, 1);
}

void TTrafficPage::BuildChart() {
  gbChart = new QGroupBox(N_("History"), this);
  gbChart->setObjectName(QStringLiteral("gbChart"));
  gbChart->setAccessibleName(N_("History"));

  TImpl& d = *FImpl;
  d.Chart = new QChart;
  d.Chart->setLocalizeNumbers(true);
  d.Chart->setBackgroundRoundness(0);
  d.Chart->setMargins(QMargins(2, 2, 2, 2));
  d.Chart->legend()->setAlignment(Qt::AlignBottom);
  d.AxisTime = new QDateTimeAxis;
  d.AxisTime->setFormat(QStringLiteral("HH:mm"));
  d.AxisBytes = new QValueAxis;
  d.AxisErrors = new QValueAxis;
  d.Chart->addAxis(d.AxisTime, Qt::AlignBottom);
  d.Chart->addAxis(d.AxisBytes, Qt::AlignLeft);
  d.Chart->addAxis(d.AxisErrors, Qt::AlignRight);
  for (TImpl::TQuantity& q : d.Quantities) {
    // The first line of each quantity stands for it in the legend.
    q.Lines.push_back(new QLineSeries);
    q.Dots = new QScatterSeries;
    q.Dots->setMarkerSize(5);
    q.Dots->setBorderColor(q.Color);
    for (QXYSeries* series :
         {static_cast<QXYSeries*>(q.Lines.front()), static_cast<QXYSeries*>(q.Dots)}) {
      series->setColor(q.Color);
      d.Chart->addSeries(series);
      series->attachAxis(d.AxisTime);
      series->attachAxis(q.OnErrorAxis ? d.AxisErrors : d.AxisBytes);
      connect(series, &QXYSeries::hovered, this, &TTrafficPage::ChartHovered);
    }
    d.Chart->legend()->markers(q.Dots).constFirst()->setVisible(false);
  }

  chtTraffic = new QChartView(d.Chart, gbChart);
  chtTraffic->setObjectName(QStringLiteral("chtTraffic"));
  chtTraffic->setAccessibleName(N_("Traffic history chart"));
  chtTraffic->setRenderHint(QPainter::Antialiasing);
  chtTraffic->setFocusPolicy(Qt::NoFocus);
  chtTraffic->setMinimumSize(320, 200);

  chbHourView = new QCheckBox(N_("Last hour, 10 s steps"), gbChart);
  chbHourView->setObjectName(QStringLiteral("chbHourView"));
  chbHourView->setAccessibleName(N_("Last hour, 10 s steps"));
  connect(chbHourView, &QCheckBox::toggled, this, &TTrafficPage::chbHourViewToggled);

  btnSaveChart = new QPushButton(N_("Save chart as PNG…"), gbChart);
  btnSaveChart->setObjectName(QStringLiteral("btnSaveChart"));
  btnSaveChart->setAccessibleName(N_("Save chart as PNG…"));
  connect(btnSaveChart, &QPushButton::clicked, this, &TTrafficPage::btnSaveChartClick);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chbHourView);
  buttons->addStretch(1);
  buttons->addWidget(btnSaveChart);
  auto* layout = new QVBoxLayout(gbChart);
  layout->addWidget(chtTraffic, 1);
  layout->addLayout(buttons);
}

void TTrafficPage::BuildHosts() {
  gbHosts = new QGroupBox(N_("Busiest hosts"), this);
  gbHosts->setObjectName(QStringLiteral("gbHosts"));
  gbHosts->setAccessibleName(N_("Busiest hosts"));

  FHostModel = new THostTableModel(this);
  FSortedHosts = new QSortFilterProxyModel(this);
  FSortedHosts->setSourceModel(FHostModel);
  FSortedHosts->setSortRole(THostTableModel::kSortRole);
  FSortedHosts->setDynamicSortFilter(true);

  tblHosts = new QTableView(gbHosts);
  tblHosts->setObjectName(QStringLiteral("tblHosts"));
  tblHosts->setAccessibleName(N_("Hosts"));
  tblHosts->setModel(FSortedHosts);
  tblHosts->setSortingEnabled(true);
  tblHosts->sortByColumn(THostTableModel::colRequests, Qt::DescendingOrder);
  tblHosts->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblHosts->setSelectionMode(QAbstractItemView::SingleSelection);
  tblHosts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblHosts->setWordWrap(false);
  tblHosts->setTextElideMode(Qt::ElideMiddle);
  tblHosts->verticalHeader()->hide();
  tblHosts->horizontalHeader()->setSectionResizeMode(THostTableModel::colHost,
                                                     QHeaderView::Stretch);
  // Tab leaves the table for the button instead of walking its cells.
  tblHosts->setTabKeyNavigation(false);

  btnResetHosts = new QPushButton(N_("Reset"), gbHosts);
  btnResetHosts->setObjectName(QStringLiteral("btnResetHosts"));
  btnResetHosts->setAccessibleName(N_("Reset"));
  btnResetHosts->setToolTip(N_("Start counting the hosts afresh"));
  connect(btnResetHosts, &QPushButton::clicked, this, &TTrafficPage::btnResetHostsClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnResetHosts);
  auto* layout = new QVBoxLayout(gbHosts);
  layout->addWidget(tblHosts, 1);
  layout->addLayout(buttons);
}

void TTrafficPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once the captions are translated: the number columns as wide as their headers.
  if (!FShownBefore) {
    FShownBefore = true;
    QHeaderView* header = tblHosts->horizontalHeader();
    for (int column = THostTableModel::colHost + 1; column < THostTableModel::ColumnCount; ++column)
      header->resizeSection(column,
                            std::max(header->sectionSizeHint(column), header->sectionSize(column)));
  }
  Refresh();
  FRefreshTimer->start();
}

void TTrafficPage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  FRefreshTimer->stop();
}

void TTrafficPage::Refresh() {
  const qint64 now = FClock();
  ShowLive(FStats->Live(now));
  // The history moves by whole seconds: drawing it more often would show the same again.
  if (!FImpl->Drawn || FloorDiv(now, 1000) != FImpl->DrawnSecond) DrawChart(now);
  FHostModel->SetRows(FStats->HostRows());
}

void TTrafficPage::ShowLive(const TLiveFigures& live) {
  for (const TFigureRow& figure : kFigureRows) {
    SetFigure(this->*figure.Now, figure.Text(live.LastSecond));
    SetFigure(this->*figure.Average, figure.Text(live.Average));
  }
  SetFigure(lblInFlight, CountText(live.InFlight));
}

THistoryView TTrafficPage::ChartView() const { return FImpl->View; }

void TTrafficPage::chbHourViewToggled(bool checked) {
  FImpl->View = checked ? THistoryView::Hour : THistoryView::Minutes15;
  DrawChart(FClock());
}

void TTrafficPage::DrawChart(qint64 nowMs) {
  TImpl& d = *FImpl;
  d.Drawn = true;
  d.DrawnSecond = FloorDiv(nowMs, 1000);
  d.Points = FStats->History(d.View, nowMs);
  // Whole seconds, so the points sit on the wall clock's seconds.
  d.WallOffsetMs = FloorDiv(QDateTime::currentMSecsSinceEpoch() - nowMs, 1000) * 1000;

  const TChartRuns runs = PlanChartRuns(d.Points, kMaxChartLines);
  double maxBytes = 0;
  double maxErrors = 0;
  for (const THistoryPoint& p : d.Points) {
    if (p.Gap) continue;
    maxBytes = std::max({maxBytes, p.NetBytesPerSec, p.CacheBytesPerSec});
    maxErrors = std::max(maxErrors, p.ErrorsPerSec);
  }
  const TByteRateUnit unit = ByteRateUnitFor(maxBytes);

  const auto xy = [&](const THistoryPoint& p, const TImpl::TQuantity& q) {
    const double scale = q.OnErrorAxis ? 1.0 : 1.0 / unit.Bytes;
    return QPointF(static_cast<qreal>(p.TimeMs + d.WallOffsetMs),
                   std::max(0.0, p.*q.Value * scale));
  };
  for (TImpl::TQuantity& q : d.Quantities) {
    const QString caption = Translate(q.Caption);
    for (std::size_t i = 0; i < runs.Lines.size(); ++i) {
      if (i == q.Lines.size()) {
        auto* line = new QLineSeries;
        line->setColor(q.Color);
        d.Chart->addSeries(line);
        line->attachAxis(d.AxisTime);
        line->attachAxis(q.OnErrorAxis ? d.AxisErrors : d.AxisBytes);
        d.Chart->legend()->markers(line).constFirst()->setVisible(false);
        connect(line, &QXYSeries::hovered, this, &TTrafficPage::ChartHovered);
        q.Lines.push_back(line);
      }
      QList<QPointF> points;
      const TChartRun& run = runs.Lines[i];
      points.reserve(run.Count);
      for (int k = run.First; k < run.First + run.Count; ++k)
        points.append(xy(d.Points[static_cast<std::size_t>(k)], q));
      q.Lines[i]->replace(points);
    }
    for (std::size_t i = runs.Lines.size(); i < q.Lines.size(); ++i)
      if (q.Lines[i]->count() > 0) q.Lines[i]->clear();
    QList<QPointF> dots;
    dots.reserve(static_cast<qsizetype>(runs.Dots.size()));
    for (int k : runs.Dots) dots.append(xy(d.Points[static_cast<std::size_t>(k)], q));
    q.Dots->replace(dots);
    // Named here rather than at construction: the language is chosen after the page is made.
    for (QXYSeries* series : q.Lines)
      if (series->name() != caption) series->setName(caption);
    if (q.Dots->name() != caption) q.Dots->setName(caption);
  }

  const bool hour = d.View == THistoryView::Hour;
  const qint64 spanMs = (hour ? kHourSpanSeconds : 1) * qint64{1000};
  const qint64 lengthMs = (hour ? kHourSpans : kHistorySeconds) * spanMs;
  const qint64 end = FloorDiv(nowMs, spanMs) * spanMs + d.WallOffsetMs;
  d.AxisTime->setRange(QDateTime::fromMSecsSinceEpoch(end - lengthMs),
                       QDateTime::fromMSecsSinceEpoch(end));
  d.AxisTime->setTickCount(hour ? 7 : 6);
  // Headroom over the highest point; a flat zero still gets a scale.
  const auto scaleTo = [](QValueAxis* axis, double top) {
    axis->setRange(0, std::max(1.0, top * 1.1));
    axis->applyNiceNumbers();
    // Decimals only where the steps need them.
    axis->setLabelFormat(axis->max() >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
  };
  scaleTo(d.AxisBytes, maxBytes / unit.Bytes);
  d.AxisBytes->setTitleText(unit.Name);
  scaleTo(d.AxisErrors, maxErrors);
  d.AxisErrors->setTitleText(Translate("Errors/s"));
}

QString TTrafficPage::ChartPointText(qreal x) const {
  const TImpl& d = *FImpl;
  const auto target = static_cast<qint64>(x) - d.WallOffsetMs;
  // The valid point nearest to target; the points run oldest first.
  const THistoryPoint* best = nullptr;
  for (const THistoryPoint& p : d.Points)
    if (!p.Gap &&
        (best == nullptr || std::abs(p.TimeMs - target) < std::abs(best->TimeMs - target)))
      best = &p;
  if (best == nullptr) return {};
  const QString time = QDateTime::fromMSecsSinceEpoch(best->TimeMs + d.WallOffsetMs)
                           .toString(QStringLiteral("HH:mm:ss"));
  return QStringList(
             {time,
              Translate("Network bytes/s") + QStringLiteral(": ") +
                  ByteRateText(best->NetBytesPerSec),
              Translate("Cache bytes/s") + QStringLiteral(": ") +
                  ByteRateText(best->CacheBytesPerSec),
              Translate("Errors/s") + QStringLiteral(": ") + PerSecondText(best->ErrorsPerSec)})
      .join(u'\n');
}

void TTrafficPage::ChartHovered(const QPointF& point, bool state) {
  if (!state) {
    QToolTip::hideText();
    return;
  }
  const QString text = ChartPointText(point.x());
  if (text.isEmpty()) return;
  QToolTip::showText(QCursor::pos(), text, chtTraffic);
}

void TTrafficPage::btnSaveChartClick() {
  if (FSaveFolder.isEmpty())
    FSaveFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  const QString suggested =
      QDir(FSaveFolder)
          .filePath(
              QStringLiteral("traffic-%1.png")
                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
  const QString fileName =
      saveFileNameFunc ? saveFileNameFunc(this, suggested) : AskPngFileName(this, suggested);
  if (fileName.isEmpty()) return;
  FSaveFolder = QFileInfo(fileName).absolutePath();
  const QString why = SavePng(chtTraffic->grab(), fileName);
  if (why.isEmpty()) return;
  ShowMessageBox(
      Translate("The chart was not saved to %1: %2").arg(QDir::toNativeSeparators(fileName), why),
      TranslateResourceString("Error"));
}

void TTrafficPage::btnResetHostsClick() {
  FStats->ResetHosts();
  FHostModel->SetRows(FStats->HostRows());
}
