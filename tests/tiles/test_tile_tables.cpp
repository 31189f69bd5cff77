// SPDX-License-Identifier: GPL-3.0-or-later
// The Zoom levels and Layers tables as models: their rows, the server's zoom mark, the TMS box.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFont>
#include <QLocale>
#include <QSignalSpy>

#include "qt_print.h"
#include "server_events.h"
#include "theme/theme_rules.h"
#include "tiles/layer_table_model.h"
#include "tiles/tms_marks.h"
#include "tiles/zoom_table_model.h"

namespace {

// Finish events go into a TTileStats, a snapshot of its counts is handed to a table model, and the
// cells are read back by role as a view would read them. Finish() changes only the counts, so each
// test has to call SetCounts or SetRows again before the model can show anything new. The locale
// is fixed to US English because the expected texts hold separators and decimal points. Both
// models run under a QAbstractItemModelTester in Fatal mode, so a row inserted or removed without
// the proper signals ends the run.
class TileTables : public ::testing::Test {
 protected:
  // The default locale belongs to the whole process. It is saved before it is replaced and put
  // back in TearDown, or later tests would format their numbers differently.
  void SetUp() override {
    FSavedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override { QLocale::setDefault(FSavedLocale); }

  // Takes a new id on each call, so the same URL given twice counts as two requests. No start
  // event is needed, as the finish carries the URL itself.
  void Finish(const std::string& url, std::uint16_t http, std::uint64_t inet, std::uint64_t cache) {
    FStats.HandleUrlData(FinishEvent(FNextId++, http, inet, cache, 0, url));
  }
  static QString Cell(const QAbstractItemModel& model, int row, int column,
                      int role = Qt::DisplayRole) {
    return model.index(row, column).data(role).toString();
  }

  QLocale FSavedLocale;
  std::int32_t FNextId = 1;
  TTileStats FStats;
  TTmsMarks FMarks;
};

TEST_F(TileTables, ZoomRowsKeepTheirPlaceAndMarkTheServersLevel) {
  TZoomTableModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // These three fall one each into network, cache and both: bytes from the net only, from the
  // cache only, then from each.
  Finish("http://h.example/12/1/1.png", 200, 1024, 0);
  Finish("http://h.example/12/1/1.png", 200, 0, 1024);
  Finish("http://h.example/12/1/2.png", 200, 2048, 2048);
  Finish("http://h.example/3/1/1.png", 503, 0, 0);
  model.SetCounts(FStats.ZoomTotals(), 17);

  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.ZoomOfRow(0), 3);
  EXPECT_EQ(model.ZoomOfRow(1), 12);
  EXPECT_EQ(model.ZoomOfRow(2), 17);  // the server's level, without requests
  using M = TZoomTableModel;
  EXPECT_EQ(Cell(model, 1, M::colZoom), "12");
  EXPECT_EQ(Cell(model, 1, M::colRequests), "3");
  EXPECT_EQ(Cell(model, 1, M::colNetwork), "1");
  EXPECT_EQ(Cell(model, 1, M::colCache), "1");
  EXPECT_EQ(Cell(model, 1, M::colBoth), "1");
  EXPECT_EQ(Cell(model, 1, M::colErrors), "0");
  // Cache and both are hits, so 2 of 3 requests give 66.7%. Counted by bytes it would be 3072 of
  // 6144, which is 50%.
  EXPECT_EQ(Cell(model, 1, M::colHitRatio), "66.7%");
  // 1024 + 1024 + 2048 + 2048 = 6144 bytes: net and cache bytes are added together.
  EXPECT_EQ(Cell(model, 1, M::colBytes), "6.00 Kb");
  EXPECT_EQ(Cell(model, 0, M::colErrors), "1");
  // The server's level: bold on a background of its own, and in words for a screen reader.
  EXPECT_EQ(Cell(model, 2, M::colZoom), "17");
  EXPECT_EQ(Cell(model, 2, M::colZoom, Qt::AccessibleTextRole), "17, any version up to here");
  // Asked in the bytes column, to show that the mark's tool tip is not confined to the zoom cell.
  EXPECT_EQ(Cell(model, 2, M::colBytes, Qt::ToolTipRole),
            "The server takes any version of a tile from its disk up to zoom 17");
  EXPECT_TRUE(model.index(2, M::colBytes).data(Qt::BackgroundRole).isValid());
  // Readable whatever the theme's own text colour.
  EXPECT_GE(ContrastRatio(model.index(2, M::colBytes).data(Qt::BackgroundRole).value<QColor>(),
                          model.index(2, M::colBytes).data(Qt::ForegroundRole).value<QColor>()),
            4.5);
  EXPECT_FALSE(model.index(1, M::colBytes).data(Qt::BackgroundRole).isValid());
  // Without requests there is nothing to divide by, so a dash stands there and not 0%.
  EXPECT_EQ(Cell(model, 2, M::colHitRatio), "\u2014");
  EXPECT_TRUE(model.index(2, M::colRequests).data(Qt::FontRole).value<QFont>().bold());
  // Rows without the mark give an invalid value, which leaves the view to use its own font.
  EXPECT_FALSE(model.index(1, M::colRequests).data(Qt::FontRole).isValid());
  EXPECT_EQ(model.headerData(M::colHitRatio, Qt::Horizontal).toString(), "Hit ratio");

