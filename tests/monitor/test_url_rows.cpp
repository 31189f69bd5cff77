// SPDX-License-Identifier: GPL-3.0-or-later
// The list's rules on the rows alone: filling and appending, following the last row, the bound,
// the newest row of a request, trimming and what was pushed out.
#include <gtest/gtest.h>

#include <QDateTime>

#include <random>

#include "monitor/url_rows.h"
#include "qt_print.h"
#include "reference_list.h"
#include "url_events.h"

namespace {

constexpr int kKeep = TUrlSelection::kKeep;
constexpr int kLargeBound = 5000;

class UrlRows : public ::testing::Test {
 protected:
  // Applies an event as the list does: the selection follows what the rules say.
  int Apply(const TUrlData& data, int bound = kLargeBound) {
    TUrlSelection sel;
    sel.Current = FSelected;
    FRows.Apply(data, FNow, bound, sel);
    if (sel.Moved) FSelected = sel.Current;
    return sel.Moved ? sel.Current : kKeep;
  }
  void StartMany(int first, int count, int bound = kLargeBound) {
    for (int i = first; i < first + count; ++i) Apply(StartEvent(i), bound);
  }
  std::int64_t Number(int row) const { return FRows[static_cast<std::size_t>(row)].Number; }
  int Rows() const { return static_cast<int>(FRows.Size()); }
  bool Running(int row) const {
    const TUrlRow& r = FRows[static_cast<std::size_t>(row)];
    return r.HasInfo && !r.Info.Finished;
  }

  TUrlRows FRows;
  QDateTime FNow = QDateTime(QDate(2026, 5, 4), QTime(9, 5, 7));
  int FSelected = 0;  // the blank first row is selected at start
};

TEST_F(UrlRows, FinishedEventForUnknownIdChangesNothing) {
  FRows.ResetChanges(false);
  EXPECT_EQ(Apply(FinishEvent(7, 200)), kKeep);
  EXPECT_EQ(FRows.Changes().High, 0u);  // nothing changed in place
  EXPECT_EQ(FRows.Changes().Low, UINT64_MAX);
  EXPECT_TRUE(FRows.UrlFirstRowFree());  // the blank row stays free
  EXPECT_FALSE(FRows[0].HasInfo);
  Apply(StartEvent(8));
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(Number(0), 0);

  Apply(StartEvent(9));
  EXPECT_EQ(Apply(FinishEvent(7, 200)), kKeep);
  EXPECT_EQ(Rows(), 2);
  EXPECT_TRUE(Running(0));
  EXPECT_TRUE(Running(1));
}

TEST_F(UrlRows, TwiceUsedIdUpdatesTheNewerRow) {
  Apply(StartEvent(5, "http://old"));
  Apply(StartEvent(6));
  Apply(StartEvent(5, "http://new"));
  Apply(FinishEvent(5, 200, 0, "OK", 1, 0));
  EXPECT_TRUE(Running(0));
  EXPECT_FALSE(Running(2));
  EXPECT_FALSE(FRows[2].Info.IsError);
  // A second finished event for it is applied again, to the same row.
  Apply(FinishEvent(5, 404, 0, "Not Found"));
  EXPECT_EQ(FRows[2].Response, "404 Not Found");
  EXPECT_TRUE(Running(0));
}

// Bound 5 counts the title row: four data rows at most.
TEST_F(UrlRows, AtTheBoundTheLastSelectedRowIsFollowed) {
  StartMany(0, 4, 5);
  ASSERT_EQ(FSelected, 3);
  for (int i = 4; i < 10; ++i) {
    EXPECT_EQ(Apply(StartEvent(i), 5), 3);
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Number(3), i);
    EXPECT_EQ(Number(0), i - 3);
  }
}

TEST_F(UrlRows, AtTheBoundAnEarlierSelectionKeepsItsIndex) {
  StartMany(0, 4, 5);
  FSelected = 2;  // number 2
  EXPECT_EQ(Apply(StartEvent(4), 5), 2);
  EXPECT_EQ(Number(2), 3);  // the highlight passed to the next newer request
  EXPECT_EQ(Apply(StartEvent(5), 5), 2);
  EXPECT_EQ(Number(2), 4);
}

