// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic_chart.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QPixmap>
#include <QScatterSeries>
#include <QStringList>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "chart_runs.h"
#include "localization/gnugettext.h"
#include "theme/theme_rules.h"
#include "traffic_texts.h"
#include "utils/atomic_file.h"

namespace {

// Draws the traffic history over a time axis, either as byte rates on a logarithmic axis or as
// stacked request rates with errors and clipped peaks on a linear one. Build makes the value axis
// and the series for the mode from the FQuantities table. Draw then stores the points, sets both
// axes and has UpdateSeries refill the series, adding runs when the plan needs more and emptying
// those left over. Hover texts read the same stored points and clock offset. Colours are applied
// apart from the data, so a change of theme needs no new points.
QColor ColorOf(std::uint32_t argb) { return QColor::fromRgba(argb); }

// The legend has markers only for series already in the chart, so this must come after addSeries.
void HideFromLegend(QChart* chart, QAbstractSeries* series) {
  for (QLegendMarker* marker : chart->legend()->markers(series)) marker->setVisible(false);
}

// The highest line a point draws: the stack's top, or the errors, which a request that moved no
// bytes adds to no band of the stack (a timed-out upstream fails every request so).
double RequestPeak(const THistoryPoint& p) {
  // A stack of 2 + 1 + 1 with 3 errors peaks at 4; an empty stack with 3 errors peaks at 3.
  return std::max(p.NetOnlyPerSec + p.CacheOnlyPerSec + p.BothPerSec, p.ErrorsPerSec);
}

}  // namespace

TTrafficChart::TTrafficChart(QWidget* parent) : QChartView(new QChart, parent) {
  setObjectName(QStringLiteral("chtTraffic"));
  setAccessibleName(N_("Traffic history chart"));
  setRenderHint(QPainter::Antialiasing);
  setFocusPolicy(Qt::NoFocus);
  setMinimumSize(320, 200);

  FChart = chart();
  FChart->setLocalizeNumbers(true);
  FChart->setBackgroundRoundness(0);
  FChart->setMargins(QMargins(2, 2, 2, 2));
  FChart->legend()->setAlignment(Qt::AlignBottom);
  // Made once and kept through mode changes; Build replaces only the value axis.
  FAxisTime = new QDateTimeAxis;
  FAxisTime->setFormat(QStringLiteral("HH:mm"));
  FChart->addAxis(FAxisTime, Qt::AlignBottom);
  // Must be set before Build, which ends in ApplyColors and picks the palette by it.
  FDark = DarkThemeInUse();
  Build();
}

// The new series stay empty until the next Draw; the points already held are not drawn again here.
void TTrafficChart::SetMode(TChartMode mode) {
  if (mode == FMode) return;
  FMode = mode;
  Build();
}

