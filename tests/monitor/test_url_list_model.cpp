// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "monitor/url_list_model.h"
#include "qt_print.h"
#include "reference_list.h"
#include "url_events.h"

namespace {

using TModel = TUrlListModel;
// The model's answer for "leave the selection where it is"; otherwise the answer is a row number
// that the caller has to store as the new selection.
constexpr int kKeep = TModel::kKeepSelection;
// More rows than the cases that use it ever create, so the bound pushes nothing out unless a case
// passes a smaller one.
constexpr int kLargeBound = 5000;

// Drives one model by hand in place of the page. The model does not keep the selection: it is
// handed the selected row with the events and answers with a row or kKeep, so FSelected must be
// carried from call to call, which Apply does. Cases that call the model directly have to bring
// FSelected up to date themselves.
class UrlListModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // A standing clock makes the Time cell predictable and keeps the duration of a new request at
    // "0 ms", both of which are compared as text below.
    FModel.SetClock([] { return QTime(9, 5, 7); });
    // Watches the model's signals and structure during every case and aborts the run on a breach
    // of the item model contract, even where the case itself checks nothing of the kind.
    FTester = std::make_unique<QAbstractItemModelTester>(
        &FModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  }

  // Feeds an event the way the page does: the selection follows what the model answers.
  int Apply(const TUrlData& data, int bound = kLargeBound) {
    const int r = FModel.HandleUrlData(data, FSelected, bound);
    if (r != kKeep) FSelected = r;
    return r;
  }
  void StartMany(int first, int count, int bound = kLargeBound) {
    for (int i = first; i < first + count; ++i) Apply(StartEvent(i), bound);
  }
  QString Number(int row) const { return FModel.CellText(row, TModel::colNumber); }

  TModel FModel;
  // Declared after FModel so that it is destroyed first, while the model it watches still exists.
  std::unique_ptr<QAbstractItemModelTester> FTester;
  int FSelected = 0;  // the blank first row is selected at start
};

// An empty list still has one row. What tells it from a real request is that Info gives null and
// its cells are empty, not the row count.
TEST_F(UrlListModel, StartsWithOneBlankRowAndTheTitles) {
  EXPECT_EQ(FModel.rowCount(), 1);
  EXPECT_EQ(FModel.columnCount(), TModel::ColumnCount);
  EXPECT_EQ(FModel.Info(0), nullptr);
  for (int c = 0; c < TModel::ColumnCount; ++c) EXPECT_TRUE(FModel.CellText(0, c).isEmpty()) << c;
  EXPECT_TRUE(FModel.UrlFirstRowFree());
  EXPECT_EQ(FModel.UrlRowCounter(), 0);
  // Compared by position, so the order here is the column order. A new column needs its title at
  // the same place, or titles[c] runs past the end of the list.
  const QStringList titles = {QStringLiteral(" \u2116"),
                              " Time",
                              " URL",
                              " Total",
                              " Inet",
                              " Cache",
                              " State",
                              " Response",
                              " Duration",
                              " Host",
                              " Zoom"};
  for (int c = 0; c < TModel::ColumnCount; ++c)
    EXPECT_EQ(FModel.headerData(c, Qt::Horizontal).toString(), titles[c]) << c;
}

// The blank row is reused, not followed by a new one: the row count stays 1 after the first start
// and grows to 2 with the second.
TEST_F(UrlListModel, FirstRequestFillsTheBlankRowAsZeroNextIsAppendedAsOne) {
  EXPECT_EQ(Apply(StartEvent(10, "http://a/0")), 0);
  ASSERT_EQ(FModel.rowCount(), 1);
  EXPECT_FALSE(FModel.UrlFirstRowFree());
  // The separator comes from the default locale, so the expected time is built from it instead of
  // being written out with a colon.
  const QString sep = TimeSeparator(QLocale());
  // Cells with nothing to tell yet hold one space, unlike those of the blank row, which are empty.
  const QStringList row0 = {"0",
                            "09" + sep + "05" + sep + "07",
                            "http://a/0",
                            " ",
                            " ",
                            " ",
                            "Downloading...",
                            " ",
                            "0 ms",
                            "a",
                            " "};
  for (int c = 0; c < TModel::ColumnCount; ++c) EXPECT_EQ(FModel.CellText(0, c), row0[c]) << c;
  ASSERT_NE(FModel.Info(0), nullptr);
  EXPECT_EQ(FModel.Info(0)->Id, 10);
  EXPECT_FALSE(FModel.Info(0)->Finished);

  // The answer is 1 because the selection stood on the last row, and such a selection follows the
  // newly added one.
  EXPECT_EQ(Apply(StartEvent(11, "http://a/1")), 1);
  ASSERT_EQ(FModel.rowCount(), 2);
  EXPECT_EQ(Number(1), "1");
  EXPECT_EQ(FModel.CellText(1, TModel::colUrl), "http://a/1");
}

