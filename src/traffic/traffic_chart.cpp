// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic_chart.h"

#include <QBuffer>
#include <QChart>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPixmap>
#include <QScatterSeries>
#include <QStringList>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>

#include "chart_runs.h"
#include "localization/gnugettext.h"
#include "traffic_texts.h"
#include "utils/atomic_file.h"

TTrafficChart::TTrafficChart(QWidget* parent)
    : QChartView(new QChart, parent),
      FQuantities{{
          {"Network bytes/s", &THistoryPoint::NetBytesPerSec, false, QColor(0x1f, 0x77, 0xb4)},
          {"Cache bytes/s", &THistoryPoint::CacheBytesPerSec, false, QColor(0x2c, 0xa0, 0x2c)},
          {"Errors/s", &THistoryPoint::ErrorsPerSec, true, QColor(0xd6, 0x27, 0x28)},
      }} {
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
  FAxisTime = new QDateTimeAxis;
  FAxisTime->setFormat(QStringLiteral("HH:mm"));
  FAxisBytes = new QValueAxis;
  FAxisErrors = new QValueAxis;
  FChart->addAxis(FAxisTime, Qt::AlignBottom);
  FChart->addAxis(FAxisBytes, Qt::AlignLeft);
  FChart->addAxis(FAxisErrors, Qt::AlignRight);
  // One grid, the bytes axis's: the errors axis puts its ticks on those lines (ScaleAxes).
  FAxisErrors->setGridLineVisible(false);
  FAxisErrors->setMinorGridLineVisible(false);
  for (TQuantity& q : FQuantities) {
    // The first line of each quantity stands for it in the legend; the dots never do.
    AddLine(q);
    q.Dots = new QScatterSeries;
    q.Dots->setMarkerSize(5);
    q.Dots->setBorderColor(q.Color);
    q.Dots->setColor(q.Color);
    FChart->addSeries(q.Dots);
    q.Dots->attachAxis(FAxisTime);
    q.Dots->attachAxis(q.OnErrorAxis ? FAxisErrors : FAxisBytes);
    connect(q.Dots, &QXYSeries::hovered, this, &TTrafficChart::Hovered);
    FChart->legend()->markers(q.Dots).constFirst()->setVisible(false);
  }
}

void TTrafficChart::AddLine(TQuantity& q) {
  auto* line = new QLineSeries;
  line->setColor(q.Color);
  FChart->addSeries(line);
  line->attachAxis(FAxisTime);
  line->attachAxis(q.OnErrorAxis ? FAxisErrors : FAxisBytes);
  if (!q.Lines.empty()) FChart->legend()->markers(line).constFirst()->setVisible(false);
  connect(line, &QXYSeries::hovered, this, &TTrafficChart::Hovered);
  q.Lines.push_back(line);
}

void TTrafficChart::Draw(std::vector<THistoryPoint> points, THistoryView view, qint64 nowMs) {
  FPoints = std::move(points);
  // Whole seconds, so the points sit on the wall clock's seconds.
  FWallOffsetMs = FloorDiv(QDateTime::currentMSecsSinceEpoch() - nowMs, 1000) * 1000;
  double maxBytes = 0;
  double maxErrors = 0;
  for (const THistoryPoint& p : FPoints) {
    if (p.Gap) continue;
    maxBytes = std::max({maxBytes, p.NetBytesPerSec, p.CacheBytesPerSec});
    maxErrors = std::max(maxErrors, p.ErrorsPerSec);
  }
  const TByteRateUnit unit = ByteRateUnitFor(maxBytes);
  UpdateSeries(unit.Bytes);
  ScaleAxes(view, nowMs, maxBytes / unit.Bytes, maxErrors, unit.Name);
}