void TTrafficChart::Build() {
  // This deletes the series, so the pointers to them in FQuantities and FClippedMarks are dropped
  // right after.
  FChart->removeAllSeries();
  FQuantities.clear();
  FClippedMarks = nullptr;
  if (FAxisValue != nullptr) {
    // removeAxis hands the axis back to the caller, hence the delete. Both branches below assign a
    // new one.
    FChart->removeAxis(FAxisValue);
    delete FAxisValue;
  }
  if (FMode == TChartMode::Bytes) {
    auto* axis = new QLogValueAxis;
    axis->setBase(10);
    axis->setMinorTickCount(-1);  // the 2..9 of each decade
    axis->setLabelFormat(QStringLiteral("%g"));
    FAxisValue = axis;
    // Each entry holds the caption to translate, the member of a point it draws, whether it is
    // stacked, and the member of the palette that colours it.
    FQuantities = {
        {"Network bytes/s", &THistoryPoint::NetBytesPerSec, false, &TChartColors::Net},
        {"Cache bytes/s", &THistoryPoint::CacheBytesPerSec, false, &TChartColors::Cache},
    };
  } else {
    FAxisValue = new QValueAxis;
    // Bottom to top: the stack, then the errors over it.
    FQuantities = {
        {"From network only/s", &THistoryPoint::NetOnlyPerSec, true, &TChartColors::Net},
        {"From cache only/s", &THistoryPoint::CacheOnlyPerSec, true, &TChartColors::Cache},
        {"From both/s", &THistoryPoint::BothPerSec, true, &TChartColors::Both},
        {"Errors/s", &THistoryPoint::ErrorsPerSec, false, &TChartColors::Errors},
    };
  }
  // The axis has to be in the chart before series can be attached to it.
  FChart->addAxis(FAxisValue, Qt::AlignLeft);
  for (TQuantity& q : FQuantities) {
    // The first run of each quantity stands for it in the legend; the dots never do.
    AddRun(q);
    q.Dots = new QScatterSeries;
    q.Dots->setMarkerSize(5);
    FChart->addSeries(q.Dots);
    q.Dots->attachAxis(FAxisTime);
    q.Dots->attachAxis(FAxisValue);
    connect(q.Dots, &QXYSeries::hovered, this, &TTrafficChart::Hovered);
    HideFromLegend(FChart, q.Dots);
  }
  // FClippedMarks stays null in Bytes mode, and ApplyColors and UpdateSeries go by that.
  if (FMode == TChartMode::Requests) {
    FClippedMarks = new QScatterSeries;
    FClippedMarks->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    FClippedMarks->setMarkerSize(9);
    FChart->addSeries(FClippedMarks);
    FClippedMarks->attachAxis(FAxisTime);
    FClippedMarks->attachAxis(FAxisValue);
    connect(FClippedMarks, &QXYSeries::hovered, this, &TTrafficChart::Hovered);
    HideFromLegend(FChart, FClippedMarks);
  }
  // Only now does every quantity have its Dots, which ApplyColors uses without a check.
  ApplyColors();
}

// Adds one more series to a quantity: a plain line, or for a stacked one an area between two
// lines. Runs and Tops grow together, and Bottoms with them when stacked, so index i means the
// same run in each. The first run is left uncoloured because Build calls this before Dots exists
// and colours everything at its end.
void TTrafficChart::AddRun(TQuantity& q) {
  auto* top = new QLineSeries;
  QAbstractSeries* run = top;
  if (q.Stacked) {
    auto* bottom = new QLineSeries;
    auto* area = new QAreaSeries(top, bottom);
    // An area series does not own its two lines; as its children they are deleted along with it.
    top->setParent(area);
    bottom->setParent(area);
    q.Bottoms.push_back(bottom);
    run = area;
    connect(area, &QAreaSeries::hovered, this, &TTrafficChart::Hovered);
  } else {
    connect(top, &QXYSeries::hovered, this, &TTrafficChart::Hovered);
  }
  // A series must be in the chart before it can be attached to the chart's axes.
  FChart->addSeries(run);
  run->attachAxis(FAxisTime);
  run->attachAxis(FAxisValue);
  if (!q.Runs.empty()) HideFromLegend(FChart, run);
  q.Runs.push_back(run);
  q.Tops.push_back(top);
  // A run made while drawing takes the colours at once.
  if (q.Runs.size() > 1) ApplyColors();
}

