// SPDX-License-Identifier: GPL-3.0-or-later
// The columns the user arranges and the sorted list, without widgets: the [columns] section
// through a real settings file, the sort cycle, and the sorted model while rows come, go at the
// bound and are filtered, with the selection held by the view's persistent indexes.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "config/config.h"
#include "monitor/request_export.h"
#include "monitor/url_columns.h"
#include "monitor/url_list_model.h"
#include "monitor/url_row_rules.h"
#include "monitor/url_sort.h"
#include "qt_print.h"
#include "url_events.h"

namespace {

using TModel = TUrlListModel;

// ------------------------------------------------------------------ [columns]

TColumnLayout RoundTrip(const TColumnTexts& texts) {
  // The directory and its file are deleted when the function returns, so saving and loading both
  // have to happen in here.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Vantoview.ini"));
  TGUIConf conf;
  conf.ColumnsOrder = texts.Order;
  conf.ColumnsHidden = texts.Hidden;
  conf.ColumnsSort = texts.Sort;
  conf.ColumnsSortOrder = texts.SortOrder;
  conf.ColumnsWidths = texts.Widths;
  // EXPECT is needed because the function returns a value; gtest's ASSERT macros compile only in
  // functions that return void.
  EXPECT_TRUE(SaveGUIConfTo(conf, path));
  const TGUIConf read = LoadGUIConfFrom(path);
  // The texts are given by position, in the order of the assignments above: order, hidden, sort,
  // sort order, widths. Swapping two of them would still compile.
  return ReadColumnLayout({read.ColumnsOrder, read.ColumnsHidden, read.ColumnsSort,
                           read.ColumnsSortOrder, read.ColumnsWidths});
}

TEST(ColumnLayout, AnArrangedLayoutComesBackFromTheFileAsItWas) {
  TColumnLayout layout = DefaultColumnLayout();
  layout.Order = {TModel::colDuration, TModel::colUrl,   TModel::colNumber,  TModel::colZoom,
                  TModel::colTime,     TModel::colTotal, TModel::colInet,    TModel::colCache,
                  TModel::colState,    TModel::colHost,  TModel::colResponse};
  // The default layout hides columns 8 to 10, Duration among them, and a sort by a hidden column
  // is read back as no sort. Without this reset the sort by Duration set below would be lost.
  layout.Hidden = {};
  layout.Hidden[TModel::colInet] = true;
  layout.Hidden[TModel::colHost] = true;
  layout.SortColumn = TModel::colDuration;
  layout.Descending = true;
  // Widths are set on Duration and Zoom because the reader ignores widths for the first eight
  // columns.
  layout.Widths[TModel::colDuration] = 77;
  layout.Widths[TModel::colZoom] = 33;
  EXPECT_EQ(RoundTrip(WriteColumnLayout(layout)), layout);
  EXPECT_EQ(RoundTrip(WriteColumnLayout(DefaultColumnLayout())), DefaultColumnLayout());
}

TEST(ColumnLayout, HostileTextsGiveAUsableLayout) {
  const TColumnLayout plain = DefaultColumnLayout();
  const auto order = [](std::initializer_list<int> columns) { return std::vector<int>(columns); };
  struct TCase {
    const char* What;
    TColumnTexts Texts;
    std::vector<int> Order;
    std::vector<int> Hidden;
    int Sort;
    bool Descending;
  };
  // Host stands behind 100000 repeats of Zoom. The expected order leaves it in its default place
  // at the end; had the reader gone through the whole text, Host would come second.
  const QString many = QStringLiteral("Zoom,").repeated(100000) + QStringLiteral("Host");
  // In the second case zoom, URL and Number give 10, 2, 0; repeats, blanks and unknown names are
  // dropped, and the missing columns follow in default order. Hidden makes a difference between
  // not given and empty: left as {} it yields the default 8, 9, 10, while an empty QString hides
  // nothing. When the text hides all columns, URL (2) stays shown.
  const std::vector<TCase> cases = {
      {"nothing stored", {}, plain.Order, {8, 9, 10}, -1, false},
      {"unknown, repeated and odd-cased names; missing ones appended",
       {QStringLiteral(" zoom , bogus,URL,url,,Zoom,\u0000,Number"), {}, {}, {}, {}},
       order({10, 2, 0, 1, 3, 4, 5, 6, 7, 8, 9}),
       {8, 9, 10},
       -1,
       false},
      {"every column hidden shows the URL",
       {{},
        QStringLiteral("Number,Time,URL,Total,Inet,Cache,State,Response,Duration,Host,Zoom"),
        {},
        {},
        {}},
       plain.Order,
       {0, 1, 3, 4, 5, 6, 7, 8, 9, 10},
       -1,
       false},
      {"an empty Hidden shows all", {{}, QString(), {}, {}, {}}, plain.Order, {}, -1, false},
      {"a sort by a hidden column is none",
       {{}, {}, QStringLiteral("Host"), QStringLiteral("descending"), {}},
       plain.Order,
       {8, 9, 10},
       -1,
       false},
      {"an unknown sort and order word",
       {{}, {}, QStringLiteral("Bytes;DROP"), QStringLiteral("sideways"), {}},
       plain.Order,
       {8, 9, 10},
       -1,
       false},
      {"a sort with an odd order word is ascending",
       {{}, {}, QStringLiteral("total"), QStringLiteral("up"), {}},
       plain.Order,
       {8, 9, 10},
       TModel::colTotal,
       false},
      {"a huge list is read only as far as it makes sense",
       {many, {}, {}, {}, {}},
       order({10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
       {8, 9, 10},
       -1,
       false},
  };
  for (const TCase& c : cases) {
    const TColumnLayout layout = ReadColumnLayout(c.Texts);
    EXPECT_EQ(layout.Order, c.Order) << c.What;
    // Hidden flags are turned into a list of column numbers, so a failure prints which columns
    // differ.
    std::vector<int> hidden;
    for (int i = 0; i < kUrlColumnCount; ++i)
      if (layout.Hidden[i]) hidden.push_back(i);
    EXPECT_EQ(hidden, c.Hidden) << c.What;
    EXPECT_EQ(layout.SortColumn, c.Sort) << c.What;
    EXPECT_EQ(layout.Descending, c.Descending) << c.What;
  }
}

// Duration:90 and the final Zoom:12 are the entries that count. The others are negative, zero, too
// large, not a number, without a width, or, like URL, for one of the first eight columns. A
// refused entry does not block a later good one for the same column, as Zoom shows.
TEST(ColumnLayout, WidthsOutsideTheirRangeOrOfTheFirstEightAreIgnored) {
  const TColumnLayout layout = ReadColumnLayout(
      {{},
       {},
       {},
       {},
       QStringLiteral("Duration:90,Host:-5,Zoom:99999999999,URL:500,Host,Zoom:abc,Host:0,"
                      "Zoom:12")});
  // Zero stands for a column without a stored width, so the ignored entries must leave it.
  std::array<int, kUrlColumnCount> widths{};
  widths[TModel::colDuration] = 90;
  widths[TModel::colZoom] = 12;
  EXPECT_EQ(layout.Widths, widths);
}

TEST(ColumnLayout, TheLastShownColumnStaysAndHidingTheSortedOneUnsorts) {
  TColumnLayout layout = DefaultColumnLayout();
  layout.SortColumn = TModel::colTime;
  layout = WithColumnShown(layout, TModel::colTime, false);
  EXPECT_EQ(layout.SortColumn, -1);
  // Columns are hidden from left to right and 8 to 10 start hidden, so Response (7) is the last
  // one shown when its turn comes, and the request to hide it is refused.
  for (int c = 0; c < kUrlColumnCount; ++c) layout = WithColumnShown(layout, c, false);
  EXPECT_EQ(ShownColumns(layout), std::vector<int>{TModel::colResponse});
}

TEST(ColumnLayout, ThreeClicksSortAscendingDescendingThenByArrival) {
  TColumnLayout layout = DefaultColumnLayout();
  // Each pair is the state after one click on Host, where -1 means order of arrival. The fourth
  // click shows that the cycle starts over.
  const std::vector<std::pair<int, bool>> expected = {
      {TModel::colHost, false}, {TModel::colHost, true}, {-1, false}, {TModel::colHost, false}};
  for (const auto& [column, descending] : expected) {
    layout = WithSortClick(layout, TModel::colHost);
    EXPECT_EQ(layout.SortColumn, column);
    EXPECT_EQ(layout.Descending, descending);
  }
  layout = WithSortClick(layout, TModel::colZoom);  // another column starts ascending
  EXPECT_EQ(layout.SortColumn, TModel::colZoom);
  EXPECT_FALSE(layout.Descending);
}

// ------------------------------------------------------------------ cell texts

TEST(DurationText, MillisecondsUnderASecondThenSecondsWithOneDecimal) {
  // A negative span shows as 0 ms. Seconds are rounded to the nearest tenth, so 1049 gives 1.0 and
  // 1050 gives 1.1, and 9999 becomes 10.0 s. Long spans stay in seconds and do not turn into
  // minutes.
  const std::vector<std::pair<std::int64_t, QString>> cases = {
      {-40, "0 ms"},   {0, "0 ms"},     {1, "1 ms"},      {999, "999 ms"},   {1000, "1.0 s"},
      {1049, "1.0 s"}, {1050, "1.1 s"}, {9999, "10.0 s"}, {61234, "61.2 s"}, {3600000, "3600.0 s"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(DurationText(ms), text) << ms;
}

// Drives the model the way a view does. The selection is held outside the model in FSelection, its
// row goes into each call that may move rows, and the row that comes back is selected unless it is
// kKeepSelection. Expected builds the right order independently for comparison. The selection
// model and the tester point at FModel, so they are declared after it and destroyed before it.
class SortedModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock reads FNowMs at the moment of the call, so a test moves time simply by adding to
    // it.
    FModel.SetDateTimeClock([this] { return QDateTime::fromMSecsSinceEpoch(FNowMs); });
    // The tester watches the model's signals during the test and aborts on a breach of Qt's model
    // rules, for example rows inserted without proper notice.
    FTester = std::make_unique<QAbstractItemModelTester>(
        &FModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  // An event at the clock's time, the selection model as the view keeps it.
  void Feed(const TUrlData& data, int bound = 5000) {
    const int row = FModel.HandleUrlData(data, Selected(), bound);
    if (row != TModel::kKeepSelection) Select(row);
  }
  void Select(int row) {
    FSelection.setCurrentIndex(FModel.index(row, 0), QItemSelectionModel::ClearAndSelect);
  }
  int Selected() const {
    return FSelection.currentIndex().isValid() ? FSelection.currentIndex().row() : -1;
  }
  // The duration of a running request grows with the clock and without an event, so a list sorted
  // by it can go out of order until it is resorted.
  void Resort() {
    const int row = FModel.Resort(Selected());
    if (row != TModel::kKeepSelection) Select(row);
  }
  std::vector<QString> Column(int column) const {
    std::vector<QString> texts;
    for (int r = 0; r < FModel.rowCount(); ++r) texts.push_back(FModel.CellText(r, column));
    return texts;
  }
  // What a sort from scratch gives: the shown rows ordered by value, then arrival.
  std::vector<QString> Expected(int column, bool descending) const {
    // These pointers lead into the model's own rows, so the model must not change before the
    // numbers are copied out.
    std::vector<const TUrlRow*> rows;
    for (std::size_t i = 0; i < FModel.Rows().Size(); ++i) {
      const TUrlRow& row = FModel.Rows()[i];
      if (row.HasInfo && (!FModel.Filter().IsActive() ||
                          FModel.Filter().Matches({row.Url, row.Info.Finished, row.Info.IsError,
                                                   row.HttpCode, row.InetBytes, row.CacheBytes})))
        rows.push_back(&row);
    }
    // Rows are collected in order of arrival and the sort is stable, so equal values keep that
    // order in both directions. Reversing an ascending result would not do: it would also turn the
    // ties around.
    std::stable_sort(rows.begin(), rows.end(), [&](const TUrlRow* a, const TUrlRow* b) {
      const TUrlSortValue va = SortValueOf(*a, column, FNowMs);
      const TUrlSortValue vb = SortValueOf(*b, column, FNowMs);
      // Number decides first, and Text is compared just between equal numbers.
      if (va.Number != vb.Number) return descending ? va.Number > vb.Number : va.Number < vb.Number;
      const int cmp = va.Text.compare(vb.Text);
      return descending ? cmp > 0 : cmp < 0;
    });
    std::vector<QString> numbers;
    for (const TUrlRow* row : rows) numbers.push_back(QString::number(row->Number));
    return numbers;
  }

  std::int64_t FNowMs = 1'700'000'000'000;
  TModel FModel;
  QItemSelectionModel FSelection{&FModel};
  std::unique_ptr<QAbstractItemModelTester> FTester;
};

// The first request has run 250 + 1000 = 1250 ms, shown as 1.3 s, while the second stopped at 250
// ms and stays there as the clock moves on. The host loses its port and capitals, and the zoom is
// the first number of the z/x/y tile path.
TEST_F(SortedModel, NewColumnsShowDurationHostAndZoom) {
  Feed(StartEvent(1, "http://Tiles.Example:8080/osm/12/2474/1282.png"));
  Feed(StartEvent(2, "http://plain.example/index.html"));
  FNowMs += 250;
  Feed(FinishEvent(2, 200));
  FNowMs += 1000;
  EXPECT_EQ(FModel.CellText(0, TModel::colDuration), "1.3 s");  // running: elapsed so far
  EXPECT_EQ(FModel.CellText(1, TModel::colDuration), "250 ms");
  EXPECT_EQ(FModel.CellText(0, TModel::colHost), "tiles.example");
  EXPECT_EQ(FModel.CellText(0, TModel::colZoom), "12");
  EXPECT_EQ(FModel.CellText(1, TModel::colZoom).trimmed(), "");
}

TEST_F(SortedModel, TotalsPastTheRangeOfBytesSortAsTheLargest) {
  Feed(StartEvent(1));
  Feed(FinishEvent(1, 200, 0, "OK", UINT64_MAX, 1));  // a wrapped sum would be 0
  Feed(StartEvent(2));
  Feed(FinishEvent(2, 200, 0, "OK", 10, 0));
  FModel.SetSort(TModel::colTotal, false, Selected());
  EXPECT_EQ(Column(TModel::colNumber), Expected(TModel::colTotal, false));
  // Expected takes its values from SortValueOf, so a total that wrapped there would mislead it
  // too. This line checks the order by itself: the request with 10 bytes must come first.
  EXPECT_EQ(FModel.CellText(0, TModel::colInet).trimmed(), "10");
}

TEST_F(SortedModel, ClicksCycleTheOrderAndBackToArrival) {
  const char* hosts[] = {"c.example", "a.example", "b.example", "a.example"};
  for (int i = 0; i < 4; ++i) Feed(StartEvent(i, std::string("http://") + hosts[i] + "/x"));
  Select(3);
  // Request 3 is selected. By host the order is 1, 3, 2, 0, so it moves from row 3 to row 1.
  // Requests 1 and 3 share a host and stay in order of arrival, also in the descending sort below.
  EXPECT_EQ(FModel.SetSort(TModel::colHost, false, Selected()), 1);  // the selected request
  EXPECT_EQ(Column(TModel::colNumber), (std::vector<QString>{"1", "3", "2", "0"}));
  FModel.SetSort(TModel::colHost, true, Selected());
  EXPECT_EQ(Column(TModel::colNumber), (std::vector<QString>{"0", "2", "1", "3"}));
  FModel.SetSort(-1, false, Selected());
  EXPECT_FALSE(FModel.Sorted());
  EXPECT_EQ(Column(TModel::colNumber), (std::vector<QString>{"0", "1", "2", "3"}));
}

// Rows start, finish (some after others started) and are pushed out by the bound, a filter
// comes and goes, the list is resorted now and then: each time the view's rows are those of a
// sort from scratch, and the selected request stays selected while it is there.
TEST_F(SortedModel, FollowsArrivalsTheBoundAndTheFilterAndKeepsTheSelection) {
  constexpr int kBound = 41;  // 40 rows
  // The fixed seed repeats the same traffic on each run, so a failing step can be reproduced.
  std::mt19937 random(7);
  for (const int column : {TModel::colDuration, TModel::colHost, TModel::colTotal, TModel::colState,
                           TModel::colNumber}) {
    for (const bool descending : {false, true}) {
      FModel.ClearList();
      FModel.SetSort(column, descending, Selected());
      FModel.SetFilter(TUrlFilter(), Selected());
      // Ids that were started but not finished here. The bound may already have pushed out their
      // rows, so some finish events arrive for requests the list no longer holds.
      std::vector<int> running;
      int next = 0;
      for (int step = 0; step < 400; ++step) {
        // The clock may stand still between steps, which gives equal durations and so tests the
        // order of ties. The few hosts and paths below do the same for the text columns.
        FNowMs += random() % 30;
        if (running.empty() || random() % 3 != 0) {
          const std::string host = "h" + std::to_string(random() % 5) + ".example";
          Feed(StartEvent(next, "http://" + host + "/" + std::to_string(random() % 9)), kBound);
          running.push_back(next++);
        } else {
          const std::size_t at = random() % running.size();
          Feed(FinishEvent(running[at], random() % 2 ? 200 : 404, 0, "OK", random() % 5000),
               kBound);
          running.erase(running.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (step == 150) FModel.SetFilter(TUrlFilter(QStringLiteral("h1"), {}), Selected());
        if (step == 300) FModel.SetFilter(TUrlFilter(), Selected());
        if (step % 7 != 0) continue;
        if (FModel.rowCount() > 0 && step % 21 == 0)
          Select(static_cast<int>(random() % FModel.rowCount()));
        // The selected request is remembered by its number, because its row may change in the
        // resort.
        const QString chosen =
            Selected() >= 0 ? FModel.CellText(Selected(), TModel::colNumber) : QString();
        const std::vector<QString> expected = Expected(column, descending);
        const bool chosenStays = !chosen.isEmpty() && std::find(expected.begin(), expected.end(),
                                                                chosen) != expected.end();
        // Expected was computed at the current clock time, so the model has to be resorted at that
        // same time, or running requests could differ in a sort by duration.
        Resort();
        ASSERT_EQ(Column(TModel::colNumber), expected)
            << column << " " << descending << " step " << step;
        if (chosenStays) {
          ASSERT_EQ(FModel.CellText(Selected(), TModel::colNumber), chosen) << step;
        }
        EXPECT_EQ(FModel.ShownRequestCount(), FModel.rowCount());
        // The bound counts the title row as well, so one fewer request fits.
        EXPECT_LE(FModel.RequestCount(), kBound - 1);
      }
    }
  }
}

// A filter taken in a slice at a time while the list is sorted: the rows it saw, and those
// that came or changed since, show in sorted order.
TEST_F(SortedModel, AGradualFilterPublishesThroughTheSortedOrder) {
  // Every third request has host h1, which makes 200 matches. The late one below is the 201st, and
  // the default bound is high enough that nothing is pushed out.
  for (int i = 0; i < 600; ++i)
    Feed(StartEvent(i, "http://h" + std::to_string(i % 3) + ".example/" + std::to_string(i)));
  FModel.SetSort(TModel::colUrl, true, Selected());
  FModel.BeginFilter(TUrlFilter(QStringLiteral("h1."), {}));
  FModel.ContinueFilter(0);  // one slice
  Feed(StartEvent(1000, "http://h1.example/late"));
  Feed(FinishEvent(1, 200));  // seen before it changed
  // Applying has to deal with the rows the single slice did not reach and with the two events
  // since; the count of 201 below would show a match lost or taken twice.
  Select(FModel.ApplyPendingFilter(Selected()));
  EXPECT_EQ(Column(TModel::colNumber), Expected(TModel::colUrl, true));
  EXPECT_EQ(FModel.rowCount(), 201);
  // In descending order "late" comes first, since a letter sorts after the digits that end the
  // other URLs.
  EXPECT_EQ(FModel.CellText(0, TModel::colUrl), "http://h1.example/late");
}

TEST_F(SortedModel, ExportFollowsTheSortedRowsAndTheShownColumns) {
  Feed(StartEvent(1, "http://b.example/osm/3/1/2.png"));
  Feed(StartEvent(2, "http://a.example/x"));
  FNowMs += 1500;
  Feed(FinishEvent(1, 200, 0, "OK", 10, 0));
  Feed(FinishEvent(2, 404, 0, "Not Found"));
  FModel.SetSort(TModel::colHost, false, Selected());
  // The buffer must be open for writing before the export, which writes to the device it is given.
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(WriteCsv(ExportSnapshot(FModel.ShownRows()),
                       {TModel::colHost, TModel::colNumber, TModel::colDuration,
                        TModel::colResponse, TModel::colZoom},
                       out));
  // The lines follow the sort by host, so request 1 comes before request 0, and the fields follow
  // the given column list. The Response column spreads over http_code, response and socket_error,
  // and cache_file is added at the end. Durations are raw milliseconds, not the cell's text, and a
  // URL without a zoom leaves its field empty.
  EXPECT_EQ(QString::fromUtf8(out.data()),
            "host,number,duration_ms,http_code,response,socket_error,zoom,cache_file\r\n"
            "a.example,1,1500,404,404 Not Found,0,,\r\n"
            "b.example,0,1500,200,200 OK,0,3,\r\n");
}

}  // namespace
