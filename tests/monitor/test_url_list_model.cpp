#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>

#include <memory>
#include <random>
#include <vector>

#include "monitor/url_list_model.h"
#include "qt_print.h"
#include "url_events.h"

namespace {

using M = TUrlListModel;
constexpr int kKeep = M::kKeepSelection;
constexpr int kLargeBound = 5000;

class UrlListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.SetClock([] { return QTime(9, 5, 7); });
    tester = std::make_unique<QAbstractItemModelTester>(
        &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  }

  // Feeds an event the way the page does: the selection follows what the model answers.
  int Apply(const TUrlData& data, int bound = kLargeBound) {
    const int r = model.HandleUrlData(data, selected, bound);
    if (r != kKeep) selected = r;
    return r;
  }
  void StartMany(int first, int count, int bound = kLargeBound) {
    for (int i = first; i < first + count; ++i) Apply(StartEvent(i), bound);
  }
  QString Number(int row) const { return model.CellText(row, M::colNumber); }

  M model;
  std::unique_ptr<QAbstractItemModelTester> tester;
  int selected = 0;  // the blank first row is selected at start
};

TEST_F(UrlListModelTest, StartsWithOneBlankRowAndTheTitles) {
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.columnCount(), M::ColumnCount);
  EXPECT_EQ(model.Info(0), nullptr);
  for (int c = 0; c < M::ColumnCount; ++c) EXPECT_TRUE(model.CellText(0, c).isEmpty()) << c;
  EXPECT_TRUE(model.UrlFirstRowFree());
  EXPECT_EQ(model.UrlRowCounter(), 0);
  const QStringList titles = {QStringLiteral(" \u2116"), " Time",  " URL",   " Total",
                              " Inet",                   " Cache", " State", " Response"};
  for (int c = 0; c < M::ColumnCount; ++c)
    EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), titles[c]) << c;
}

TEST_F(UrlListModelTest, FirstRequestFillsTheBlankRowAsZeroNextIsAppendedAsOne) {
  EXPECT_EQ(Apply(StartEvent(10, "http://a/0")), 0);
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_FALSE(model.UrlFirstRowFree());
  const QString sep = TimeSeparator(QLocale());
  const QStringList row0 = {"0", "09" + sep + "05" + sep + "07", "http://a/0", " ", " ", " ",
                            "Downloading...", " "};
  for (int c = 0; c < M::ColumnCount; ++c) EXPECT_EQ(model.CellText(0, c), row0[c]) << c;
  ASSERT_NE(model.Info(0), nullptr);
  EXPECT_EQ(model.Info(0)->Id, 10);
  EXPECT_FALSE(model.Info(0)->Finished);

  EXPECT_EQ(Apply(StartEvent(11, "http://a/1")), 1);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(Number(1), "1");
  EXPECT_EQ(model.CellText(1, M::colUrl), "http://a/1");
}

TEST_F(UrlListModelTest, EmptyUrlShowsAsOneSpace) {
  Apply(StartEvent(1, ""));
  EXPECT_EQ(model.CellText(0, M::colUrl), " ");
}

TEST_F(UrlListModelTest, FinishedEventWritesTheRowAndSignalsThatRowOnly) {
  StartMany(1, 3);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  EXPECT_EQ(Apply(FinishEvent(2, 200, 0, "OK", 3000000000u, 5000000000u, "/c/2.png")), kKeep);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(inserted.count(), 0);
  const auto topLeft = changed[0][0].value<QModelIndex>();
  const auto bottomRight = changed[0][1].value<QModelIndex>();
  EXPECT_EQ(topLeft.row(), 1);
  EXPECT_EQ(bottomRight.row(), 1);
  EXPECT_EQ(topLeft.column(), 0);
  EXPECT_EQ(bottomRight.column(), M::ColumnCount - 1);

  EXPECT_EQ(model.CellText(1, M::colTotal), "8000000000");
  EXPECT_EQ(model.CellText(1, M::colInet), "3000000000");
  EXPECT_EQ(model.CellText(1, M::colCache), "5000000000");
  EXPECT_EQ(model.CellText(1, M::colState), "Ready");
  EXPECT_EQ(model.CellText(1, M::colResponse), "200 OK");
  const TURLDataInfo* info = model.Info(1);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->Finished);
  EXPECT_FALSE(info->IsError);
  EXPECT_TRUE(info->FromInet);
  EXPECT_TRUE(info->FromCache);
  EXPECT_EQ(info->FilePath, "/c/2.png");
  EXPECT_EQ(model.data(model.index(1, 0), Qt::BackgroundRole).value<QColor>(),
            QColor(255, 236, 255));
  // The neighbours are still running.
  EXPECT_EQ(model.CellText(0, M::colState), "Downloading...");
  EXPECT_EQ(model.CellText(2, M::colState), "Downloading...");
}

