// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Traffic page's history chart: bytes per second from the network and from the cache, and
// errors per second on an axis of their own, over the wall clock. Each run of consecutive valid
// points is a line of its own, so no line crosses a gap; hovering a point tells its figures.
#include <QChartView>
#include <QString>

#include <array>
#include <vector>

#include "traffic_stats.h"

class QChart;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

class TTrafficChart : public QChartView {
  Q_OBJECT
 public:
  // Lines each quantity may draw; the runs past them show as dots.
  static constexpr int kMaxLines = 24;

  explicit TTrafficChart(QWidget* parent = nullptr);

  // Shows the points (oldest first, as the statistics give them) of a view, ending at nowMs of
  // the statistics' steady clock.
  void Draw(std::vector<THistoryPoint> points, THistoryView view, qint64 nowMs);
  // What the tool tip says of the valid point nearest to x (the time axis); empty: none.
  QString PointText(qreal x) const;
  // Saves the chart as it shows now; empty when saved, else why not.
  QString SavePng(const QString& fileName);

 private:
  // One drawn quantity: its lines, made as needed up to kMaxLines and then reused, and one
  // series of dots for the points without a line.
  struct TQuantity {
    const char* Caption;  // a figure's caption on the page
    double THistoryPoint::*Value;
    bool OnErrorAxis;
    QColor Color;
    std::vector<QLineSeries*> Lines = {};
    QScatterSeries* Dots = nullptr;
  };

  void AddLine(TQuantity& q);
  void UpdateSeries(double bytesPerUnit);
  void ScaleAxes(THistoryView view, qint64 nowMs, double maxBytes, double maxErrors,
                 const QString& bytesUnit);
  void Hovered(const QPointF& point, bool state);

  std::array<TQuantity, 3> FQuantities;
  QChart* FChart = nullptr;
  QDateTimeAxis* FAxisTime = nullptr;
  QValueAxis* FAxisBytes = nullptr;
  QValueAxis* FAxisErrors = nullptr;
  std::vector<THistoryPoint> FPoints;  // as drawn
  // The time axis is the wall clock: a point's x is its TimeMs plus this.
  qint64 FWallOffsetMs = 0;
};