void TTrafficChart::UpdateSeries(double bytesPerUnit) {
  const TChartRuns runs = PlanChartRuns(FPoints, kMaxLines);
  for (TQuantity& q : FQuantities) {
    const double scale = q.OnErrorAxis ? 1.0 : 1.0 / bytesPerUnit;
    const auto xy = [&](int k) {
      const THistoryPoint& p = FPoints[static_cast<std::size_t>(k)];
      return QPointF(static_cast<qreal>(p.TimeMs + FWallOffsetMs),
                     std::max(0.0, p.*q.Value * scale));
    };
    for (std::size_t i = 0; i < runs.Lines.size(); ++i) {
      if (i == q.Lines.size()) AddLine(q);
      const TChartRun& run = runs.Lines[i];
      QList<QPointF> line;
      line.reserve(run.Count);
      for (int k = run.First; k < run.First + run.Count; ++k) line.append(xy(k));
      q.Lines[i]->replace(line);
    }
    for (std::size_t i = runs.Lines.size(); i < q.Lines.size(); ++i)
      if (q.Lines[i]->count() > 0) q.Lines[i]->clear();
    QList<QPointF> dots;
    dots.reserve(static_cast<qsizetype>(runs.Dots.size()));
    for (int k : runs.Dots) dots.append(xy(k));
    q.Dots->replace(dots);
    // Named here rather than at construction: the language is chosen after the chart is made.
    const QString caption = Translate(q.Caption);
    for (QXYSeries* series : q.Lines)
      if (series->name() != caption) series->setName(caption);
    if (q.Dots->name() != caption) q.Dots->setName(caption);
  }
}

void TTrafficChart::ScaleAxes(THistoryView view, qint64 nowMs, double maxBytes, double maxErrors,
                              const QString& bytesUnit) {
  const bool hour = view == THistoryView::Hour;
  const qint64 spanMs = (hour ? kHourSpanSeconds : 1) * qint64{1000};
  const qint64 lengthMs = (hour ? kHourSpans : kHistorySeconds) * spanMs;
  const qint64 end = FloorDiv(nowMs, spanMs) * spanMs + FWallOffsetMs;
  FAxisTime->setRange(QDateTime::fromMSecsSinceEpoch(end - lengthMs),
                      QDateTime::fromMSecsSinceEpoch(end));
  FAxisTime->setTickCount(hour ? 7 : 6);
  // Headroom over the highest point; a flat zero still gets a scale.
  const auto headroom = [](double top) { return std::max(1.0, top * 1.1); };
  FAxisBytes->setRange(0, headroom(maxBytes));
  FAxisBytes->applyNiceNumbers();
  // Decimals only where the steps need them.
  FAxisBytes->setLabelFormat(FAxisBytes->max() >= 10 ? QStringLiteral("%.0f")
                                                     : QStringLiteral("%.1f"));
  FAxisBytes->setTitleText(bytesUnit);
  // As many ticks as the bytes axis, at a round step: each falls on one of its grid lines.
  const int steps = std::max(1, FAxisBytes->tickCount() - 1);
  const double step = NiceAxisStep(headroom(maxErrors) / steps);
  FAxisErrors->setTickCount(steps + 1);
  FAxisErrors->setRange(0, step * steps);
  FAxisErrors->setLabelFormat(step >= 1     ? QStringLiteral("%.0f")
                              : step >= 0.1 ? QStringLiteral("%.1f")
                                            : QStringLiteral("%.2f"));
  FAxisErrors->setTitleText(Translate("Errors/s"));
}

QString TTrafficChart::PointText(qreal x) const {
  const auto target = static_cast<qint64>(x) - FWallOffsetMs;
  // The valid point nearest to target; the points run oldest first.
  const THistoryPoint* best = nullptr;
  for (const THistoryPoint& p : FPoints)
    if (!p.Gap &&
        (best == nullptr || std::abs(p.TimeMs - target) < std::abs(best->TimeMs - target)))
      best = &p;
  if (best == nullptr) return {};
  const QString time = QDateTime::fromMSecsSinceEpoch(best->TimeMs + FWallOffsetMs)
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

void TTrafficChart::Hovered(const QPointF& point, bool state) {
  if (!state) {
    QToolTip::hideText();
    return;
  }
  const QString text = PointText(point.x());
  if (!text.isEmpty()) QToolTip::showText(QCursor::pos(), text, this);
}

QString TTrafficChart::SavePng(const QString& fileName) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!grab().save(&buffer, "PNG")) return Translate("the picture could not be written as PNG");
  // Through a new file beside the target: a failed save leaves no half picture over an older one.
  return WriteFileWhole(fileName, png);
}
