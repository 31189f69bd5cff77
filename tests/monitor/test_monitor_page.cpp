#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include <memory>

#include "config/config.h"
#include "link_recorder.h"
#include "monitor/clipboard.h"
#include "monitor/monitor_page.h"
#include "monitor/url_list_model.h"
#include "settings_sandbox.h"
#include "url_events.h"

namespace {

using M = TUrlListModel;

class MonitorPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    page = std::make_unique<TMonitorPage>(&link);
    page->resize(814, 500);
    page->show();
    grid = page->URLGrid;
    model = page->Model();
  }
  void TearDown() override {
    page->pmMonitor->hide();
    QToolTip::hideText();
  }

  void Feed(const TUrlData& data) { page->HandleUrlData(nullptr, &data); }
  // A bound as the Options page hands it over: stored, then applied to the list.
  void SetBound(int reqBufLen) {
    GUIConf.ReqBufLen = reqBufLen;
    page->ApplyReqBufLen(reqBufLen);
  }
  void StartMany(int first, int count) {
    for (int i = first; i < first + count; ++i)
      Feed(StartEvent(i, "http://t/" + std::to_string(i)));
  }
  QPoint Cell(int row, int column) const {
    return grid->visualRect(model->index(row, column)).center();
  }
  void MoveTo(QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, grid->viewport()->mapToGlobal(pos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
  }
  void RightClick(QPoint pos) {
    page->pmMonitor->hide();
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, pos);
  }
  void SelectInView(int row) {
    grid->selectionModel()->setCurrentIndex(
        model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  TSettingsSandbox FSettings;
  TLinkRecorder link;
  std::unique_ptr<TMonitorPage> page;
  QTableView* grid = nullptr;
  TUrlListModel* model = nullptr;
};

TEST_F(MonitorPageTest, BuiltAsDesigned) {
  EXPECT_EQ(page->objectName(), "tsMonitor");
  EXPECT_EQ(grid->objectName(), "URLGrid");
  ASSERT_EQ(model->columnCount(), M::ColumnCount);
  for (int c = 0; c < M::ColumnCount; ++c)
    EXPECT_EQ(grid->columnWidth(c), M::kDesignColumnWidths[c]) << c;
  EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
  EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 16);
  EXPECT_EQ(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_FALSE(grid->verticalHeader()->isVisible());
  EXPECT_EQ(grid->horizontalHeader()->height(), 16);
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(grid->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(grid->showGrid());
  EXPECT_EQ(page->SelectedRow(), 0);

  EXPECT_TRUE(page->sbUrlStart->isChecked());
  EXPECT_FALSE(page->sbURLPause->isChecked());
  EXPECT_TRUE(page->StartPauseGroup->exclusive());
  EXPECT_EQ(page->sbUrlStart->size(), QSize(25, 24));
  EXPECT_EQ(page->sbURLPause->size(), QSize(25, 24));
  EXPECT_EQ(page->sbURLClear->size(), QSize(24, 24));
  EXPECT_EQ(page->sbUrlStart->toolTip(), "Start");
  EXPECT_EQ(page->sbURLPause->toolTip(), "Pause");
  EXPECT_EQ(page->sbURLClear->toolTip(), "Clear list");
  for (QToolButton* b : {page->sbUrlStart, page->sbURLPause, page->sbURLClear}) {
    EXPECT_FALSE(b->icon().pixmap(16, 16).isNull()) << b->objectName().toStdString();
    EXPECT_FALSE(b->accessibleName().isEmpty());
  }

  EXPECT_EQ(page->pmMonitor->objectName(), "pmMonitor");
  const QList<QAction*> items = page->pmMonitor->actions();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0], page->miCopyUrl);
  EXPECT_EQ(items[1], page->miCopyFilePath);
  EXPECT_TRUE(items[2]->isSeparator());
  EXPECT_EQ(items[3], page->miShowUrlInHint);
  EXPECT_EQ(items[4], page->miShowFilePathInHint);
  EXPECT_EQ(page->miCopyUrl->text(), "Copy URL");
  EXPECT_EQ(page->miCopyFilePath->text(), "Copy File Path");
  EXPECT_EQ(page->miShowUrlInHint->text(), "Show URL in hint");
  EXPECT_EQ(page->miShowFilePathInHint->text(), "Show File Path in hint");
  EXPECT_FALSE(page->miCopyFilePath->isEnabled());
  EXPECT_TRUE(page->miShowUrlInHint->isCheckable());
  EXPECT_TRUE(page->miShowFilePathInHint->isCheckable());
  EXPECT_FALSE(page->pmMonitor->isVisible());

  EXPECT_EQ(page->lblLang->text(), "Language:");
  EXPECT_EQ(page->lblLang->buddy(), page->cbbLang);
  EXPECT_TRUE(page->cbbLang->isEditable());
  EXPECT_EQ(page->cbbLang->count(), 0);
}