  // A new zoom comes in where it sorts; the mark moves; off marks none.
  Finish("http://h.example/5/1/1.png", 200, 0, 1);
  // Set up after the first fill, so it sees only the updates below. Rows 3, 12, 17 must become 3,
  // 5, 12 by single inserts and removals, because a reset would cost an attached view its
  // selection. 17 goes since it has lost the mark and had no requests.
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  model.SetCounts(FStats.ZoomTotals(), 12);
  EXPECT_EQ(resets.count(), 0);
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.ZoomOfRow(1), 5);
  EXPECT_EQ(Cell(model, 2, M::colZoom, Qt::AccessibleTextRole), "12, any version up to here");
  EXPECT_EQ(model.RowOfZoom(17), -1);
  // 40 is not accepted as a level: MaxZoom() then reads 0, as when the mark is off.
  model.SetCounts(FStats.ZoomTotals(), 40);
  EXPECT_EQ(model.MaxZoom(), 0);
  EXPECT_EQ(Cell(model, 2, M::colZoom, Qt::AccessibleTextRole), "");
  EXPECT_FALSE(model.index(2, M::colZoom).data(Qt::FontRole).isValid());

  FStats.Clear();
  model.SetCounts(FStats.ZoomTotals(), 0);
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(TileTables, LayerRowsCountAndTheirTmsBoxSetsTheMark) {
  // The model works on FMarks through the pointer, so ticking a box is visible there at once.
  TLayerTableModel model(&FMarks);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Finish("http://a.example/3/1/1.png", 200, 0, 10);
  Finish("http://a.example/3/1/2.png", 200, 10, 0);
  Finish("http://b.example/t?quadkey=12", 200, 10, 0);
  model.SetRows(TLayerTableModel::RowsOf(FStats));

  using M = TLayerTableModel;
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(Cell(model, 0, M::colLayer), "http://a.example/{z}/{x}/{y}.png");
  EXPECT_EQ(Cell(model, 0, M::colRequests), "2");
  EXPECT_EQ(Cell(model, 0, M::colTiles), "2");
  EXPECT_EQ(Cell(model, 0, M::colHitRatio), "50.0%");
  // The sort role gives the bare number. Sorting by the shown text would put 10 before 9.
  EXPECT_EQ(model.index(0, M::colRequests).data(M::kSortRole).toULongLong(), 2u);
  EXPECT_EQ(model.index(0, M::colTms).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_TRUE(model.flags(model.index(0, M::colTms)).testFlag(Qt::ItemIsUserCheckable));

  QSignalSpy changed(&model, &TLayerTableModel::tmsChanged);
  ASSERT_TRUE(model.setData(model.index(1, M::colTms), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(FMarks.Contains("http://b.example/t?quadkey={q}"));
  EXPECT_EQ(model.index(1, M::colTms).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  ASSERT_TRUE(model.setData(model.index(1, M::colTms), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(FMarks.Contains("http://b.example/t?quadkey={q}"));
  EXPECT_EQ(changed.count(), 2);
  // Only the TMS box can be written; a count refuses the edit by returning false.
  EXPECT_FALSE(model.setData(model.index(1, M::colRequests), 5, Qt::EditRole));

  // Rows stay where they are as the counts change; a layer whose requests only started is not
  // shown yet.
  Finish("http://b.example/t?quadkey=13", 200, 10, 0);
  // The same tile a second time: the layer goes from 1 to 3 requests but only from 1 to 2 distinct
  // tiles.
  Finish("http://b.example/t?quadkey=13", 200, 10, 0);
  // 999 is far above the ids Finish() hands out here, so this open request cannot be mixed up with
  // one of them.
  FStats.HandleUrlData(StartEvent(999, "http://c.example/3/1/1.png"));
  model.SetRows(TLayerTableModel::RowsOf(FStats));
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(Cell(model, 1, M::colRequests), "3");
  EXPECT_EQ(Cell(model, 1, M::colTiles), "2");

  // A key is shown as plain text, whatever it holds.
  Finish("<b>bold</b>/3/1/1.png", 200, 10, 0);
  model.SetRows(TLayerTableModel::RowsOf(FStats));
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(Cell(model, 2, M::colLayer), "<b>bold</b>/{z}/{x}/{y}.png");
  // Qt shows a tool tip as rich text when it looks like markup, so the key has to be escaped
  // there, while the cell itself keeps it raw.
  EXPECT_TRUE(Cell(model, 2, M::colLayer, Qt::ToolTipRole).contains("&lt;b&gt;bold&lt;/b&gt;"));

  FStats.Clear();
  model.SetRows(TLayerTableModel::RowsOf(FStats));
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