TEST_F(UrlRows, TheOldestRowSelectedIsTrimmedAndTheNextStaysSelected) {
  StartMany(0, 4, 5);
  FSelected = 0;
  EXPECT_EQ(Apply(StartEvent(4), 5), 0);
  EXPECT_EQ(Number(0), 1);
}

TEST_F(UrlRows, FinishedEventTrimsOnlyOneRow) {
  StartMany(0, 10);
  // A bound far below the list: each event takes one row, no more.
  Apply(FinishEvent(9, 200), 5);
  EXPECT_EQ(Rows(), 9);
  Apply(StartEvent(10), 5);
  EXPECT_EQ(Rows(), 9);
  EXPECT_EQ(Number(0), 2);
}

TEST_F(UrlRows, LoweringTheBoundDropsTheOldestAtOnce) {
  StartMany(0, 10);
  TUrlSelection sel;
  sel.Current = 2;
  EXPECT_EQ(FRows.TrimToBound(5, sel), 6);
  EXPECT_EQ(sel.Current, 2);
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(Number(0), 6);
  EXPECT_EQ(Number(3), 9);
  // A selection that no longer exists goes to the last row.
  StartMany(10, 6);
  sel.Current = 8;
  FRows.TrimToBound(3, sel);
  EXPECT_EQ(sel.Current, 1);
  // Raising the bound removes nothing.
  const int rows = Rows();
  TUrlSelection untouched;
  EXPECT_EQ(FRows.TrimToBound(kLargeBound, untouched), 0);
  EXPECT_FALSE(untouched.Moved);
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(FRows.PushedOut(), 14);
}

TEST_F(UrlRows, DeletingTheOldestKeepsTheLastRowBlank) {
  Apply(StartEvent(1));
  TUrlSelection sel;
  sel.Current = 0;
  FRows.DeleteOldest(sel);
  EXPECT_EQ(sel.Current, 0);
  EXPECT_EQ(Rows(), 1);
  EXPECT_FALSE(FRows[0].HasInfo);
  EXPECT_EQ(FRows.RequestCount(), 0);
  EXPECT_EQ(FRows.PushedOut(), 1);
}

TEST_F(UrlRows, MatchesThePlainRulesOverRandomTraffic) {
  for (int bound : {1, 2, 3, 4, 7}) {
    SCOPED_TRACE(bound);
    TUrlRows rows;
    TReferenceList ref;
    int selected = 0;
    std::mt19937 rng(static_cast<unsigned>(bound));
    for (int step = 0; step < 400; ++step) {
      if (rng() % 7 == 0) {  // the user clicks a row
        selected = static_cast<int>(rng() % ref.Rows.size());
        ref.Selected = selected;
      }
      const bool finished = rng() % 2 == 0;
      const int id = static_cast<int>(rng() % 5);
      ref.Event(finished, id, bound);
      TUrlSelection sel;
      sel.Current = selected;
      rows.Apply(finished ? FinishEvent(id, 200) : StartEvent(id), FNow, bound, sel);
      if (sel.Moved) selected = sel.Current;

      ASSERT_EQ(static_cast<int>(rows.Size()), int(ref.Rows.size())) << step;
      ASSERT_EQ(selected, ref.Selected) << step;
      ASSERT_EQ(rows.UrlFirstRowFree(), ref.FirstFree) << step;
      for (std::size_t row = 0; row < rows.Size(); ++row) {
        const TReferenceList::TRow& want = ref.Rows[row];
        ASSERT_EQ(rows[row].HasInfo, want.Has) << step << " row " << row;
        if (!want.Has) continue;
        ASSERT_EQ(rows[row].Info.Id, want.Id);
        ASSERT_EQ(rows[row].Info.Finished, want.Finished);
        ASSERT_EQ(rows[row].Number, want.Number);
      }
    }
  }
}

}  // namespace
