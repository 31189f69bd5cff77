// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Traffic page's history chart over the wall clock. It shows either the finished requests
// per second stacked by source (network only, cache only, both) with the errors as a line of
// their own, or the bytes per second from the network and from the cache on a logarithmic axis.
// Axes scale as chart_rules says: a lone spike is clipped and marked rather than flattening the
// rest. Each run of consecutive valid points is drawn on its own, so nothing crosses a gap;
// hovering a point tells its figures.
#include <QChartView>
#include <QString>

#include <cstdint>
#include <vector>

#include "chart_rules.h"
#include "config/config.h"
#include "traffic_stats.h"

class QAbstractAxis;
class QChart;
class QDateTimeAxis;
class QEvent;
class QLineSeries;
class QScatterSeries;
class QXYSeries;

class TTrafficChart : public QChartView {
  Q_OBJECT
 public:
  // Runs each quantity may draw as lines or areas; the runs past them show as dots.
  static constexpr int kMaxLines = 24;

  explicit TTrafficChart(QWidget* parent = nullptr);

  // What the chart shows; drawn anew at the next Draw.
  void SetMode(TChartMode mode);
  TChartMode Mode() const { return FMode; }
  // Shows the points (oldest first, as the statistics give them) of a view, ending at nowMs of
  // the statistics' steady clock.
  void Draw(std::vector<THistoryPoint> points, THistoryView view, qint64 nowMs);
  // What the tool tip says of the valid point nearest to x (the time axis); empty: none.
  QString PointText(qreal x) const;
  // Saves the chart as it shows now; empty when saved, else why not.
  QString SavePng(const QString& fileName);
  // The scale of the last drawing in the requests mode.
  const TLinearScale& RequestScale() const { return FRequestScale; }
  bool DrawnDark() const { return FDark; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // One drawn quantity: its runs (an area between two lines, or a line), made as needed up to
  // kMaxLines and then reused, and one series of dots for the points without a run.
  struct TQuantity {
    const char* Caption;  // a figure's caption on the page
    double THistoryPoint::*Value;
    bool Stacked;  // an area on the stacked ones before it
    std::uint32_t TChartColors::*Color;
    std::vector<QAbstractSeries*> Runs = {};
    std::vector<QLineSeries*> Tops = {};     // the line each run's points are in
    std::vector<QLineSeries*> Bottoms = {};  // of an area: the stack below it
    QScatterSeries* Dots = nullptr;
  };

  void Build();
  void AddRun(TQuantity& q);
  void UpdateSeries(double unit, double floor);
  void ScaleTime(THistoryView view, qint64 nowMs);
  void ApplyColors();
  void Hovered(const QPointF& point, bool state);

  TChartMode FMode = TChartMode::Requests;
  bool FDark = false;
  std::vector<TQuantity> FQuantities;
  QScatterSeries* FClippedMarks = nullptr;
  QChart* FChart = nullptr;
  QDateTimeAxis* FAxisTime = nullptr;
  QAbstractAxis* FAxisValue = nullptr;
  TLinearScale FRequestScale;
  std::vector<THistoryPoint> FPoints;  // as drawn
  // The time axis is the wall clock: a point's x is its TimeMs plus this.
  qint64 FWallOffsetMs = 0;
};
