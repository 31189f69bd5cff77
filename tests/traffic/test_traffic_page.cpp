// SPDX-License-Identifier: GPL-3.0-or-later
// The Traffic page over statistics fed on a fake clock: the figures, the chart with its gaps, the
// busiest hosts, the saved picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QLogValueAxis>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>

#include <map>
#include <memory>
#include <string>

#include "config/config.h"
#include "file_dialog_script.h"
#include "message_box_capture.h"
#include "qt_print.h"
#include "server_events.h"
#include "theme/theme_rules.h"
#include "traffic/chart_runs.h"
#include "traffic/host_table_model.h"
#include "traffic/traffic_chart.h"
#include "traffic/traffic_page.h"
#include "traffic/traffic_stats.h"
#include "wait_until.h"

namespace {

using TModel = THostTableModel;

constexpr qint64 kStartMs = 1'000'000;  // on a whole second, and on a 10 s span of the hour view

// Every label that shows a figure: lbl…Now, lbl…Avg, lblInFlight.
QList<QLabel*> FigureLabels(const TTrafficPage& page) {
  QList<QLabel*> figures;
  for (QLabel* label : page.findChildren<QLabel*>()) {
    const QString name = label->objectName();
    if (name.endsWith(QLatin1String("Now")) || name.endsWith(QLatin1String("Avg")) ||
        name == QLatin1String("lblInFlight"))
      figures << label;
  }
  return figures;
}

class TrafficPage : public ::testing::Test {
 protected:
  void SetUp() override {
    FSavedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    GUIConf.TrafficChart = TChartMode::Requests;
    FPage = std::make_unique<TTrafficPage>(&FStats, [this] { return FNow; });
  }
  void TearDown() override {
    FPage.reset();
    ApplyTheme(TTheme::System);  // a test that changed it may have stopped half way
    QLocale::setDefault(FSavedLocale);
    QToolTip::hideText();
  }

  qint64 At(double seconds) const { return kStartMs + static_cast<qint64>(seconds * 1000); }
  void Finish(std::int32_t id, const std::string& url, std::uint16_t http, std::uint64_t inet,
              std::uint64_t cache) {
    FStats.HandleUrlData(StartEvent(id, url), FNow);
    FStats.HandleUrlData(FinishEvent(id, http, inet, cache), FNow);
  }
  // One character per second from kStartMs: 'v' valid, with one request of 1000 * (s + 1)
  // network bytes and, on every other second, an error; 'g' a gap (the link down all along).
  void PlayHistory(const std::string& pattern) {
    for (std::size_t s = 0; s < pattern.size(); ++s) {
      FNow = At(static_cast<double>(s));
      FStats.SetLinkUp(pattern[s] == 'v', FNow);
      if (pattern[s] != 'v') continue;
      FNow += 100;
      const auto id = static_cast<std::int32_t>(s + 1);
      Finish(id, "http://tiles.test/", s % 2 == 0 ? 200 : 500, 1000 * (s + 1), 0);
    }
    FNow = At(static_cast<double>(pattern.size())) + 1;
  }

  QString Host(int proxyRow) const {
    return FPage->SortedHosts()->index(proxyRow, TModel::colHost).data().toString();
  }
  QStringList HostsInViewOrder() const {
    QStringList hosts;
    for (int r = 0; r < FPage->SortedHosts()->rowCount(); ++r) hosts << Host(r);
    return hosts;
  }