TEST_F(MonitorPageTest, SetHintOptionsSetsTheCheckMarks) {
  page->SetHintOptions(true, false);
  EXPECT_TRUE(page->miShowUrlInHint->isChecked());
  EXPECT_FALSE(page->miShowFilePathInHint->isChecked());
  page->SetHintOptions(false, true);
  EXPECT_FALSE(page->miShowUrlInHint->isChecked());
  EXPECT_TRUE(page->miShowFilePathInHint->isChecked());
}

TEST_F(MonitorPageTest, EveryPressOfStartOrPauseQueuesItsCommandAndNothingElse) {
  StartMany(0, 2);
  page->sbURLPause->click();
  page->sbURLPause->click();
  page->sbUrlStart->click();
  page->sbUrlStart->click();
  EXPECT_EQ(link.Lines, (QStringList{"STOP_MONITOR", "STOP_MONITOR", "START_MONITOR",
                                     "START_MONITOR"}));
  EXPECT_TRUE(page->sbUrlStart->isChecked());
  EXPECT_FALSE(page->sbURLPause->isChecked());
  EXPECT_EQ(model->rowCount(), 2);
  page->sbURLPause->click();
  EXPECT_TRUE(page->sbURLPause->isChecked());
  EXPECT_FALSE(page->sbUrlStart->isChecked());
}

TEST_F(MonitorPageTest, TheViewFollowsTheLastRow) {
  StartMany(0, 3);
  EXPECT_EQ(page->SelectedRow(), 2);
  EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, QModelIndex()));
  page->HandleUrlData(nullptr, nullptr);  // nothing to apply
  EXPECT_EQ(model->rowCount(), 3);
}

TEST_F(MonitorPageTest, TheFollowedLastRowIsScrolledIntoView) {
  StartMany(0, 300);
  QCoreApplication::processEvents();  // the view scrolls once per turn of the event loop
  const QRect last = grid->visualRect(model->index(299, M::colUrl));
  EXPECT_TRUE(grid->viewport()->rect().contains(last.center()));
  // An earlier row selected: new rows do not move the view to the bottom.
  SelectInView(10);
  grid->scrollTo(model->index(10, 0), QAbstractItemView::PositionAtTop);
  QCoreApplication::processEvents();
  StartMany(300, 50);
  QCoreApplication::processEvents();
  EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(model->index(10, 2)).center()));
  EXPECT_EQ(page->SelectedRow(), 10);
}

TEST_F(MonitorPageTest, AtTheBoundTheSelectedIndexStaysInTheView) {
  GUIConf.ReqBufLen = 5;
  StartMany(0, 4);
  SelectInView(1);
  Feed(StartEvent(4));
  EXPECT_EQ(page->SelectedRow(), 1);
  EXPECT_TRUE(grid->selectionModel()->isRowSelected(1, QModelIndex()));
  EXPECT_EQ(model->CellText(1, M::colNumber), "2");
  // The oldest row selected: it goes, and the next one is the selected row 0.
  SelectInView(0);
  Feed(StartEvent(5));
  EXPECT_EQ(page->SelectedRow(), 0);
  EXPECT_TRUE(grid->selectionModel()->isRowSelected(0, QModelIndex()));
  EXPECT_EQ(model->CellText(0, M::colNumber), "2");
}

TEST_F(MonitorPageTest, CtrlClickDoesNotLeaveTheListWithoutSelection) {
  StartMany(0, 3);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(2, 1));
  EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, QModelIndex()));
}