TEST_F(UrlListModelTest, FailedRowIsRedOnPink) {
  Apply(StartEvent(1));
  Apply(FinishEvent(1, 404, 0, "Not Found"));
  EXPECT_EQ(model.CellText(0, M::colState), "Error");
  EXPECT_EQ(model.CellText(0, M::colResponse), "404 Not Found");
  EXPECT_EQ(model.data(model.index(0, 3), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(model.data(model.index(0, 3), Qt::BackgroundRole).value<QColor>(),
            QColor(255, 236, 236));
}

TEST_F(UrlListModelTest, ByteColumnsAlignRightOthersLeft) {
  for (int c = 0; c < M::ColumnCount; ++c) {
    const auto align = model.data(model.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>();
    const bool right = c == M::colNumber || c == M::colTotal || c == M::colInet || c == M::colCache;
    EXPECT_EQ(bool(align & Qt::AlignRight), right) << c;
  }
}

TEST_F(UrlListModelTest, ClearKeepsTheCounterAndFreesTheFirstRow) {
  StartMany(1, 2);  // numbers 0 and 1
  selected = 1;
  EXPECT_EQ(model.ClearList(), 0);
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.Info(0), nullptr);
  EXPECT_TRUE(model.CellText(0, M::colUrl).isEmpty());
  EXPECT_TRUE(model.UrlFirstRowFree());
  EXPECT_FALSE(model.UrlClearing());
  selected = 0;
  Apply(StartEvent(3));
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(Number(0), "1");  // the same number as the last row before the clear
  Apply(StartEvent(4));
  EXPECT_EQ(Number(1), "2");
}

TEST_F(UrlListModelTest, EventsDuringTheClearAreDropped) {
  StartMany(1, 3);
  int dropped = 0;
  QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] {
    EXPECT_TRUE(model.UrlClearing());
    EXPECT_EQ(model.HandleUrlData(StartEvent(99), 0, kLargeBound), kKeep);
    EXPECT_EQ(model.HandleUrlData(FinishEvent(1, 200), 0, kLargeBound), kKeep);
    ++dropped;
  });
  model.ClearList();
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.Info(0), nullptr);
  EXPECT_TRUE(model.UrlFirstRowFree());
}

TEST_F(UrlListModelTest, FinishedEventForUnknownIdChangesNothing) {
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  EXPECT_EQ(Apply(FinishEvent(7, 200)), kKeep);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(model.UrlFirstRowFree());  // the blank row stays free
  EXPECT_EQ(model.Info(0), nullptr);
  Apply(StartEvent(8));
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(Number(0), "0");

  Apply(StartEvent(9));
  EXPECT_EQ(Apply(FinishEvent(7, 200)), kKeep);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.CellText(0, M::colState), "Downloading...");
  EXPECT_EQ(model.CellText(1, M::colState), "Downloading...");
}

TEST_F(UrlListModelTest, TwiceUsedIdUpdatesTheNewerRow) {
  Apply(StartEvent(5, "http://old"));
  Apply(StartEvent(6));
  Apply(StartEvent(5, "http://new"));
  Apply(FinishEvent(5, 200, 0, "OK", 1, 0));
  EXPECT_EQ(model.CellText(0, M::colState), "Downloading...");
  EXPECT_EQ(model.CellText(2, M::colState), "Ready");
  // A second finished event for it is applied again, to the same row.
  Apply(FinishEvent(5, 404, 0, "Not Found"));
  EXPECT_EQ(model.CellText(2, M::colResponse), "404 Not Found");
  EXPECT_EQ(model.CellText(0, M::colState), "Downloading...");
}

// Bound 5 counts the title row: four data rows at most.
TEST_F(UrlListModelTest, AtTheBoundTheLastSelectedRowIsFollowed) {
  StartMany(0, 4, 5);
  ASSERT_EQ(selected, 3);
  for (int i = 4; i < 10; ++i) {
    EXPECT_EQ(Apply(StartEvent(i), 5), 3);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(Number(3), QString::number(i));
    EXPECT_EQ(Number(0), QString::number(i - 3));
  }
}

// Views keep per-row bookkeeping; at the bound the contents move, not the rows.
TEST_F(UrlListModelTest, AtTheBoundContentsShiftWithoutRemovingRows) {
  StartMany(0, 4, 5);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  Apply(StartEvent(4), 5);
  EXPECT_EQ(removed.count(), 0);
  EXPECT_EQ(inserted.count(), 0);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
  EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 3);
}

TEST_F(UrlListModelTest, AtTheBoundAnEarlierSelectionKeepsItsIndex) {
  StartMany(0, 4, 5);
  selected = 2;  // number 2
  EXPECT_EQ(Apply(StartEvent(4), 5), 2);
  EXPECT_EQ(Number(2), "3");  // the highlight passed to the next newer request
  EXPECT_EQ(Apply(StartEvent(5), 5), 2);
  EXPECT_EQ(Number(2), "4");
}

TEST_F(UrlListModelTest, TheOldestRowSelectedIsTrimmedAndTheNextStaysSelected) {
  StartMany(0, 4, 5);
  selected = 0;
  EXPECT_EQ(Apply(StartEvent(4), 5), 0);
  EXPECT_EQ(Number(0), "1");
}