  QLocale FSavedLocale;
  qint64 FNow = kStartMs;
  TTrafficStats FStats;
  std::unique_ptr<TTrafficPage> FPage;
};

// The series of one quantity of the chart, by the name in its legend. The lines of a stacked
// area are its top edges.
struct TQuantitySeries {
  QList<QLineSeries*> Lines;
  QScatterSeries* Dots = nullptr;
};

std::map<QString, TQuantitySeries> ChartSeries(const TTrafficPage& page) {
  std::map<QString, TQuantitySeries> byName;
  for (QAbstractSeries* series : page.chtTraffic->chart()->series()) {
    if (auto* line = qobject_cast<QLineSeries*>(series))
      byName[series->name()].Lines << line;
    else if (auto* area = qobject_cast<QAreaSeries*>(series))
      byName[series->name()].Lines << area->upperSeries();
    else if (auto* dots = qobject_cast<QScatterSeries*>(series))
      byName[series->name()].Dots = dots;
  }
  return byName;
}

const QStringList kRequestQuantities = {"From network only/s", "From cache only/s", "From both/s",
                                        "Errors/s"};

TEST_F(TrafficPage, FiguresShowTheLastSecondAndTheAverageInTheirDescriptionsToo) {
  FStats.SetLinkUp(true, FNow);
  FNow = At(0.1);
  FStats.HandleServerStat(StatEvent(0, 0, 0, 0, 0, 0), FNow);
  Finish(1, "http://a.test/1", 200, 3072, 0);     // network only
  Finish(2, "http://a.test/2", 200, 0, 1024);     // cache only
  Finish(3, "http://b.test/3", 200, 1024, 1024);  // both
  Finish(4, "http://b.test/4", 404, 0, 0);        // an error, no bytes
  FStats.HandleUrlData(StartEvent(5, "http://b.test/5"), FNow);
  FNow = At(0.6);  // D 2048, U 512, W 5120 in half a second
  FStats.HandleServerStat(StatEvent(1024, 1024, 512, 0, 0, 5120), FNow);
  FNow = At(1.2);
  Finish(6, "http://a.test/6", 200, 1024, 0);
  Finish(7, "http://a.test/7", 200, 1024, 0);
  FNow = At(2) + 1;
  FPage->Refresh();

  const std::vector<std::pair<QLabel*, QString>> expected = {
      {FPage->lblRequestsNow, "2.0"},
      {FPage->lblRequestsAvg, "3.0"},
      {FPage->lblNetOnlyNow, "2.0"},
      {FPage->lblNetOnlyAvg, "1.5"},
      {FPage->lblCacheOnlyNow, "0"},
      {FPage->lblCacheOnlyAvg, "0.50"},
      {FPage->lblBothNow, "0"},
      {FPage->lblBothAvg, "0.50"},
      {FPage->lblErrorsNow, "0"},
      {FPage->lblErrorsAvg, "0.50"},
      {FPage->lblNetBytesNow, "2.0 KB/s"},
      {FPage->lblNetBytesAvg, "3.0 KB/s"},
      {FPage->lblCacheBytesNow, "0 B/s"},
      {FPage->lblCacheBytesAvg, "1.0 KB/s"},
      {FPage->lblHitRequestsNow, "0.0%"},
      {FPage->lblHitRequestsAvg, "33.3%"},
      {FPage->lblHitBytesNow, "0.0%"},
      {FPage->lblHitBytesAvg, "25.0%"},
      // The STAT interval ended more than a second ago, so its rates are both figures.
      {FPage->lblDownloadedNow, "4.0 KB/s"},
      {FPage->lblDownloadedAvg, "4.0 KB/s"},
      {FPage->lblUploadedNow, "1.0 KB/s"},
      {FPage->lblUploadedAvg, "1.0 KB/s"},
      {FPage->lblReadNow, "0 B/s"},
      {FPage->lblReadAvg, "0 B/s"},
      {FPage->lblWrittenNow, "10.0 KB/s"},
      {FPage->lblWrittenAvg, "10.0 KB/s"},
      {FPage->lblInFlight, "1"},
  };
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(FigureLabels(*FPage).size()));
  for (const auto& [label, text] : expected) {
    EXPECT_EQ(label->text(), text) << label->objectName().toStdString();
    EXPECT_EQ(label->accessibleDescription(), text) << label->objectName().toStdString();
  }
  EXPECT_EQ(FPage->lblRequestsNow->accessibleName(), "Requests/s");
  EXPECT_EQ(FPage->lblRequestsAvg->accessibleName(), "Requests/s, 60 s average");

  // Digits as the user's locale writes them.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  FPage->Refresh();
  EXPECT_EQ(FPage->lblNetBytesAvg->text(), "3,0 KB/s");
  EXPECT_EQ(FPage->lblNetBytesAvg->accessibleDescription(), "3,0 KB/s");
  EXPECT_EQ(FPage->lblHitRequestsAvg->text(), "33,3%");
}