TEST_F(MonitorPageTest, LoweringTheBoundDropsTheOldestRowsAtOnce) {
  GUIConf.ReqBufLen = 1000;
  StartMany(0, 300);
  ASSERT_EQ(page->SelectedRow(), 299);
  SetBound(150);
  ASSERT_EQ(model->rowCount(), 149);
  EXPECT_EQ(model->CellText(0, M::colNumber), "151");
  EXPECT_EQ(page->SelectedRow(), 148);  // the last row stays the selected last row
  SetBound(5000);
  EXPECT_EQ(model->rowCount(), 149);
}

TEST_F(MonitorPageTest, HintIsPlainTextWithUrlAndPath) {
  const std::string url = "http://t/<b>bold</b>";
  const std::string path = "/cache/<img src=\"x.png\">";
  Feed(StartEvent(1, url));
  Feed(FinishEvent(1, 200, 0, "OK", 10, 0, path));
  Feed(StartEvent(2, "http://t/2"));
  const QString expected = QString::fromStdString(url + "\n" + path);

  MoveTo(Cell(0, M::colUrl));
  EXPECT_EQ(page->UrlHintText(), expected);
  const QPoint pos = Cell(0, M::colUrl);
  QHelpEvent help(QEvent::ToolTip, pos, grid->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(grid->viewport(), &help);
  ASSERT_TRUE(QToolTip::isVisible());
  const QString shown = QToolTip::text();
  EXPECT_FALSE(shown.contains(QStringLiteral("<b>")));
  EXPECT_FALSE(shown.contains(QStringLiteral("<img")));
  QTextDocument doc;
  doc.setHtml(shown);
  EXPECT_EQ(doc.toPlainText(), expected);  // every character shown as it is
}

TEST_F(MonitorPageTest, HintIsBuiltOncePerRow) {
  Feed(StartEvent(1, "http://t/1"));
  Feed(StartEvent(2, "http://t/2"));
  MoveTo(Cell(0, M::colUrl));
  EXPECT_EQ(page->UrlHintText(), "http://t/1");
  MoveTo(Cell(0, M::colTime));
  EXPECT_EQ(page->UrlHintText(), "");
  MoveTo(Cell(0, M::colUrl));
  EXPECT_EQ(page->UrlHintText(), "");  // same row again: not rebuilt
  MoveTo(Cell(1, M::colUrl));
  EXPECT_EQ(page->UrlHintText(), "http://t/2");
  // Over the titles the hint is emptied as well.
  QMouseEvent move(QEvent::MouseMove, QPoint(100, 5), QPoint(100, 5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(grid->horizontalHeader()->viewport(), &move);
  EXPECT_EQ(page->UrlHintText(), "");
}

TEST_F(MonitorPageTest, FilePathHintAloneShowsNothingForARunningRow) {
  GUIConf.ShowUrlHint = false;
  Feed(StartEvent(1, "http://t/1"));
  Feed(StartEvent(2, "http://t/2"));
  Feed(FinishEvent(2, 200, 0, "OK", 0, 4, "/cache/2"));
  MoveTo(Cell(0, M::colUrl));
  EXPECT_EQ(page->UrlHintText(), "");
  MoveTo(Cell(1, M::colUrl));
  EXPECT_EQ(page->UrlHintText(), "/cache/2");
  // With both options off the mouse changes nothing.
  GUIConf.ShowFileNameHint = false;
  MoveTo(Cell(1, M::colTime));
  EXPECT_EQ(page->UrlHintText(), "/cache/2");
}

TEST_F(MonitorPageTest, HintOptionsWriteTheSettingsAndEmptyTheHint) {
  page->SetHintOptions(true, true);
  Feed(StartEvent(1, "http://t/1"));
  MoveTo(Cell(0, M::colUrl));
  ASSERT_FALSE(page->UrlHintText().isEmpty());
  page->miShowUrlInHint->trigger();
  EXPECT_FALSE(GUIConf.ShowUrlHint);
  EXPECT_EQ(page->UrlHintText(), "");
  page->miShowFilePathInHint->trigger();
  EXPECT_FALSE(GUIConf.ShowFileNameHint);
  page->miShowUrlInHint->trigger();
  EXPECT_TRUE(GUIConf.ShowUrlHint);
}

TEST_F(MonitorPageTest, RightClickOnAnEmptyListOpensNoMenu) {
  RightClick(Cell(0, M::colUrl));
  EXPECT_FALSE(page->pmMonitor->isVisible());
  EXPECT_FALSE(page->miCopyFilePath->isEnabled());
}

TEST_F(MonitorPageTest, RightClickSelectsTheRowAndEnablesCopyFilePathForAPath) {
  Feed(StartEvent(1, "http://t/1"));
  Feed(StartEvent(2, "http://t/2"));
  Feed(FinishEvent(2, 200, 0, "OK", 0, 9, "/cache/2"));
  Feed(StartEvent(3, "http://t/3"));

  RightClick(Cell(1, M::colTime));
  EXPECT_TRUE(page->pmMonitor->isVisible());
  EXPECT_TRUE(page->miCopyFilePath->isEnabled());
  EXPECT_EQ(page->SelectedRow(), 1);

  RightClick(Cell(0, M::colState));  // still running
  EXPECT_TRUE(page->pmMonitor->isVisible());
  EXPECT_FALSE(page->miCopyFilePath->isEnabled());
  EXPECT_EQ(page->SelectedRow(), 0);

  RightClick(QPoint(10, grid->visualRect(model->index(2, 0)).bottom() + 20));  // below the rows
  EXPECT_FALSE(page->pmMonitor->isVisible());
  EXPECT_FALSE(page->miCopyFilePath->isEnabled());
  EXPECT_EQ(page->SelectedRow(), 0);

  page->URLGridMouseDown(Qt::LeftButton, Cell(1, M::colUrl));  // only the right button counts
  EXPECT_FALSE(page->pmMonitor->isVisible());
}

TEST_F(MonitorPageTest, CopyItemsPutTheSelectedRowOnTheClipboard) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  Feed(StartEvent(1, "http://t/\xd0\xba\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0"));
  Feed(FinishEvent(1, 200, 0, "OK", 0, 9, "/cache/\xd1\x84.png"));
  Feed(StartEvent(2, ""));

  SelectInView(0);
  page->miCopyUrl->trigger();
  EXPECT_EQ(clipboard->text(), QString::fromUtf8("http://t/\xd0\xba\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0"));
  page->miCopyFilePathClick();
  EXPECT_EQ(clipboard->text(), QString::fromUtf8("/cache/\xd1\x84.png"));

  SelectInView(1);
  page->miCopyFilePathClick();  // no path: nothing copied
  EXPECT_EQ(clipboard->text(), QString::fromUtf8("/cache/\xd1\x84.png"));
  page->miCopyUrl->trigger();
  EXPECT_EQ(clipboard->text(), " ");  // an empty URL shows, and copies, as one space

  CopyTextToClipboard(QString());
  EXPECT_TRUE(clipboard->text().isEmpty());
}

TEST_F(MonitorPageTest, ClearLeavesOneBlankSelectedRowAndKeepsTheCounter) {
  StartMany(0, 3);
  page->sbURLClear->click();
  EXPECT_EQ(model->rowCount(), 1);
  EXPECT_EQ(model->Info(0), nullptr);
  EXPECT_EQ(page->SelectedRow(), 0);
  EXPECT_TRUE(model->UrlFirstRowFree());
  EXPECT_FALSE(page->UrlClearing());
  EXPECT_TRUE(page->updatesEnabled());
  EXPECT_TRUE(link.Lines.isEmpty());
  Feed(StartEvent(9));
  EXPECT_EQ(model->CellText(0, M::colNumber), "2");
}

TEST_F(MonitorPageTest, CellsArePaintedInTheirColours) {
  Feed(StartEvent(1, "u1"));
  Feed(StartEvent(2, "u2"));
  Feed(StartEvent(3, "u3"));
  Feed(FinishEvent(1, 404, 0, "Not Found"));
  Feed(FinishEvent(2, 200, 0, "OK", 0, 5));
  SelectInView(0);  // failed, but selected
  const QImage image = grid->viewport()->grab().toImage();
  auto background = [&](int row) {
    const QRect r = grid->visualRect(model->index(row, M::colUrl));
    return QColor(image.pixel(r.right() - 4, r.center().y()));
  };
  EXPECT_EQ(background(0), QColor(166, 202, 240));
  EXPECT_EQ(background(1), QColor(236, 255, 242));
  EXPECT_EQ(background(2), QColor(255, 255, 236));
}

}  // namespace