TEST_F(UrlListModelTest, FinishedEventTrimsOnlyOneRow) {
  StartMany(0, 10);
  // A bound far below the list: each event takes one row, no more.
  Apply(FinishEvent(9, 200), 5);
  EXPECT_EQ(model.rowCount(), 9);
  Apply(StartEvent(10), 5);
  EXPECT_EQ(model.rowCount(), 9);
  EXPECT_EQ(Number(0), "2");
}

TEST_F(UrlListModelTest, LoweringTheBoundDropsTheOldestAtOnce) {
  StartMany(0, 10);
  selected = 2;
  EXPECT_EQ(model.TrimToBound(5, selected), 2);
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(Number(0), "6");
  EXPECT_EQ(Number(3), "9");
  // A selection that no longer exists goes to the last row.
  StartMany(10, 6);
  EXPECT_EQ(model.TrimToBound(3, 8), 1);
  // Raising the bound removes nothing.
  const int rows = model.rowCount();
  EXPECT_EQ(model.TrimToBound(kLargeBound, 0), kKeep);
  EXPECT_EQ(model.rowCount(), rows);
}

TEST_F(UrlListModelTest, DeleteGridRowKeepsTheLastRowBlank) {
  Apply(StartEvent(1));
  EXPECT_EQ(model.DeleteGridRow(0, 0), 0);
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.Info(0), nullptr);
  EXPECT_TRUE(model.CellText(0, M::colNumber).isEmpty());
}

TEST_F(UrlListModelTest, HintHoldsUrlPathOrBoth) {
  Apply(StartEvent(1, "http://a/1"));
  Apply(StartEvent(2, "http://a/2"));
  Apply(FinishEvent(2, 200, 0, "OK", 0, 5, "/cache/2"));
  EXPECT_EQ(model.HintText(1, true, true), "http://a/2\n/cache/2");
  EXPECT_EQ(model.HintText(1, false, true), "/cache/2");
  EXPECT_EQ(model.HintText(1, true, false), "http://a/2");
  EXPECT_EQ(model.HintText(0, false, true), "");  // still running: no path yet
  EXPECT_EQ(model.HintText(0, true, true), "http://a/1");
}

// The list against a plain transcription of the rules: append, fill, follow, search from the
// newest row up, one trim of the oldest row after the event.
struct TReferenceList {
  struct TRow {
    bool has = false;
    int id = 0;
    long long number = 0;
    bool finished = false;
  };
  std::vector<TRow> rows{TRow{}};
  int selected = 0;
  bool firstFree = true;
  long long counter = 0;

  void DeleteRow(int row) {
    const int s = selected;
    if (rows.size() > 1)
      rows.erase(rows.begin() + row);
    else
      rows[row] = TRow{};
    selected = s < int(rows.size()) ? s : int(rows.size()) - 1;
  }
  void Event(bool finished, int id, int bound) {
    const bool follow = selected == int(rows.size()) - 1;
    if (!finished) {
      if (!firstFree) {
        rows.emplace_back();
        ++counter;
      }
      rows.back() = TRow{true, id, counter, false};
      if (follow) selected = int(rows.size()) - 1;
    } else {
      int r = int(rows.size()) - 1;
      while (r >= 0 && !(rows[r].has && rows[r].id == id)) --r;
      if (r < 0) return;
      rows[r].finished = true;
    }
    if (int(rows.size()) + 1 > bound) DeleteRow(0);
    firstFree = false;
  }
};

TEST_F(UrlListModelTest, MatchesThePlainRulesOverRandomTraffic) {
  for (int bound : {1, 2, 3, 4, 7}) {
    SCOPED_TRACE(bound);
    M list;
    QAbstractItemModelTester check(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TReferenceList ref;
    int viewSelected = 0;
    std::mt19937 rng(static_cast<unsigned>(bound));
    for (int step = 0; step < 400; ++step) {
      if (rng() % 7 == 0) {  // the user clicks a row
        viewSelected = static_cast<int>(rng() % ref.rows.size());
        ref.selected = viewSelected;
      }
      const bool finished = rng() % 2 == 0;
      const int id = static_cast<int>(rng() % 5);
      ref.Event(finished, id, bound);
      const TUrlData data = finished ? FinishEvent(id, 200) : StartEvent(id);
      const int r = list.HandleUrlData(data, viewSelected, bound);
      if (r != kKeep) viewSelected = r;

      ASSERT_EQ(list.rowCount(), int(ref.rows.size())) << step;
      ASSERT_EQ(viewSelected, ref.selected) << step;
      ASSERT_EQ(list.UrlFirstRowFree(), ref.firstFree) << step;
      for (int row = 0; row < list.rowCount(); ++row) {
        const TReferenceList::TRow& want = ref.rows[row];
        const TURLDataInfo* info = list.Info(row);
        ASSERT_EQ(info != nullptr, want.has) << step << " row " << row;
        if (!want.has) continue;
        ASSERT_EQ(info->Id, want.id);
        ASSERT_EQ(info->Finished, want.finished);
        ASSERT_EQ(list.CellText(row, M::colNumber), QString::number(want.number));
      }
    }
  }
}

}  // namespace