// An empty cell is the mark of the blank row, so a request whose URL is empty still shows a space.
TEST_F(UrlListModel, EmptyUrlShowsAsOneSpace) {
  Apply(StartEvent(1, ""));
  EXPECT_EQ(FModel.CellText(0, TModel::colUrl), " ");
}

TEST_F(UrlListModel, FinishedEventWritesTheRowAndSignalsThatRowOnly) {
  StartMany(1, 3);
  QSignalSpy changed(&FModel, &QAbstractItemModel::dataChanged);
  QSignalSpy inserted(&FModel, &QAbstractItemModel::rowsInserted);
  // The row is found by id: ids start at 1 here and rows at 0, so id 2 is row 1. Both sizes are
  // chosen so that the sum, 8000000000, does not fit 32 bits, and the answer is kKeep since
  // finishing a request does not move the selection.
  EXPECT_EQ(Apply(FinishEvent(2, 200, 0, "OK", 3000000000u, 5000000000u, "/c/2.png")), kKeep);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(inserted.count(), 0);
  const auto topLeft = changed[0][0].value<QModelIndex>();
  const auto bottomRight = changed[0][1].value<QModelIndex>();
  EXPECT_EQ(topLeft.row(), 1);
  EXPECT_EQ(bottomRight.row(), 1);
  // One signal has to span the whole row, as a finish changes sizes, state and response together,
  // and the row's colours with them.
  EXPECT_EQ(topLeft.column(), 0);
  EXPECT_EQ(bottomRight.column(), TModel::ColumnCount - 1);

  EXPECT_EQ(FModel.CellText(1, TModel::colTotal), "8000000000");
  EXPECT_EQ(FModel.CellText(1, TModel::colInet), "3000000000");
  EXPECT_EQ(FModel.CellText(1, TModel::colCache), "5000000000");
  EXPECT_EQ(FModel.CellText(1, TModel::colState), "Ready");
  EXPECT_EQ(FModel.CellText(1, TModel::colResponse), "200 OK");
  const TURLDataInfo* info = FModel.Info(1);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->Finished);
  EXPECT_FALSE(info->IsError);
  EXPECT_TRUE(info->FromInet);
  EXPECT_TRUE(info->FromCache);
  EXPECT_EQ(info->FilePath, "/c/2.png");
  // Bytes came from both the net and the cache, and this colour goes with that pair; a failed row
  // has a different one, (255, 236, 236).
  EXPECT_EQ(FModel.data(FModel.index(1, 0), Qt::BackgroundRole).value<QColor>(),
            QColor(255, 236, 255));
  // The neighbours are still running.
  EXPECT_EQ(FModel.CellText(0, TModel::colState), "Downloading...");
  EXPECT_EQ(FModel.CellText(2, TModel::colState), "Downloading...");
}