TEST_F(TrafficPage, UnknownFiguresShowADash) {
  const QString dash = QStringLiteral("\u2014");
  // The link never came up: nothing is known.
  FNow = At(5);
  FPage->Refresh();
  for (QLabel* label : FigureLabels(*FPage)) {
    EXPECT_EQ(label->text(), dash) << label->objectName().toStdString();
    EXPECT_EQ(label->accessibleDescription(), dash) << label->objectName().toStdString();
  }

  // A quiet second is known to be zero, but its ratios and the server's rates are not.
  FStats.SetLinkUp(true, FNow);
  FNow = At(6) + 1;
  FPage->Refresh();
  EXPECT_EQ(FPage->lblRequestsNow->text(), "0");
  EXPECT_EQ(FPage->lblNetBytesNow->text(), "0 B/s");
  EXPECT_EQ(FPage->lblInFlight->text(), "0");
  for (QLabel* label : {FPage->lblHitRequestsNow, FPage->lblHitBytesAvg, FPage->lblDownloadedNow,
                        FPage->lblWrittenAvg}) {
    EXPECT_EQ(label->text(), dash) << label->objectName().toStdString();
    EXPECT_EQ(label->accessibleDescription(), dash) << label->objectName().toStdString();
  }
}

struct TGapCase {
  const char* Name;
  std::string Pattern;
  int Lines;  // lines each quantity draws
  int Dots;   // points each quantity draws without a line
};

void PrintTo(const TGapCase& c, std::ostream* os) { *os << c.Name; }

class TrafficChartGaps : public TrafficPage, public ::testing::WithParamInterface<TGapCase> {};

// Every valid second is drawn once, a line only ever joins neighbouring seconds, nothing is
// below zero, and however the link flaps the series stay few.
TEST_P(TrafficChartGaps, LinesNeverCrossAGap) {
  const TGapCase& c = GetParam();
  PlayHistory(c.Pattern);
  FPage->show();  // refreshes
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FPage.get()));

  std::vector<qint64> validOffsets;  // ms from the first valid second
  for (std::size_t s = 0; s < c.Pattern.size(); ++s)
    if (c.Pattern[s] == 'v') validOffsets.push_back(static_cast<qint64>(s) * 1000);

  const auto series = ChartSeries(*FPage);
  ASSERT_EQ(series.size(), 5u);  // with the marks of clipped peaks
  for (const QString& name : kRequestQuantities) {
    ASSERT_EQ(series.count(name), 1u) << name.toStdString();
    const TQuantitySeries& q = series.at(name);
    ASSERT_NE(q.Dots, nullptr);
    EXPECT_LE(q.Lines.size(), TTrafficChart::kMaxLines);
    const QList<QPointF> dots = q.Dots->points();
    std::vector<QPointF> all(dots.begin(), dots.end());
    int lines = 0;
    for (QLineSeries* line : q.Lines) {
      const QList<QPointF> points = line->points();
      if (points.isEmpty()) continue;
      ++lines;
      EXPECT_GE(points.size(), 2);
      for (qsizetype i = 1; i < points.size(); ++i)
        EXPECT_EQ(points[i].x() - points[i - 1].x(), 1000.0) << name.toStdString();
      all.insert(all.end(), points.begin(), points.end());
    }
    EXPECT_EQ(lines, c.Lines) << name.toStdString();
    EXPECT_EQ(q.Dots->count(), c.Dots) << name.toStdString();

    std::sort(all.begin(), all.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    ASSERT_EQ(all.size(), validOffsets.size()) << name.toStdString();
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(static_cast<qint64>(all[i].x() - all.front().x()), validOffsets[i]);
      EXPECT_GE(all[i].y(), 0.0);
      if (name == QLatin1String("Errors/s")) {  // per second, unscaled
        EXPECT_EQ(all[i].y(), validOffsets[i] / 1000 % 2 == 0 ? 0.0 : 1.0);
      } else {  // one network request a second, stacked under the others
        EXPECT_EQ(all[i].y(), 1.0) << name.toStdString();
      }
    }
  }
  EXPECT_LE(FPage->chtTraffic->chart()->series().size(), 4 * (TTrafficChart::kMaxLines + 1) + 1);
  // One legend entry per quantity, however many series draw it.
  QStringList legend;
  for (QLegendMarker* marker : FPage->chtTraffic->chart()->legend()->markers())
    if (marker->isVisible()) legend << marker->label();
  EXPECT_EQ(legend, kRequestQuantities);
}