void TTrafficChart::ApplyColors() {
  const TChartColors colors = ChartColors(FDark);
  const QColor text = ColorOf(colors.Text);
  FChart->setBackgroundBrush(ColorOf(colors.Background));
  FChart->setPlotAreaBackgroundVisible(false);
  FChart->legend()->setLabelColor(text);
  for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(FAxisTime), FAxisValue}) {
    axis->setLabelsColor(text);
    axis->setTitleBrush(text);
    axis->setGridLineColor(ColorOf(colors.Grid));
    // QColor reverses the direction for factors below 100: lighter(80) darkens and darker(70)
    // lightens. So in a dark theme, as in a light one, minor grid lines come out fainter than the
    // grid and the axis line stronger.
    axis->setMinorGridLineColor(ColorOf(colors.Grid).lighter(FDark ? 80 : 110));
    axis->setLinePenColor(ColorOf(colors.Grid).darker(FDark ? 70 : 130));
  }
  for (TQuantity& q : FQuantities) {
    const QColor color = ColorOf(colors.*q.Color);
    for (QAbstractSeries* run : q.Runs) {
      // Stacked quantities hold areas and the others lines, and the two are coloured through
      // different calls.
      if (auto* area = qobject_cast<QAreaSeries*>(run)) {
        // No edge: at a point a second, an edge's zigzag would paint over the band below it.
        QColor fill = color;
        fill.setAlpha(static_cast<int>(colors.AreaAlpha));
        area->setColor(fill);
        area->setPen(Qt::NoPen);
      } else if (auto* line = qobject_cast<QLineSeries*>(run)) {
        QPen pen(color);
        pen.setWidthF(1.5);
        line->setPen(pen);
      }
    }
    q.Dots->setColor(color);
    q.Dots->setBorderColor(color);
  }
  if (FClippedMarks != nullptr) {
    FClippedMarks->setColor(ColorOf(colors.Clipped));
    FClippedMarks->setBorderColor(ColorOf(colors.Clipped));
  }
}

void TTrafficChart::changeEvent(QEvent* event) {
  QChartView::changeEvent(event);
  if (event->type() != QEvent::PaletteChange) return;
  const bool dark = DarkThemeInUse();
  // A palette can change without a switch between light and dark, and then the colours already
  // fit.
  if (dark == FDark) return;
  FDark = dark;
  ApplyColors();
}

// FPoints and FWallOffsetMs are set first because the steps after them read both. The offset turns
// the caller's clock into wall time and is worked out anew on each draw: nowMs 20300 at wall time
// 50700 differs by 30400, floored to 30000.
void TTrafficChart::Draw(std::vector<THistoryPoint> points, THistoryView view, qint64 nowMs) {
  FPoints = std::move(points);
  // Whole seconds, so the points sit on the wall clock's seconds.
  FWallOffsetMs = FloorDiv(QDateTime::currentMSecsSinceEpoch() - nowMs, 1000) * 1000;
  ScaleTime(view, nowMs);
  if (FMode == TChartMode::Bytes) {
    // The two rates share one axis, so the scale is chosen from both together; gaps carry no
    // values and are left out.
    std::vector<double> values;
    values.reserve(FPoints.size() * 2);
    for (const THistoryPoint& p : FPoints)
      if (!p.Gap) values.insert(values.end(), {p.NetBytesPerSec, p.CacheBytesPerSec});
    const TLogScale scale = LogScale(values);
    const TByteRateUnit unit = ByteRateUnitFor(scale.Top);
    auto* axis = static_cast<QLogValueAxis*>(FAxisValue);
    // The axis shows numbers in the chosen unit, so its range and the points in UpdateSeries must
    // be divided by the same amount. With a unit of 1000 bytes a top of 100000 becomes 100.
    axis->setRange(scale.Bottom / unit.Bytes, scale.Top / unit.Bytes);
    axis->setTitleText(unit.Name);
    // The floor is passed in bytes, since UpdateSeries raises values to it before it divides.
    UpdateSeries(unit.Bytes, scale.Bottom);
  } else {
    std::vector<double> peaks;
    peaks.reserve(FPoints.size());
    for (const THistoryPoint& p : FPoints)
      if (!p.Gap) peaks.push_back(RequestPeak(p));
    // Kept in a member because UpdateSeries needs the top to find the peaks that rise above it.
    FRequestScale = RobustLinearScale(peaks);
    auto* axis = static_cast<QValueAxis*>(FAxisValue);
    axis->setRange(0, FRequestScale.Top);
    // One tick per step and one more at zero: a top of 10 with step 2 gives 6. Rounding guards
    // against a quotient such as 4.9999.
    axis->setTickCount(static_cast<int>(std::lround(FRequestScale.Top / FRequestScale.Step)) + 1);
    // Decimals follow the step: none for 2, one for 0.5, two for 0.05.
    axis->setLabelFormat(FRequestScale.Step >= 1     ? QStringLiteral("%.0f")
                         : FRequestScale.Step >= 0.1 ? QStringLiteral("%.1f")
                                                     : QStringLiteral("%.2f"));
    axis->setTitleText(Translate("Requests/s"));
    UpdateSeries(1, 0);
  }
}