// The response cell joins the code and the text with a space, while the state comes out as "Error"
// and the colours change with it.
TEST_F(UrlListModel, FailedRowIsRedOnPink) {
  Apply(StartEvent(1));
  Apply(FinishEvent(1, 404, 0, "Not Found"));
  EXPECT_EQ(FModel.CellText(0, TModel::colState), "Error");
  EXPECT_EQ(FModel.CellText(0, TModel::colResponse), "404 Not Found");
  EXPECT_EQ(FModel.data(FModel.index(0, 3), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(FModel.data(FModel.index(0, 3), Qt::BackgroundRole).value<QColor>(),
            QColor(255, 236, 236));
}

// Asked of the blank row, so the alignment must follow from the column alone and not from what the
// cell holds.
TEST_F(UrlListModel, NumberColumnsAlignRightOthersLeft) {
  for (int c = 0; c < TModel::ColumnCount; ++c) {
    const auto align =
        FModel.data(FModel.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>();
    const bool right = c == TModel::colNumber || c == TModel::colTotal || c == TModel::colInet ||
                       c == TModel::colCache || c == TModel::colDuration || c == TModel::colZoom;
    // Masks out the one flag of interest; the value may carry vertical alignment bits as well, so
    // comparing it whole would be too strict.
    EXPECT_EQ(bool(align & Qt::AlignRight), right) << c;
  }
}

// Filling the free first row takes the number as it stands, and appending a row raises it. The
// numbers therefore run 0, 1, then after the clear 1, 2.
TEST_F(UrlListModel, ClearKeepsTheCounterAndFreesTheFirstRow) {
  StartMany(1, 2);  // numbers 0 and 1
  FSelected = 1;
  EXPECT_EQ(FModel.ClearList(), 0);
  EXPECT_EQ(FModel.rowCount(), 1);
  EXPECT_EQ(FModel.Info(0), nullptr);
  EXPECT_TRUE(FModel.CellText(0, TModel::colUrl).isEmpty());
  EXPECT_TRUE(FModel.UrlFirstRowFree());
  EXPECT_FALSE(FModel.UrlClearing());
  // ClearList is not told the selection and the fixture does not see its answer, so the row is set
  // by hand; the old value 1 would point past the single row left.
  FSelected = 0;
  Apply(StartEvent(3));
  EXPECT_EQ(FModel.rowCount(), 1);
  EXPECT_EQ(Number(0), "1");  // the same number as the last row before the clear
  Apply(StartEvent(4));
  EXPECT_EQ(Number(1), "2");
}

TEST_F(UrlListModel, EventsDuringTheClearAreDropped) {
  StartMany(1, 3);
  int dropped = 0;
  // The handler runs inside ClearList, while rows are being taken away, which is how an event can
  // arrive in the middle of a clear.
  QObject::connect(&FModel, &QAbstractItemModel::rowsRemoved, [&] {
    EXPECT_TRUE(FModel.UrlClearing());
    EXPECT_EQ(FModel.HandleUrlData(StartEvent(99), 0, kLargeBound), kKeep);
    EXPECT_EQ(FModel.HandleUrlData(FinishEvent(1, 200), 0, kLargeBound), kKeep);
    ++dropped;
  });
  FModel.ClearList();
  // Shows that the handler ran at all. Without this the expectations inside it could be skipped
  // and the case would still pass.
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(FModel.rowCount(), 1);
  EXPECT_EQ(FModel.Info(0), nullptr);
  EXPECT_TRUE(FModel.UrlFirstRowFree());
}

// Views keep per-row bookkeeping; at the bound the contents move, not the rows.
TEST_F(UrlListModel, AtTheBoundContentsShiftWithoutRemovingRows) {
  // A bound of 5 leaves room for four rows, so ids 0 to 3 fill the list and the next start has to
  // push one out. The spies are set up only afterwards and count that one event.
  StartMany(0, 4, 5);
  QSignalSpy removed(&FModel, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(&FModel, &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(&FModel, &QAbstractItemModel::dataChanged);
  Apply(StartEvent(4), 5);
  EXPECT_EQ(removed.count(), 0);
  EXPECT_EQ(inserted.count(), 0);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
  // All four rows are reported in a single range, because each now shows the request that stood
  // one row below it, and the last shows the new one.
  EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 3);
}

// The two flags ask for the URL and the path. When both are there a newline joins them; when the
// path is missing, the URL stands alone with no newline after it.
TEST_F(UrlListModel, HintHoldsUrlPathOrBoth) {
  Apply(StartEvent(1, "http://a/1"));
  Apply(StartEvent(2, "http://a/2"));
  Apply(FinishEvent(2, 200, 0, "OK", 0, 5, "/cache/2"));
  EXPECT_EQ(FModel.HintText(1, true, true), "http://a/2\n/cache/2");
  EXPECT_EQ(FModel.HintText(1, false, true), "/cache/2");
  EXPECT_EQ(FModel.HintText(1, true, false), "http://a/2");
  EXPECT_EQ(FModel.HintText(0, false, true), "");  // still running: no path yet
  EXPECT_EQ(FModel.HintText(0, true, true), "http://a/1");
}

// A request running when the link went down is never told finished: its hint says why it still
// reads "Downloading...". Requests that came after, or finished after all, say nothing.
TEST_F(UrlListModel, HintOfARowRunningWhenTheLinkWentDown) {
  Apply(StartEvent(1, "http://a/1"));
  Apply(StartEvent(2, "http://a/2"));
  // Marks the requests running at this moment, ids 1 and 2. Id 3 starts later and so gets no note,
  // which is why the order of these calls matters.
  FModel.NoteLinkLost();
  Apply(StartEvent(3, "http://a/3"));
  const QString note = "\nThe link was lost while this request was running.";
  EXPECT_EQ(FModel.HintText(0, true, false), "http://a/1" + note);
  EXPECT_EQ(FModel.HintText(2, true, false), "http://a/3");
  EXPECT_EQ(FModel.CellText(0, TModel::colState), "Downloading...");  // the state stays
  // A finish that arrives after the loss takes the note away again: the hint of row 1 is back to
  // URL and path.
  Apply(FinishEvent(2, 200, 0, "OK", 0, 1, "/c/2"));
  EXPECT_EQ(FModel.HintText(1, true, true), "http://a/2\n/c/2");
}

// A URL of megabytes is kept cut at a bound, visibly and with its whole length, and a list of
// such rows is bounded by bytes before the row bound is reached.
TEST_F(UrlListModel, HugeTextsAreKeptCutAndTheListIsBoundedByBytes) {
  const std::string huge(3 * 1024 * 1024, 'u');
  Apply(StartEvent(1, "http://t/" + huge));
  const QString url = FModel.CellText(0, TModel::colUrl);
  // The 64 characters over the limit leave room for the note about the cut that is added to the
  // kept text.
  EXPECT_LT(static_cast<std::size_t>(url.size()), kMaxKeptTextBytes + 64);
  EXPECT_TRUE(url.startsWith("http://t/uuu"));
  EXPECT_TRUE(url.endsWith(QStringLiteral(" \u2026 [cut: %1 bytes]").arg(huge.size() + 9)))
      << url.right(40).toStdString();
  Apply(FinishEvent(1, 200, 0, huge, 1, 0, "/c/" + huge));
  EXPECT_LT(FModel.Info(0)->FilePath.size(), url.size() + 64);
  EXPECT_LT(FModel.CellText(0, TModel::colResponse).size(), url.size() + 64);
  // The hint has a limit of its own, far below the kept text: twice kMaxHintChars for URL and
  // path, and three characters more, one of them for the newline between.
  EXPECT_LE(FModel.HintText(0, true, true).size(), 2 * TModel::kMaxHintChars + 3);

  // Each row now holds about 3 × 128 KiB of text: far fewer rows than the bound fit a budget of
  // 8 MiB.
  FModel.SetMaxTextBytes(8 * 1024 * 1024);
  // With a row bound of 100000 and 58 more requests, nothing but the byte budget can remove rows
  // here. Each request is started and finished so that it holds all three long texts.
  for (int id = 2; id < 60; ++id) {
    Apply(StartEvent(id, huge), 100000);
    Apply(FinishEvent(id, 200, 0, huge, 1, 0, huge), 100000);
  }
  const int rows = FModel.rowCount();
  // 8 MiB divided by 3 × 128 KiB is about 21 rows; the limits of 15 and 25 leave some slack for
  // the notes and other overhead.
  EXPECT_LT(rows, 25);
  EXPECT_GT(rows, 15);
  EXPECT_EQ(FModel.Info(rows - 1)->Id, 59);  // the oldest went, the newest stayed
  EXPECT_EQ(FSelected, rows - 1);            // and the last row is still followed
  // Ids 1 to 59 were started, so those no longer in a row must all have been counted as pushed
  // out.
  EXPECT_EQ(FModel.PushedOut(), 59 - rows);  // the budget pushed them out
}

TEST(KeptText, CutsAtACharacterBoundary) {
  std::string text(kMaxKeptTextBytes - 1, 'a');
  // Each letter takes two bytes, and only one byte is left below the limit, so the cut would fall
  // inside the first letter. That letter has to go whole, or the kept text would end in broken
  // UTF-8.
  text += "\xd0\x96\xd0\x96";  // "ЖЖ" across the cut
  const QString kept = KeptText(text, QStringLiteral("|%1"));
  // The number put into the note is the full length in bytes, kMaxKeptTextBytes + 3 here, not the
  // length kept.
  EXPECT_EQ(kept, QString(kMaxKeptTextBytes - 1, u'a') + QStringLiteral("|%1").arg(text.size()));
  EXPECT_EQ(KeptText("short", QStringLiteral("|%1")), "short");
}

// Batches change nothing in what the rules do: the same traffic, one event at a time and in
// batches of any size, leaves the same rows and selection.
TEST_F(UrlListModel, BatchesFollowTheRulesOfSingleEvents) {
  for (int bound : {2, 5, 40}) {
    SCOPED_TRACE(bound);
    TUrlListModel single, batched;
    QAbstractItemModelTester tester(&batched,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    int singleSelected = 0, batchSelected = 0;
    // A fixed seed for each bound keeps the traffic the same from run to run, so a failure can be
    // repeated.
    std::mt19937 rng(static_cast<unsigned>(bound) * 7u);
    for (int round = 0; round < 150; ++round) {
      std::vector<TUrlData> events;
      const int size = 1 + static_cast<int>(rng() % 9);
      for (int k = 0; k < size; ++k) {
        // Six ids are few enough that the same one is started again while older rows hold it, and
        // that finishes arrive for ids with no row at all.
        const int id = static_cast<int>(rng() % 6);
        events.push_back(rng() % 2 ? FinishEvent(id, 200) : StartEvent(id));
      }
      if (rng() % 5 == 0)
        singleSelected = batchSelected = static_cast<int>(rng() % batched.rowCount());
      // The single path carries its selection from event to event, while the batch below gets just
      // the starting row and gives one answer for everything.
      for (const TUrlData& e : events) {
        const int r = single.HandleUrlData(e, singleSelected, bound);
        if (r != kKeep) singleSelected = r;
      }
      const int r = batched.HandleUrlDataBatch(events.data(), events.size(), batchSelected, bound);
      if (r != kKeep) batchSelected = r;
      ASSERT_EQ(batched.rowCount(), single.rowCount()) << round;
      ASSERT_EQ(batchSelected, singleSelected) << round;
      // Number and state are enough to tell rows and their progress apart. These two models are
      // given no standing clock, so cells that depend on the time could differ.
      for (int row = 0; row < single.rowCount(); ++row)
        for (int c : {int(TModel::colNumber), int(TModel::colState)})
          ASSERT_EQ(batched.CellText(row, c), single.CellText(row, c)) << round << " " << row;
    }
  }
}

// With a filter the bound still counts every request; the view shows the matching ones in
// order; a selected request stays selected while it is shown, and a selection on the last
// shown row follows the newest match. Checked against a plain transcription of those rules.
TEST_F(UrlListModel, FilteredListMatchesThePlainRulesOverRandomTraffic) {
  for (const char* text : {"is:error", "is:running", "code:5xx -t/3"}) {
    for (int bound : {4, 30}) {
      SCOPED_TRACE(std::string(text) + " bound " + std::to_string(bound));
      TUrlListModel list;
      QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
      const TUrlFilter filter(QString::fromLatin1(text), {});
      int selected = list.SetFilter(filter, 0);
      TReferenceList ref;  // every row, by the unfiltered rules
      // Keyed by row number and not by id, since one id can stand in several rows with different
      // outcomes.
      std::map<long long, bool> failed;
      std::mt19937 rng(static_cast<unsigned>(bound) + static_cast<unsigned>(std::strlen(text)));
      // Restates each filter text as a plain condition, without asking TUrlFilter, so that the
      // model is checked against something independent of it. The numbers come out in rising
      // order, which the lower_bound below relies on.
      const auto shown = [&] {
        std::vector<long long> numbers;
        for (const TReferenceList::TRow& row : ref.Rows) {
          if (!row.Has) continue;
          const bool error = row.Finished && failed[row.Number];
          // The failing code used is always 503, so "code:5xx" means the same as failed. "-t/3"
          // takes out id 3, because the URLs end in the id.
          const bool match = std::string(text) == "is:running" ? !row.Finished
                             : std::string(text) == "is:error" ? error
                                                               : error && row.Id != 3;
          if (match) numbers.push_back(row.Number);
        }
        return numbers;
      };
      long long selectedNumber = -1;  // none
      for (int round = 0; round < 200; ++round) {
        std::vector<long long> before = shown();
        if (!before.empty() && rng() % 6 == 0) {  // the user clicks a shown row
          selected = static_cast<int>(rng() % before.size());
          selectedNumber = before[static_cast<std::size_t>(selected)];
        }
        // A selection on the last shown row moves on with new matches, and an empty view counts as
        // following too, so the first match to appear gets selected.
        const bool followLast = before.empty() ? true : selectedNumber == before.back();
        std::vector<TUrlData> events;
        const int size = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < size; ++k) {
          const int id = static_cast<int>(rng() % 5);
          const bool finish = rng() % 2 == 0;
          const bool error = rng() % 2 == 0;
          events.push_back(finish ? FinishEvent(id, error ? 503 : 200)
                                  : StartEvent(id, "http://t/" + std::to_string(id)));
          // The reference: the newest row of this id finishes.
          if (finish) {
            for (int r = int(ref.Rows.size()) - 1; r >= 0; --r)
              if (ref.Rows[r].Has && ref.Rows[r].Id == id) {
                // Whether the row had finished before is not asked, so a second finish replaces
                // the outcome: 503 followed by 200 takes the row out of "is:error".
                failed[ref.Rows[r].Number] = error;
                break;
              }
          }
          ref.Event(finish, id, bound);
        }
        const int passed = selected;
        // The model sees the events as one batch, while the reference has already taken them one
        // at a time; both must end with the same rows.
        const int r = list.HandleUrlDataBatch(events.data(), events.size(), selected, bound);
        if (r != kKeep) selected = r;

        const std::vector<long long> after = shown();
        ASSERT_EQ(list.rowCount(), int(after.size())) << round;
        for (int row = 0; row < list.rowCount(); ++row)
          ASSERT_EQ(list.CellText(row, TModel::colNumber), QString::number(after[row])) << round;
        // With nothing shown there is no selection to check. The old selectedNumber may stay,
        // since the next round finds the view empty and does not read it.
        if (after.empty()) continue;
        long long want;
        if (followLast) {
          want = after.back();
        } else {
          // Finds the selected request or the next one shown after it. With 7 selected, a view of
          // 5, 7, 9 gives 7, a view of 5, 9 gives 9, and a view of 5, 6 falls back to 6, the last.
          const auto at = std::lower_bound(after.begin(), after.end(), selectedNumber);
          want = at == after.end() ? after.back() : *at;
        }
        auto join = [](const std::vector<long long>& v) {
          std::string s;
          for (long long n : v) s += std::to_string(n) + ",";
          return s;
        };
        ASSERT_EQ(list.CellText(selected, TModel::colNumber), QString::number(want))
            << round << " before " << join(before) << " after " << join(after) << " sel "
            << selectedNumber << " follow " << followLast << " passed " << passed << " got " << r;
        selectedNumber = want;
      }
      // Counts the requests held, hidden ones included; the blank row is not a request and is left
      // out.
      EXPECT_EQ(list.RequestCount(), static_cast<int>(std::count_if(
                                         ref.Rows.begin(), ref.Rows.end(),
                                         [](const TReferenceList::TRow& row) { return row.Has; })));
    }
  }
}

// A filter put in place a slice at a time, while requests come, finish and are pushed out by the
// bound, ends showing what the same filter set at once shows.
TEST_F(UrlListModel, AFilterAppliedGraduallyShowsWhatOneSetAtOnceShows) {
  for (const char* text : {"is:error", "t/1", ""}) {
    SCOPED_TRACE(text);
    TUrlListModel gradual, atOnce;
    QAbstractItemModelTester tester(&gradual,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::mt19937 rng(7);
    int gradualSelected = 0, atOnceSelected = 0;
    // Gives both lists the same event, each with its own selection, so that the way the filter is
    // applied is the one difference between them.
    const auto feed = [&](const TUrlData& e) {
      const int a = gradual.HandleUrlData(e, gradualSelected, 300);
      if (a != kKeep) gradualSelected = a;
      const int b = atOnce.HandleUrlData(e, atOnceSelected, 300);
      if (b != kKeep) atOnceSelected = b;
    };
    // 500 starts against a bound of 300 push out the early ids, so the filter begins on a list
    // that is already full and shifting.
    for (int id = 0; id < 500; ++id) feed(StartEvent(id, "http://t/" + std::to_string(id)));
    const TUrlFilter filter(QString::fromLatin1(text), {});
    gradual.BeginFilter(filter);
    int slices = 0;
    // True means that the whole list has been looked at, but the result is not in place yet: the
    // filter stays pending until ApplyPendingFilter.
    while (!gradual.ContinueFilter(0)) {  // the smallest slice there is
      ++slices;
      for (int k = 0; k < 3; ++k) {
        // Ids up to 599 include some already pushed out and some never started, so finishes
        // without a matching row are part of the mix. New starts use a URL that matches "t/1", so
        // the set of matches grows during the work.
        const int id = static_cast<int>(rng() % 600);
        feed(rng() % 2 ? FinishEvent(id, rng() % 3 ? 200 : 503) : StartEvent(id, "http://t/1x"));
      }
    }
    EXPECT_TRUE(gradual.FilterPending());
    const int selected = gradual.ApplyPendingFilter(gradualSelected);
    atOnce.SetFilter(filter, atOnceSelected);
    EXPECT_FALSE(gradual.FilterPending());
    // The empty text asks nothing of the rows and may be done at the first call, so slices are
    // expected only for the other texts.
    if (*text != 0) EXPECT_GT(slices, 0);
    ASSERT_EQ(gradual.rowCount(), atOnce.rowCount());
    for (int row = 0; row < gradual.rowCount(); ++row)
      ASSERT_EQ(gradual.CellText(row, TModel::colNumber), atOnce.CellText(row, TModel::colNumber))
          << row;
    // The two selections are not compared; it is enough that a list with rows ends up with a row
    // selected.
    if (gradual.rowCount() > 0) EXPECT_GE(selected, 0);
  }
}

TEST_F(UrlListModel, CountsWhatTheBoundPushedOutUntilTheNextClear) {
  for (int id = 0; id < 10; ++id) Apply(StartEvent(id), 5);  // four rows fit
  EXPECT_EQ(FModel.RequestCount(), 4);
  EXPECT_EQ(FModel.PushedOut(), 6);
  // A bound of 3 holds two rows, so two more go and the count rises from 6 to 8. The selection was
  // on the last row and stays there, now row 1.
  EXPECT_EQ(FModel.TrimToBound(3, FSelected), 1);
  EXPECT_EQ(FModel.PushedOut(), 8);
  FModel.SetFilter(TUrlFilter(QStringLiteral("t/nothing"), {}), FSelected);
  EXPECT_EQ(FModel.rowCount(), 0);
  EXPECT_EQ(FModel.RequestCount(), 2);  // hidden, still held
  FModel.ClearList();
  EXPECT_EQ(FModel.PushedOut(), 0);
  EXPECT_EQ(FModel.RequestCount(), 0);
}

TEST_F(UrlListModel, ChangingTheFilterKeepsTheSelectedRequest) {
  for (int id = 0; id < 6; ++id) Apply(StartEvent(id, "http://t/" + std::to_string(id % 2)));
  FSelected = 2;  // number 2, an even one
  // The shown numbers are 0, 2 and 4, so the selected request moves from row 2 to row 1; the check
  // is on its number, not on its row.
  const int even = FModel.SetFilter(TUrlFilter(QStringLiteral("t/0"), {}), FSelected);
  ASSERT_EQ(FModel.rowCount(), 3);
  EXPECT_EQ(FModel.CellText(even, TModel::colNumber), "2");
  // Number 2 is hidden now and the view holds 1, 3 and 5, so the selection goes to the next higher
  // number and not back to 1.
  const int odd = FModel.SetFilter(TUrlFilter(QStringLiteral("t/1"), {}), even);
  EXPECT_EQ(FModel.CellText(odd, TModel::colNumber), "3");  // the next one shown
  // Taking the filter away keeps number 3 selected; the selection does not return to number 2,
  // which was chosen first.
  const int all = FModel.SetFilter(TUrlFilter(), odd);
  EXPECT_EQ(FModel.rowCount(), 6);
  EXPECT_EQ(FModel.CellText(all, TModel::colNumber), "3");
}

}  // namespace