std::string Repeat(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, TrafficChartGaps,
    ::testing::Values(TGapCase{"RunsAndSinglePoints", "vvvvvggvvvgvgvgv", 2, 3},
                      TGapCase{"ShortRunsPastTheCap", Repeat("vvg", 300), TTrafficChart::kMaxLines,
                               2 * (300 - TTrafficChart::kMaxLines)},
                      TGapCase{"EveryOtherSecond", Repeat("vg", 450), 0, 450}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ChartAxes, NiceStepsOfOneTwoTwoAndAHalfAndFive) {
  const std::pair<double, double> cases[] = {
      {0.2, 0.2},   {0.21, 0.25}, {0.3, 0.5}, {0.275, 0.5},   {1, 1},
      {1.1, 2},     {2.2, 2.5},   {3, 5},     {7, 10},        {12, 20},
      {4400, 5000}, {0, 1},       {-3, 1},    {0.1 * 3, 0.5}, {0.3 / 0.1, 5},
  };
  for (const auto& [value, step] : cases) EXPECT_DOUBLE_EQ(NiceAxisStep(value), step) << value;
}

// Requests are stacked by source under one axis that scales to them: the stack's top is the
// total, the errors line sits on the same axis, and a lone burst is clipped at the top and
// marked there instead of flattening the rest.
TEST_F(TrafficPage, RequestsStackAndALoneBurstIsClipped) {
  const auto axis = [this] {
    const QList<QAbstractAxis*> axes = FPage->chtTraffic->chart()->axes(Qt::Vertical);
    return axes.size() == 1 ? qobject_cast<QValueAxis*>(axes.front()) : nullptr;
  };
  const auto marks = [this] {
    for (QAbstractSeries* series : FPage->chtTraffic->chart()->series())
      if (series->name() == QLatin1String("Clipped peak"))
        return static_cast<QScatterSeries*>(series)->points();
    return QList<QPointF>();
  };
  FPage->show();  // refreshes; the legend shows its markers only on a shown chart
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FPage.get()));
  ASSERT_NE(axis(), nullptr);
  EXPECT_EQ(axis()->min(), 0);
  EXPECT_EQ(axis()->max(), 1);  // nothing yet: a scale all the same
  EXPECT_TRUE(marks().isEmpty());

  // 30 seconds of 1 network, 2 cache and 1 mixed request, one of them failing.
  FStats.SetLinkUp(true, FNow);
  std::int32_t id = 0;
  for (int s = 0; s < 30; ++s) {
    FNow = At(s) + 100;
    Finish(++id, "http://n.test/", 200, 10, 0);
    Finish(++id, "http://c.test/", 200, 0, 10);
    Finish(++id, "http://c.test/", 404, 0, 10);
    Finish(++id, "http://b.test/", 200, 10, 10);
    if (s == 20)  // a burst of 400 requests in one second
      for (int k = 0; k < 400; ++k) Finish(++id, "http://n.test/", 200, 10, 0);
  }
  FNow = At(30) + 1;
  FPage->Refresh();
  const auto series = ChartSeries(*FPage);
  const QList<QPointF> both = series.at("From both/s").Lines.front()->points();
  ASSERT_EQ(both.size(), 30);
  EXPECT_EQ(both[3].y(), 4.0);     // 1 + 2 + 1
  EXPECT_EQ(both[20].y(), 404.0);  // drawn as it is, cut at the plot's edge
  EXPECT_EQ(series.at("From cache only/s").Lines.front()->points()[3].y(), 3.0);  // 1 + 2
  EXPECT_EQ(series.at("Errors/s").Lines.front()->points()[3].y(), 1.0);
  EXPECT_GE(axis()->max(), 4.0);
  EXPECT_LE(axis()->max(), 6.0);
  EXPECT_TRUE(FPage->chtTraffic->RequestScale().Clipped);
  ASSERT_EQ(marks().size(), 1);
  EXPECT_EQ(marks().front().x(), both[20].x());
  EXPECT_EQ(marks().front().y(), axis()->max());
  // The legend names the marks only while there are some.
  QStringList legend;
  for (QLegendMarker* marker : FPage->chtTraffic->chart()->legend()->markers())
    if (marker->isVisible()) legend << marker->label();
  EXPECT_EQ(legend, kRequestQuantities + QStringList{"Clipped peak"});
}