void TTrafficChart::ScaleTime(THistoryView view, qint64 nowMs) {
  const bool hour = view == THistoryView::Hour;
  const qint64 spanMs = (hour ? kHourSpanSeconds : 1) * qint64{1000};
  const qint64 lengthMs = (hour ? kHourSpans : kHistorySeconds) * spanMs;
  // Rounded down to a whole span, so the axis moves on once per span and not on every draw. In the
  // view by seconds, nowMs 20300 with an offset of 30000 ends the axis at 50000.
  const qint64 end = FloorDiv(nowMs, spanMs) * spanMs + FWallOffsetMs;
  FAxisTime->setRange(QDateTime::fromMSecsSinceEpoch(end - lengthMs),
                      QDateTime::fromMSecsSinceEpoch(end));
  // The ticks include both ends: seven divide the hour view into six equal parts, six divide the
  // other into five.
  FAxisTime->setTickCount(hour ? 7 : 6);
}

// Refills every series from FPoints. The unit divides all heights; the floor is the lowest value
// drawn, in the points' own measure.
void TTrafficChart::UpdateSeries(double unit, double floor) {
  // The plan names points by their index in FPoints: Lines are stretches drawn as runs, Dots
  // single points drawn as markers.
  const TChartRuns runs = PlanChartRuns(FPoints, kMaxLines);
  const auto x = [&](int k) {
    return static_cast<qreal>(FPoints[static_cast<std::size_t>(k)].TimeMs + FWallOffsetMs);
  };
  // The stacked quantities before q at point k (zero for one that is not stacked).
  const auto below = [&](std::size_t q, int k) {
    double sum = 0;
    if (!FQuantities[q].Stacked) return sum;
    // The order of FQuantities is therefore the order of the stack.
    for (std::size_t i = 0; i < q; ++i)
      if (FQuantities[i].Stacked)
        sum += std::max(0.0, FPoints[static_cast<std::size_t>(k)].*FQuantities[i].Value);
    return sum;
  };
  for (std::size_t qi = 0; qi < FQuantities.size(); ++qi) {
    TQuantity& q = FQuantities[qi];
    // A log axis shows no zero: what is under its bottom lies on it.
    const auto top = [&](int k) {
      // Negative values count as 0 here as in below, so one band's top meets the next band's
      // bottom.
      const double value = std::max(0.0, FPoints[static_cast<std::size_t>(k)].*q.Value);
      // One formula serves both modes: the floor is 0 for requests, and below gives 0 for byte
      // rates. With 3 from network, 2 from cache and 1 from both, the third band runs from 5 to 6.
      return QPointF(x(k), (std::max(value, floor) + below(qi, k)) / unit);
    };
    for (std::size_t i = 0; i < runs.Lines.size(); ++i) {
      // The index rises by one at a time, so a single new run is enough to make entry i exist in
      // Runs, Tops and, when stacked, Bottoms.
      if (i == q.Runs.size()) AddRun(q);
      const TChartRun& run = runs.Lines[i];
      QList<QPointF> tops;
      QList<QPointF> bottoms;
      tops.reserve(run.Count);
      for (int k = run.First; k < run.First + run.Count; ++k) {
        tops.append(top(k));
        if (q.Stacked) bottoms.append(QPointF(x(k), below(qi, k) / unit));
      }
      // The bottom first: the area is drawn again on each change of either.
      if (q.Stacked) q.Bottoms[i]->replace(bottoms);
      // Replacing the whole list redraws once rather than once per point.
      q.Tops[i]->replace(tops);
    }
    // Runs left from an earlier draw with more lines are emptied and kept for reuse; without this
    // their old points would stay on screen.
    for (std::size_t i = runs.Lines.size(); i < q.Tops.size(); ++i) {
      if (q.Tops[i]->count() > 0) q.Tops[i]->clear();
      if (q.Stacked && q.Bottoms[i]->count() > 0) q.Bottoms[i]->clear();
    }
    QList<QPointF> dots;
    dots.reserve(static_cast<qsizetype>(runs.Dots.size()));
    for (int k : runs.Dots) dots.append(top(k));
    q.Dots->replace(dots);
    // Named here rather than at construction: the language is chosen after the chart is made.
    const QString caption = Translate(q.Caption);
    for (QAbstractSeries* series : q.Runs)
      if (series->name() != caption) series->setName(caption);
    if (q.Dots->name() != caption) q.Dots->setName(caption);
  }
  if (FClippedMarks == nullptr) return;
  // A peak above the axis gets a mark at its top edge: with a top of 10, a peak of 40 is marked at
  // 10.
  QList<QPointF> marks;
  for (const THistoryPoint& p : FPoints)
    if (!p.Gap && RequestPeak(p) > FRequestScale.Top)
      marks.append(QPointF(static_cast<qreal>(p.TimeMs + FWallOffsetMs), FRequestScale.Top));
  FClippedMarks->replace(marks);
  FClippedMarks->setName(Translate("Clipped peak"));
  // The legend explains the mark only while at least one peak is clipped.
  for (QLegendMarker* marker : FChart->legend()->markers(FClippedMarks))
    marker->setVisible(!marks.isEmpty());
}