// An upstream that times out fails every request without a byte: the stack is empty, and the
// axis still scales to the errors.
TEST_F(TrafficPage, ErrorsWithoutBytesScaleTheRequestsAxis) {
  FStats.SetLinkUp(true, FNow);
  std::int32_t id = 0;
  for (int s = 0; s < 30; ++s) {
    FNow = At(s) + 100;
    for (int k = 0; k < 50; ++k) Finish(++id, "http://n.test/", 0, 0, 0);
  }
  FNow = At(30) + 1;
  FPage->Refresh();
  const QList<QAbstractAxis*> axes = FPage->chtTraffic->chart()->axes(Qt::Vertical);
  ASSERT_EQ(axes.size(), 1);
  const auto* axis = qobject_cast<QValueAxis*>(axes.front());
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(ChartSeries(*FPage).at("Errors/s").Lines.front()->points()[3].y(), 50.0);
  EXPECT_GE(axis->max(), 50.0);
  EXPECT_FALSE(FPage->chtTraffic->RequestScale().Clipped);
}

// The other choice: bytes/s on a decade axis from the usual trickle to the biggest download.
// It is kept in the settings, and a page made later starts with it.
TEST_F(TrafficPage, BytesOnALogAxisAreAChoiceKeptInTheSettings) {
  EXPECT_EQ(FPage->cbbChartShows->objectName(), "cbbChartShows");
  EXPECT_FALSE(FPage->cbbChartShows->accessibleName().isEmpty());
  ASSERT_EQ(FPage->cbbChartShows->count(), 2);
  FStats.SetLinkUp(true, FNow);
  std::int32_t id = 0;
  for (int s = 0; s < 10; ++s) {
    FNow = At(s) + 100;
    Finish(++id, "http://n.test/", 200, s == 4 ? 3'000'000'000 : 500, 0);
    Finish(++id, "http://c.test/", 200, 0, 300);
  }
  FNow = At(10) + 1;
  FPage->cbbChartShows->setCurrentIndex(1);
  EXPECT_EQ(GUIConf.TrafficChart, TChartMode::Bytes);
  EXPECT_EQ(FPage->chtTraffic->Mode(), TChartMode::Bytes);
  const QList<QAbstractAxis*> axes = FPage->chtTraffic->chart()->axes(Qt::Vertical);
  ASSERT_EQ(axes.size(), 1);
  auto* log = qobject_cast<QLogValueAxis*>(axes.front());
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->titleText(), "GB/s");
  // 100 B/s to 10 GB/s (in GB/s): the trickle is two decades up, not flat on the floor.
  EXPECT_NEAR(log->min() * 1024.0 * 1024 * 1024, 100, 1e-6);
  EXPECT_NEAR(log->max() * 1024.0 * 1024 * 1024, 1e10, 1e-3);
  const auto series = ChartSeries(*FPage);
  EXPECT_EQ(series.size(), 2u);
  const QList<QPointF> cache = series.at("Cache bytes/s").Lines.front()->points();
  ASSERT_EQ(cache.size(), 10);
  EXPECT_NEAR(cache[0].y() * 1024.0 * 1024 * 1024, 300, 1e-6);
  // A log axis has no zero: nothing is drawn under its bottom.
  for (const QPointF& p : cache) EXPECT_GE(p.y(), log->min());

  FPage.reset();
  FPage = std::make_unique<TTrafficPage>(&FStats, [this] { return FNow; });
  EXPECT_EQ(FPage->cbbChartShows->currentIndex(), 1);
  EXPECT_EQ(FPage->chtTraffic->Mode(), TChartMode::Bytes);
  FPage->cbbChartShows->setCurrentIndex(0);
  EXPECT_EQ(GUIConf.TrafficChart, TChartMode::Requests);
  EXPECT_EQ(ChartSeries(*FPage).count("From both/s"), 1u);
}

// A dark palette given to the application recolours the chart at once: its background and
// labels turn dark and light, and a light palette turns them back.
TEST_F(TrafficPage, ThePaletteRecoloursTheChart) {
  PlayHistory("vvvv");
  FPage->Refresh();
  ApplyTheme(TTheme::Dark);
  QCoreApplication::processEvents();
  EXPECT_TRUE(FPage->chtTraffic->DrawnDark());
  EXPECT_TRUE(IsDarkColor(FPage->chtTraffic->chart()->backgroundBrush().color()));
  const auto* net = qobject_cast<QAreaSeries*>(FPage->chtTraffic->chart()->series().front());
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->color().rgb(), QColor::fromRgba(ChartColors(true).Net).rgb());
  ApplyTheme(TTheme::Light);
  QCoreApplication::processEvents();
  EXPECT_FALSE(FPage->chtTraffic->DrawnDark());
  EXPECT_EQ(FPage->chtTraffic->chart()->backgroundBrush().color(),
            QColor::fromRgba(ChartColors(false).Background));
  EXPECT_EQ(net->color().rgb(), QColor::fromRgba(ChartColors(false).Net).rgb());
}

TEST_F(TrafficPage, HourViewShowsTenSecondSpans) {
  PlayHistory(Repeat("v", 60));
  FPage->Refresh();
  const auto spacingAndCount = [&](const QString& name) {
    const QList<QPointF> points = ChartSeries(*FPage).at(name).Lines.front()->points();
    return std::make_pair(points.size() < 2 ? 0.0 : points[1].x() - points[0].x(), points.size());
  };
  EXPECT_EQ(spacingAndCount("Errors/s"), std::make_pair(1000.0, qsizetype{60}));

  FPage->chbHourView->setChecked(true);
  EXPECT_EQ(FPage->ChartView(), THistoryView::Hour);
  EXPECT_EQ(spacingAndCount("Errors/s"), std::make_pair(10000.0, qsizetype{6}));
  // Averages over each span's seconds: half of them had an error.
  for (const QPointF& p : ChartSeries(*FPage).at("Errors/s").Lines.front()->points())
    EXPECT_EQ(p.y(), 0.5);

  FPage->chbHourView->setChecked(false);
  EXPECT_EQ(spacingAndCount("Errors/s"), std::make_pair(1000.0, qsizetype{60}));
}

TEST_F(TrafficPage, HoveringAPointTellsItsTimeAndValues) {
  PlayHistory("vvvgv");
  FPage->Refresh();
  QLineSeries* errors = ChartSeries(*FPage).at("Errors/s").Lines.front();
  ASSERT_EQ(errors->count(), 3);
  FPage->resize(900, 600);
  FPage->show();
  emit errors->hovered(QPointF(errors->at(1).x() + 300, errors->at(1).y()), true);
  const QString tip = QToolTip::text();
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\n").match(tip).hasMatch())
      << tip.toStdString();
  EXPECT_TRUE(tip.contains("From network only/s: 1.0\nFrom cache only/s: 0\n"))
      << tip.toStdString();
  EXPECT_TRUE(tip.contains("Network bytes/s: 2.0 KB/s\n")) << tip.toStdString();
  EXPECT_TRUE(tip.contains("Cache bytes/s: 0 B/s\n")) << tip.toStdString();
  EXPECT_TRUE(tip.endsWith("Errors/s: 1.0")) << tip.toStdString();
  emit errors->hovered(errors->at(1), false);
  EXPECT_TRUE(WaitUntil([] { return QToolTip::text().isEmpty(); }));
}

TEST_F(TrafficPage, HostsSortNumericallyKeepTheSelectionAndReset) {
  FStats.SetLinkUp(true, FNow);
  std::int32_t id = 1;
  const auto requests = [&](const std::string& host, int count, std::uint64_t bytes) {
    for (int i = 0; i < count; ++i) Finish(id++, "http://" + host + "/t", 200, bytes, 0);
  };
  requests("nine.test", 9, 50000);
  requests("ten.test", 10, 200);
  requests("hundred.test", 100, 30);
  // A finish whose start was never seen, without a URL: counted under "(other)".
  FStats.HandleUrlData(FinishEvent(id++, 200, 7, 0), FNow);
  FPage->Refresh();

  FPage->tblHosts->sortByColumn(TModel::colRequests, Qt::AscendingOrder);
  EXPECT_EQ(HostsInViewOrder(), QStringList({"(other)", "nine.test", "ten.test", "hundred.test"}));
  FPage->tblHosts->sortByColumn(TModel::colNetBytes, Qt::DescendingOrder);
  EXPECT_EQ(HostsInViewOrder(), QStringList({"nine.test", "hundred.test", "ten.test", "(other)"}));

  // The selected host stays selected when the next refresh moves it.
  FPage->tblHosts->sortByColumn(TModel::colRequests, Qt::DescendingOrder);
  FPage->tblHosts->selectRow(2);  // nine.test
  ASSERT_EQ(Host(2), "nine.test");
  requests("nine.test", 200, 1);
  FPage->Refresh();
  EXPECT_EQ(HostsInViewOrder(), QStringList({"nine.test", "hundred.test", "ten.test", "(other)"}));
  const QModelIndexList selected = FPage->tblHosts->selectionModel()->selectedRows(TModel::colHost);
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.front().data().toString(), "nine.test");
  EXPECT_EQ(FPage->SortedHosts()->sortColumn(), TModel::colRequests);

  QTest::mouseClick(FPage->btnResetHosts, Qt::LeftButton);
  EXPECT_EQ(FPage->SortedHosts()->rowCount(), 0);
  FPage->Refresh();
  EXPECT_EQ(FPage->SortedHosts()->rowCount(), 0);
  EXPECT_TRUE(FStats.HostRows().empty());
}