QString TTrafficChart::PointText(qreal x) const {
  // x is wall time as drawn, so the offset is taken off again to compare with the points' own
  // times.
  const auto target = static_cast<qint64>(x) - FWallOffsetMs;
  // The valid point nearest to target; the points run oldest first.
  const THistoryPoint* best = nullptr;
  // A tie keeps the older point: a target of 1500 between points at 1000 and 2000 picks 1000.
  for (const THistoryPoint& p : FPoints)
    if (!p.Gap &&
        (best == nullptr || std::abs(p.TimeMs - target) < std::abs(best->TimeMs - target)))
      best = &p;
  if (best == nullptr) return {};
  const QString time = QDateTime::fromMSecsSinceEpoch(best->TimeMs + FWallOffsetMs)
                           .toString(QStringLiteral("HH:mm:ss"));
  const auto line = [](const char* caption, const QString& value) {
    return Translate(caption) + QStringLiteral(": ") + value;
  };
  // All six figures are shown in either mode. They come from the point and not from the drawn
  // series, so a clipped or floored value still reads as it was measured.
  return QStringList({time, line("From network only/s", PerSecondText(best->NetOnlyPerSec)),
                      line("From cache only/s", PerSecondText(best->CacheOnlyPerSec)),
                      line("From both/s", PerSecondText(best->BothPerSec)),
                      line("Network bytes/s", ByteRateText(best->NetBytesPerSec)),
                      line("Cache bytes/s", ByteRateText(best->CacheBytesPerSec)),
                      line("Errors/s", PerSecondText(best->ErrorsPerSec))})
      .join(u'\n');
}

// Connected to the lines, areas, dots and clipped marks alike. Only the x of the hovered position
// is used, as the text covers every quantity at that time; state is false when the pointer leaves.
void TTrafficChart::Hovered(const QPointF& point, bool state) {
  if (!state) {
    QToolTip::hideText();
    return;
  }
  const QString text = PointText(point.x());
  if (!text.isEmpty()) QToolTip::showText(QCursor::pos(), text, this);
}

// The picture is encoded in memory first, so a failure there returns its message before the target
// file is touched.
QString TTrafficChart::SavePng(const QString& fileName) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!grab().save(&buffer, "PNG")) return Translate("the picture could not be written as PNG");
  // Through a new file beside the target: a failed save leaves no half picture over an older one.
  return WriteFileWhole(fileName, png);
}