TEST_F(TrafficPage, SavesTheChartAsPngOrSaysWhyNot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TMessageBoxCapture boxes;
  PlayHistory("vvvv");
  FPage->resize(900, 600);
  FPage->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FPage.get()));

  TFileDialogScript dialogs;
  const QString answer = dir.filePath("chart.png");
  dialogs.AnswerSave(answer);
  QTest::mouseClick(FPage->btnSaveChart, Qt::LeftButton);
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_TRUE(dialogs.Asked[0].Suggested.endsWith(".png"))
      << dialogs.Asked[0].Suggested.toStdString();
  QImageReader reader(answer);
  EXPECT_EQ(reader.format(), "png");
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(image.size(), FPage->chtTraffic->size() * FPage->chtTraffic->devicePixelRatio());
  EXPECT_TRUE(boxes.Take().empty());

  const QString missing = dir.filePath("missing/chart.png");
  dialogs.AnswerSave(missing);
  QTest::mouseClick(FPage->btnSaveChart, Qt::LeftButton);
  const std::vector<TShownMessage> shown = boxes.Take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].Text.contains(missing)) << shown[0].Text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(missing));

  QTest::mouseClick(FPage->btnSaveChart, Qt::LeftButton);  // nothing queued: cancelled
  EXPECT_EQ(dialogs.Asked.size(), 3u);
  EXPECT_TRUE(boxes.Take().empty());
}

TEST_F(TrafficPage, RefreshesOnlyWhileVisible) {
  auto* timer = FPage->findChild<QTimer*>("tmrRefresh");
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  FStats.SetLinkUp(true, FNow);
  Finish(1, "http://a.test/", 200, 10, 0);
  FNow = At(1) + 1;

  FPage->show();  // refreshes at once
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(FPage->lblRequestsNow->text(), "1.0");
  EXPECT_EQ(FPage->HostModel()->rowCount(), 1);

  FNow = At(2) + 1;  // then by the timer
  EXPECT_TRUE(WaitUntil([&] { return FPage->lblRequestsNow->text() == "0"; }));

  FPage->hide();
  EXPECT_FALSE(timer->isActive());
}

TEST_F(TrafficPage, ControlsAreNamedAndTabInLayoutOrder) {
  for (QWidget* w : FPage->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QLabel*>(w) != nullptr ||
                         qobject_cast<QAbstractButton*>(w) != nullptr || w == FPage->tblHosts ||
                         w == FPage->chtTraffic;
    if (!control || w->parentWidget() == FPage->tblHosts) continue;
    EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
    // A caption label is its own name; every other control needs one.
    if (qobject_cast<QLabel*>(w) == nullptr || FigureLabels(*FPage).contains(w)) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
  }
  EXPECT_EQ(FPage->objectName(), "tsTraffic");
  EXPECT_EQ(FPage->accessibleName(), "Traffic");

  FPage->show();
  QApplication::setActiveWindow(FPage.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(FPage.get()));
  FPage->chbHourView->setFocus(Qt::TabFocusReason);
  for (QWidget* next : std::initializer_list<QWidget*>{FPage->btnSaveChart, FPage->tblHosts,
                                                       FPage->btnResetHosts}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
}

}  // namespace
