// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include <memory>
#include <vector>

#include "config/config.h"
#include "link_recorder.h"
#include "localization/gnugettext.h"
#include "monitor/clipboard.h"
#include "monitor/details_pane.h"
#include "monitor/filter_bar.h"
#include "monitor/monitor_page.h"
#include "monitor/url_grid_delegate.h"
#include "monitor/url_list_model.h"
#include "settings_sandbox.h"
#include "theme/theme_rules.h"
#include "url_events.h"
#include "wait_until.h"

namespace {

using TModel = TUrlListModel;

class MonitorPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    FPage = std::make_unique<TMonitorPage>(&FLink);
    FPage->resize(814, 500);
    FPage->show();
    FGrid = FPage->URLGrid;
    FModel = FPage->Model();
  }
  void TearDown() override {
    FPage->pmMonitor->hide();
    QToolTip::hideText();
  }

  void Feed(const TUrlData& data) { FPage->HandleUrlDataBatch(&data, 1); }
  // A bound as the Options page hands it over: stored, then applied to the list.
  void SetBound(int reqBufLen) {
    GUIConf.ReqBufLen = reqBufLen;
    FPage->ApplyReqBufLen(reqBufLen);
  }
  void StartMany(int first, int count) {
    for (int i = first; i < first + count; ++i)
      Feed(StartEvent(i, "http://t/" + std::to_string(i)));
  }
  QPoint Cell(int row, int column) const {
    return FGrid->visualRect(FModel->index(row, column)).center();
  }
  void MoveTo(QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, FGrid->viewport()->mapToGlobal(pos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(FGrid->viewport(), &move);
  }
  void RightClick(QPoint pos) {
    FPage->pmMonitor->hide();
    QTest::mouseClick(FGrid->viewport(), Qt::RightButton, Qt::NoModifier, pos);
  }
  void SelectInView(int row) {
    FGrid->selectionModel()->setCurrentIndex(
        FModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  TSettingsSandbox FSettings;
  TLinkRecorder FLink;
  std::unique_ptr<TMonitorPage> FPage;
  TUrlGridView* FGrid = nullptr;
  TUrlListModel* FModel = nullptr;
};

TEST_F(MonitorPage, BuiltAsDesigned) {
  EXPECT_EQ(FPage->objectName(), "tsMonitor");
  EXPECT_EQ(FGrid->objectName(), "URLGrid");
  ASSERT_EQ(FModel->columnCount(), TModel::ColumnCount);
  // The first eight as they always were; the added ones hidden until asked for.
  for (int c = 0; c < TModel::ColumnCount; ++c) {
    EXPECT_EQ(FGrid->isColumnHidden(c), c >= kOriginalColumnCount) << c;
    if (c < kOriginalColumnCount)
      EXPECT_EQ(FGrid->columnWidth(c), TModel::kDesignColumnWidths[c]) << c;
  }
  EXPECT_EQ(FGrid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
  EXPECT_EQ(FGrid->verticalHeader()->defaultSectionSize(), 16);
  EXPECT_EQ(FGrid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_FALSE(FGrid->verticalHeader()->isVisible());
  EXPECT_EQ(FGrid->horizontalHeader()->height(), 16);
  EXPECT_EQ(FGrid->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(FGrid->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(FGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(FGrid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(FGrid->showGrid());
  EXPECT_EQ(FPage->SelectedRow(), 0);

  EXPECT_TRUE(FPage->sbUrlStart->isChecked());
  EXPECT_FALSE(FPage->sbURLPause->isChecked());
  EXPECT_TRUE(FPage->StartPauseGroup->exclusive());
  EXPECT_EQ(FPage->sbUrlStart->size(), QSize(25, 24));
  EXPECT_EQ(FPage->sbURLPause->size(), QSize(25, 24));
  EXPECT_EQ(FPage->sbURLClear->size(), QSize(24, 24));
  // The hints name the buttons and the keys that do the same.
  EXPECT_EQ(FPage->sbUrlStart->accessibleName(), "Start");
  EXPECT_EQ(FPage->sbURLPause->accessibleName(), "Pause");
  EXPECT_EQ(FPage->sbURLClear->accessibleName(), "Clear list");
  EXPECT_EQ(FPage->sbUrlStart->toolTip(), "Start (Space)");
  EXPECT_EQ(FPage->sbURLPause->toolTip(), "Pause (Space)");
  EXPECT_EQ(FPage->sbURLClear->toolTip(), "Clear list (Ctrl+L)");
  for (QToolButton* b : {FPage->sbUrlStart, FPage->sbURLPause, FPage->sbURLClear}) {
    EXPECT_FALSE(b->icon().pixmap(16, 16).isNull()) << b->objectName().toStdString();
    EXPECT_FALSE(b->accessibleName().isEmpty());
  }

  EXPECT_EQ(FPage->pmMonitor->objectName(), "pmMonitor");
  const QList<QAction*> items = FPage->pmMonitor->actions();
  ASSERT_EQ(items.size(), 7);
  EXPECT_EQ(items[0], FPage->miCopyUrl);
  EXPECT_EQ(items[1], FPage->miCopyCurl);  // the command to fetch it again, after the URL
  EXPECT_EQ(items[2], FPage->miCopyFilePath);
  EXPECT_EQ(items[3], FPage->miCopyRow);
  EXPECT_TRUE(items[4]->isSeparator());
  EXPECT_EQ(items[5], FPage->miShowUrlInHint);
  EXPECT_EQ(items[6], FPage->miShowFilePathInHint);
  EXPECT_EQ(FPage->miCopyCurl->text(), "Copy as cURL command");
  EXPECT_EQ(FPage->miCopyRow->text(), "Copy row");
  EXPECT_EQ(FPage->miCopyRow->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
  EXPECT_EQ(FPage->miCopyUrl->text(), "Copy URL");
  EXPECT_EQ(FPage->miCopyFilePath->text(), "Copy File Path");
  EXPECT_EQ(FPage->miShowUrlInHint->text(), "Show URL in hint");
  EXPECT_EQ(FPage->miShowFilePathInHint->text(), "Show File Path in hint");
  EXPECT_FALSE(FPage->miCopyFilePath->isEnabled());
  EXPECT_TRUE(FPage->miShowUrlInHint->isCheckable());
  EXPECT_TRUE(FPage->miShowFilePathInHint->isCheckable());
  EXPECT_FALSE(FPage->pmMonitor->isVisible());

  EXPECT_EQ(FPage->lblLang->text(), "Language:");
  EXPECT_EQ(FPage->lblLang->buddy(), FPage->cbbLang);
  EXPECT_TRUE(FPage->cbbLang->isEditable());
  EXPECT_EQ(FPage->cbbLang->count(), 0);
}

// The grid, then the language box, then the three buttons; Tab leaves the grid.
TEST_F(MonitorPage, TabOrderFollowsTheLayout) {
  QApplication::setActiveWindow(FPage.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(FPage.get()));
  FGrid->setFocus(Qt::TabFocusReason);
  // Start and Pause are one exclusive pair: one Tab stop, the arrow keys move between them.
  const QList<QWidget*> order = {FPage->cbbLang, FPage->sbUrlStart, FPage->sbURLClear};
  for (QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
  FPage->sbUrlStart->setFocus(Qt::TabFocusReason);
  QTest::keyClick(FPage->sbUrlStart, Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget(), FPage->sbURLPause);
}

// A screen reader's toggle action, a key, the mouse and the program each send the command once.
TEST_F(MonitorPage, EveryWayOfPressingPauseAndStartSendsOnce) {
  const auto toggle = [](QWidget* button) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  };
  toggle(FPage->sbURLPause);
  EXPECT_TRUE(FPage->sbURLPause->isChecked());
  EXPECT_EQ(FLink.Take(), QStringList{"STOP_MONITOR"});
  toggle(FPage->sbUrlStart);
  EXPECT_TRUE(FPage->sbUrlStart->isChecked());
  EXPECT_EQ(FLink.Take(), QStringList{"START_MONITOR"});

  FPage->sbURLPause->setFocus();
  QTest::keyClick(FPage->sbURLPause, Qt::Key_Space);
  EXPECT_EQ(FLink.Take(), QStringList{"STOP_MONITOR"});
  QTest::mouseClick(FPage->sbUrlStart, Qt::LeftButton);
  EXPECT_EQ(FLink.Take(), QStringList{"START_MONITOR"});
  FPage->sbUrlStart->click();  // already down: pressed again all the same
  FPage->sbURLPause->click();
  EXPECT_EQ(FLink.Take(), (QStringList{"START_MONITOR", "STOP_MONITOR"}));
}

TEST_F(MonitorPage, SetHintOptionsSetsTheCheckMarks) {
  FPage->SetHintOptions(true, false);
  EXPECT_TRUE(FPage->miShowUrlInHint->isChecked());
  EXPECT_FALSE(FPage->miShowFilePathInHint->isChecked());
  FPage->SetHintOptions(false, true);
  EXPECT_FALSE(FPage->miShowUrlInHint->isChecked());
  EXPECT_TRUE(FPage->miShowFilePathInHint->isChecked());
}

TEST_F(MonitorPage, EveryPressOfStartOrPauseQueuesItsCommandAndNothingElse) {
  StartMany(0, 2);
  FPage->sbURLPause->click();
  FPage->sbURLPause->click();
  FPage->sbUrlStart->click();
  FPage->sbUrlStart->click();
  EXPECT_EQ(FLink.Lines,
            (QStringList{"STOP_MONITOR", "STOP_MONITOR", "START_MONITOR", "START_MONITOR"}));
  EXPECT_TRUE(FPage->sbUrlStart->isChecked());
  EXPECT_FALSE(FPage->sbURLPause->isChecked());
  EXPECT_EQ(FModel->rowCount(), 2);
  FPage->sbURLPause->click();
  EXPECT_TRUE(FPage->sbURLPause->isChecked());
  EXPECT_FALSE(FPage->sbUrlStart->isChecked());
}

TEST_F(MonitorPage, TheViewFollowsTheLastRow) {
  StartMany(0, 3);
  EXPECT_EQ(FPage->SelectedRow(), 2);
  EXPECT_TRUE(FGrid->selectionModel()->isRowSelected(2, QModelIndex()));
  FPage->HandleUrlDataBatch(nullptr, 0);  // nothing to apply
  EXPECT_EQ(FModel->rowCount(), 3);
}

TEST_F(MonitorPage, TheFollowedLastRowIsScrolledIntoView) {
  StartMany(0, 300);
  QCoreApplication::processEvents();  // the view scrolls once per turn of the event loop
  const QRect last = FGrid->visualRect(FModel->index(299, TModel::colUrl));
  EXPECT_TRUE(FGrid->viewport()->rect().contains(last.center()));
  // An earlier row selected: new rows do not move the view to the bottom.
  SelectInView(10);
  FGrid->scrollTo(FModel->index(10, 0), QAbstractItemView::PositionAtTop);
  QCoreApplication::processEvents();
  StartMany(300, 50);
  QCoreApplication::processEvents();
  EXPECT_TRUE(FGrid->viewport()->rect().contains(FGrid->visualRect(FModel->index(10, 2)).center()));
  EXPECT_EQ(FPage->SelectedRow(), 10);
}

TEST_F(MonitorPage, AtTheBoundTheSelectedIndexStaysInTheView) {
  GUIConf.ReqBufLen = 5;
  StartMany(0, 4);
  SelectInView(1);
  Feed(StartEvent(4));
  EXPECT_EQ(FPage->SelectedRow(), 1);
  EXPECT_TRUE(FGrid->selectionModel()->isRowSelected(1, QModelIndex()));
  EXPECT_EQ(FModel->CellText(1, TModel::colNumber), "2");
  // The oldest row selected: it goes, and the next one is the selected row 0.
  SelectInView(0);
  Feed(StartEvent(5));
  EXPECT_EQ(FPage->SelectedRow(), 0);
  EXPECT_TRUE(FGrid->selectionModel()->isRowSelected(0, QModelIndex()));
  EXPECT_EQ(FModel->CellText(0, TModel::colNumber), "2");
}

TEST_F(MonitorPage, CtrlClickDoesNotLeaveTheListWithoutSelection) {
  StartMany(0, 3);
  QTest::mouseClick(FGrid->viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(2, 1));
  EXPECT_TRUE(FGrid->selectionModel()->isRowSelected(2, QModelIndex()));
}

TEST_F(MonitorPage, LoweringTheBoundDropsTheOldestRowsAtOnce) {
  GUIConf.ReqBufLen = 1000;
  StartMany(0, 300);
  ASSERT_EQ(FPage->SelectedRow(), 299);
  SetBound(150);
  ASSERT_EQ(FModel->rowCount(), 149);
  EXPECT_EQ(FModel->CellText(0, TModel::colNumber), "151");
  EXPECT_EQ(FPage->SelectedRow(), 148);  // the last row stays the selected last row
  SetBound(5000);
  EXPECT_EQ(FModel->rowCount(), 149);
}

TEST_F(MonitorPage, HintIsPlainTextWithUrlAndPath) {
  const std::string url = "http://t/<b>bold</b>";
  const std::string path = "/cache/<img src=\"x.png\">";
  Feed(StartEvent(1, url));
  Feed(FinishEvent(1, 200, 0, "OK", 10, 0, path));
  Feed(StartEvent(2, "http://t/2"));
  const QString expected = QString::fromStdString(url + "\n" + path);

  MoveTo(Cell(0, TModel::colUrl));
  EXPECT_EQ(FGrid->HintText(), expected);
  const QPoint pos = Cell(0, TModel::colUrl);
  QHelpEvent help(QEvent::ToolTip, pos, FGrid->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(FGrid->viewport(), &help);
  ASSERT_TRUE(QToolTip::isVisible());
  const QString shown = QToolTip::text();
  EXPECT_FALSE(shown.contains(QStringLiteral("<b>")));
  EXPECT_FALSE(shown.contains(QStringLiteral("<img")));
  QTextDocument doc;
  doc.setHtml(shown);
  EXPECT_EQ(doc.toPlainText(), expected);  // every character shown as it is
}

TEST_F(MonitorPage, HintIsBuiltOncePerRow) {
  FGrid->setColumnWidth(TModel::colTime, 120);  // the time shows whole: no hint of its own
  Feed(StartEvent(1, "http://t/1"));
  Feed(StartEvent(2, "http://t/2"));
  MoveTo(Cell(0, TModel::colUrl));
  EXPECT_EQ(FGrid->HintText(), "http://t/1");
  MoveTo(Cell(0, TModel::colTime));
  EXPECT_EQ(FGrid->HintText(), "");
  MoveTo(Cell(0, TModel::colUrl));
  EXPECT_EQ(FGrid->HintText(), "");  // same row again: not rebuilt
  MoveTo(Cell(1, TModel::colUrl));
  EXPECT_EQ(FGrid->HintText(), "http://t/2");
  // Over the titles the hint is emptied as well.
  QMouseEvent move(QEvent::MouseMove, QPoint(100, 5), QPoint(100, 5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(FGrid->horizontalHeader()->viewport(), &move);
  EXPECT_EQ(FGrid->HintText(), "");
}

TEST_F(MonitorPage, FilePathHintAloneShowsNothingForARunningRow) {
  FGrid->setColumnWidth(TModel::colTime, 120);  // the time shows whole: no hint of its own
  GUIConf.ShowUrlHint = false;
  Feed(StartEvent(1, "http://t/1"));
  Feed(StartEvent(2, "http://t/2"));
  Feed(FinishEvent(2, 200, 0, "OK", 0, 4, "/cache/2"));
  MoveTo(Cell(0, TModel::colUrl));
  EXPECT_EQ(FGrid->HintText(), "");
  MoveTo(Cell(1, TModel::colUrl));
  EXPECT_EQ(FGrid->HintText(), "/cache/2");
  // With both options off the mouse changes nothing.
  GUIConf.ShowFileNameHint = false;
  MoveTo(Cell(1, TModel::colTime));
  EXPECT_EQ(FGrid->HintText(), "/cache/2");
}

TEST_F(MonitorPage, HintOptionsWriteTheSettingsAndEmptyTheHint) {
  FPage->SetHintOptions(true, true);
  Feed(StartEvent(1, "http://t/1"));
  MoveTo(Cell(0, TModel::colUrl));
  ASSERT_FALSE(FGrid->HintText().isEmpty());
  FPage->miShowUrlInHint->trigger();
  EXPECT_FALSE(GUIConf.ShowUrlHint);
  EXPECT_EQ(FGrid->HintText(), "");
  FPage->miShowFilePathInHint->trigger();
  EXPECT_FALSE(GUIConf.ShowFileNameHint);
  FPage->miShowUrlInHint->trigger();
  EXPECT_TRUE(GUIConf.ShowUrlHint);
}

TEST_F(MonitorPage, RightClickOnAnEmptyListOpensNoMenu) {
  RightClick(Cell(0, TModel::colUrl));
  EXPECT_FALSE(FPage->pmMonitor->isVisible());
  EXPECT_FALSE(FPage->miCopyFilePath->isEnabled());
}

TEST_F(MonitorPage, RightClickSelectsTheRowAndEnablesCopyFilePathForAPath) {
  Feed(StartEvent(1, "http://t/1"));
  Feed(StartEvent(2, "http://t/2"));
  Feed(FinishEvent(2, 200, 0, "OK", 0, 9, "/cache/2"));
  Feed(StartEvent(3, "http://t/3"));

  RightClick(Cell(1, TModel::colTime));
  EXPECT_TRUE(FPage->pmMonitor->isVisible());
  EXPECT_TRUE(FPage->miCopyFilePath->isEnabled());
  EXPECT_EQ(FPage->SelectedRow(), 1);

  RightClick(Cell(0, TModel::colState));  // still running
  EXPECT_TRUE(FPage->pmMonitor->isVisible());
  EXPECT_FALSE(FPage->miCopyFilePath->isEnabled());
  EXPECT_EQ(FPage->SelectedRow(), 0);

  RightClick(QPoint(10, FGrid->visualRect(FModel->index(2, 0)).bottom() + 20));  // below the rows
  EXPECT_FALSE(FPage->pmMonitor->isVisible());
  EXPECT_FALSE(FPage->miCopyFilePath->isEnabled());
  EXPECT_EQ(FPage->SelectedRow(), 0);

  FPage->URLGridMouseDown(Qt::LeftButton, Cell(1, TModel::colUrl));  // only the right button counts
  EXPECT_FALSE(FPage->pmMonitor->isVisible());
}

TEST_F(MonitorPage, CopyItemsPutTheSelectedRowOnTheClipboard) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  Feed(StartEvent(1, "http://t/\xd0\xba\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0"));
  Feed(FinishEvent(1, 200, 0, "OK", 0, 9, "/cache/\xd1\x84.png"));
  Feed(StartEvent(2, ""));

  SelectInView(0);
  FPage->miCopyUrl->trigger();
  EXPECT_EQ(clipboard->text(),
            QString::fromUtf8("http://t/\xd0\xba\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0"));
  FPage->miCopyFilePathClick();
  EXPECT_EQ(clipboard->text(), QString::fromUtf8("/cache/\xd1\x84.png"));

  SelectInView(1);
  FPage->miCopyFilePathClick();  // no path: nothing copied
  EXPECT_EQ(clipboard->text(), QString::fromUtf8("/cache/\xd1\x84.png"));
  FPage->miCopyUrl->trigger();
  EXPECT_EQ(clipboard->text(), " ");  // an empty URL shows, and copies, as one space

  SelectInView(0);
  FPage->miCopyCurl->trigger();
  EXPECT_EQ(
      clipboard->text(),
      QString::fromUtf8(
          "curl --globoff -o /dev/null --url 'http://t/\xd0\xba\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0'"));
  FPage->miCopyRow->trigger();
  EXPECT_TRUE(clipboard->text().startsWith("0\t")) << clipboard->text().toStdString();
  EXPECT_EQ(clipboard->text().split(u'\t').size(), 8);

  CopyTextToClipboard(QString());
  EXPECT_TRUE(clipboard->text().isEmpty());
}

TEST_F(MonitorPage, ClearLeavesOneBlankSelectedRowAndKeepsTheCounter) {
  StartMany(0, 3);
  FPage->sbURLClear->click();
  EXPECT_EQ(FModel->rowCount(), 1);
  EXPECT_EQ(FModel->Info(0), nullptr);
  EXPECT_EQ(FPage->SelectedRow(), 0);
  EXPECT_TRUE(FModel->UrlFirstRowFree());
  EXPECT_FALSE(FModel->UrlClearing());
  EXPECT_TRUE(FPage->updatesEnabled());
  EXPECT_TRUE(FLink.Lines.isEmpty());
  Feed(StartEvent(9));
  EXPECT_EQ(FModel->CellText(0, TModel::colNumber), "2");
}

TEST_F(MonitorPage, CellsArePaintedInTheirColours) {
  Feed(StartEvent(1, "u1"));
  Feed(StartEvent(2, "u2"));
  Feed(StartEvent(3, "u3"));
  Feed(FinishEvent(1, 404, 0, "Not Found"));
  Feed(FinishEvent(2, 200, 0, "OK", 0, 5));
  SelectInView(0);  // failed, but selected
  const QImage image = FGrid->viewport()->grab().toImage();
  auto background = [&](int row) {
    const QRect r = FGrid->visualRect(FModel->index(row, TModel::colUrl));
    return QColor(image.pixel(r.right() - 4, r.center().y()));
  };
  EXPECT_EQ(background(0), QColor(166, 202, 240));
  EXPECT_EQ(background(1), QColor(236, 255, 242));
  EXPECT_EQ(background(2), QColor(255, 255, 236));
}

// A dark palette set on the application while the page is up recolours the list at once, with
// no restart: every look takes its dark counterpart, the titles too; the details pane, drawn in
// the palette's own roles, turns dark with it. The light palette brings the old colours back.
TEST_F(MonitorPage, APaletteChangeRecoloursTheList) {
  Feed(StartEvent(1, "u1"));
  Feed(StartEvent(2, "u2"));
  Feed(StartEvent(3, "u3"));
  Feed(FinishEvent(1, 404, 0, "Not Found"));
  Feed(FinishEvent(2, 200, 0, "OK", 0, 5));
  FPage->tbDetails->setChecked(true);
  SelectInView(0);
  // While rows stream in, the grid skips a paint that follows the last within a frame: the screen
  // keeps its picture, but a grab may get the bare background. So the grab is taken again until
  // it shows the colours expected, and the last one taken is the one compared.
  std::vector<QColor> seen;
  const auto backgrounds = [&] {
    const QImage image = FGrid->viewport()->grab().toImage();
    std::vector<QColor> colors;
    for (int row = 0; row < 3; ++row) {
      const QRect r = FGrid->visualRect(FModel->index(row, TModel::colUrl));
      colors.push_back(QColor(image.pixel(r.right() - 4, r.center().y())));
    }
    return colors;
  };
  const QPalette before = QApplication::palette();
  ASSERT_FALSE(IsDarkPalette(before));

  QApplication::setPalette(ThemePalette(TTheme::Dark));
  QCoreApplication::processEvents();
  const TRowColorTable dark =
      MakeRowColorTable(ThemePalette(TTheme::Dark).color(QPalette::Base), true);
  const auto look = [](TRowLook l) { return static_cast<std::size_t>(l); };
  const std::vector<QColor> darkRows = {dark[look(TRowLook::Selected)].Background,
                                        dark[look(TRowLook::FinishedCache)].Background,
                                        dark[look(TRowLook::InProgress)].Background};
  WaitUntil([&] { return (seen = backgrounds()) == darkRows; });
  EXPECT_EQ(seen, darkRows);
  EXPECT_EQ(FModel->Colors(0, false).Text, dark[look(TRowLook::Error)].Text);
  EXPECT_EQ(FModel->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
            dark[look(TRowLook::Blank)].Text);
  EXPECT_TRUE(IsDarkColor(FPage->pnlDetails->memDetails->palette().color(QPalette::Base)));
  EXPECT_GE(ContrastRatio(FPage->pnlDetails->memDetails->palette().color(QPalette::Text),
                          FPage->pnlDetails->memDetails->palette().color(QPalette::Base)),
            4.5);

  QApplication::setPalette(before);
  QCoreApplication::processEvents();
  const std::vector<QColor> lightRows = {QColor(166, 202, 240), QColor(236, 255, 242),
                                         QColor(255, 255, 236)};
  WaitUntil([&] { return (seen = backgrounds()) == lightRows; });
  EXPECT_EQ(seen, lightRows);
  EXPECT_FALSE(IsDarkColor(FPage->pnlDetails->memDetails->palette().color(QPalette::Base)));
}

// What the list holds and shows, and what the bound pushed out, for eyes and screen readers.
TEST_F(MonitorPage, CountSaysWhatIsShownAndWhatWasPushedOut) {
  const auto count = [this] { return FPage->lblListCount->text(); };
  EXPECT_EQ(count(), "Showing 0 of 0");
  EXPECT_EQ(FPage->lblListCount->accessibleName(), "List count");
  SetBound(5);
  StartMany(0, 3);
  EXPECT_TRUE(WaitUntil([&] { return count() == "Showing 3 of 3"; })) << count().toStdString();
  StartMany(3, 4);  // four fit; three go
  EXPECT_TRUE(WaitUntil([&] {
    return count() == "Showing 4 of 4 \u00b7 3 pushed out by the limit";
  })) << count().toStdString();
  EXPECT_EQ(FPage->lblListCount->accessibleDescription(), count());
  FPage->FilterBar->edtFilter->setText("t/6");
  FPage->FinishFilter();
  EXPECT_EQ(count(), "Showing 1 of 4 \u00b7 3 pushed out by the limit");
  FPage->sbURLClear->click();
  EXPECT_EQ(count(), "Showing 0 of 0");
}

// Typing is taken in once the keys pause, not at every key; words past the limit are named in
// the box's hint while they are there.
TEST_F(MonitorPage, TheFilterFollowsTypingAfterAPauseAndNamesIgnoredWords) {
  StartMany(0, 50);
  QLineEdit* box = FPage->FilterBar->edtFilter;
  const QString hint = box->toolTip();
  for (const char* typed : {"t", "t/", "t/4"}) {
    box->setText(QString::fromLatin1(typed));
    EXPECT_EQ(FModel->Filter().Text(), "");  // still the list as it was
  }
  EXPECT_TRUE(WaitUntil([&] { return FModel->Filter().Text() == "t/4"; }));
  EXPECT_EQ(FModel->rowCount(), 11);  // t/4, t/40 .. t/49

  QString words;
  for (int i = 0; i < TUrlFilter::kMaxTerms + 3; ++i) words += QStringLiteral("w%1 ").arg(i);
  box->setText(words);
  EXPECT_TRUE(box->toolTip().startsWith(hint));
  EXPECT_TRUE(
      box->toolTip().endsWith("Only the first 32 different words are used; 3 more are "
                              "ignored."))
      << box->toolTip().toStdString();
  box->setText(QStringLiteral("t/4"));
  EXPECT_EQ(box->toolTip(), hint);
}

// The count's numbers are written the way the language in use writes them.
TEST_F(MonitorPage, CountWritesNumbersTheWayTheLanguageDoes) {
  const QLocale saved;
  QLocale::setDefault(LocaleOfLanguage(QStringLiteral("ru")));
  StartMany(0, 2257);
  const QString grouped = QStringLiteral("2\u00a0257");
  const QString want = "Showing " + grouped + " of " + grouped;
  EXPECT_TRUE(WaitUntil([&] { return FPage->lblListCount->text() == want; }))
      << FPage->lblListCount->text().toStdString();
  QLocale::setDefault(saved);
}

// The pane shows the selected request, and follows the selection.
TEST_F(MonitorPage, DetailsPaneShowsTheSelectedRequest) {
  Feed(StartEvent(1, "http://t/one"));
  Feed(FinishEvent(1, 404, 0, "Not Found", 0, 0, "/cache/one.png"));
  Feed(StartEvent(2, "http://t/two"));
  FPage->tbDetails->click();
  ASSERT_TRUE(FPage->pnlDetails->isVisible());
  const auto text = [this] { return FPage->pnlDetails->memDetails->toPlainText(); };
  EXPECT_TRUE(WaitUntil([&] { return text().contains("http://t/two"); })) << text().toStdString();
  SelectInView(0);
  EXPECT_TRUE(WaitUntil([&] { return text().contains("http://t/one"); })) << text().toStdString();
  EXPECT_TRUE(text().contains("404"));
  EXPECT_TRUE(text().contains("/cache/one.png"));
  FPage->tbDetails->click();
  EXPECT_FALSE(FPage->pnlDetails->isVisible());
}

// The pane shows the selected row as it is now: a change of that row reaches it, a list that
// follows new rows shows the newest, and a request that left the list is shown as gone.
TEST_F(MonitorPage, DetailsPaneFollowsTheSelectedRowAsItChanges) {
  FPage->tbDetails->click();
  const auto text = [this] { return FPage->pnlDetails->memDetails->toPlainText(); };
  Feed(StartEvent(1, "http://t/one"));
  ASSERT_TRUE(WaitUntil([&] { return text().contains("Downloading..."); })) << text().toStdString();
  Feed(FinishEvent(1, 200, 0, "OK", 33564, 0));
  EXPECT_TRUE(WaitUntil([&] { return text().contains("Ready"); })) << text().toStdString();
  EXPECT_TRUE(text().contains("33,564") || text().contains("33564")) << text().toStdString();

  // At the bound the contents shift under the followed last row: the pane keeps up with it.
  SetBound(5);
  for (int id = 2; id < 40; ++id) {
    Feed(StartEvent(id, "http://t/" + std::to_string(id)));
    const QString number = FModel->CellText(FPage->SelectedRow(), TModel::colNumber);
    ASSERT_TRUE(WaitUntil([&] { return text().startsWith("Number: " + number + "\n"); }))
        << id << " " << text().toStdString();
  }

  // The selected request leaves what the filter shows: the pane says so.
  FPage->FilterBar->edtFilter->setText("is:running t/39");
  FPage->FinishFilter();
  ASSERT_EQ(FModel->rowCount(), 1);
  SelectInView(0);
  ASSERT_TRUE(WaitUntil([&] { return text().contains("http://t/39"); }));
  Feed(FinishEvent(39, 200));
  EXPECT_TRUE(WaitUntil([&] {
    return text().startsWith("This request is no longer in the list.");
  })) << text().toStdString();
  EXPECT_FALSE(FPage->pnlDetails->btnOpenFolder->isEnabled());
}

// A cell shapes only what can show: the start of a left-aligned text, the end of a right-aligned
// one, a few hundred characters at most.
TEST(ShownPart, CutsWhatCannotShow) {
  const QString longText = QString(70000, u'x') + "END";
  const QString shown = ShownPart(longText, 600, 6);
  EXPECT_LE(shown.size(), 600 / 2 + 2);
  EXPECT_TRUE(longText.startsWith(shown));
  EXPECT_EQ(ShownPart("short", 600, 6), "short");
  EXPECT_FALSE(ShownPart(longText, 600, 0).isEmpty());  // no width known
}

// A number, a state or a response wider than its column shows its start and a visible "…",
// never its last digits as if they were the whole number; the hint over it holds it whole.
TEST_F(MonitorPage, TextsTooWideForTheirColumnAreElidedAndWholeInTheHint) {
  Feed(StartEvent(1, "http://t/big"));
  Feed(FinishEvent(1, 404, 0, "Not Found", 6545909276u, 0));
  Feed(StartEvent(2, "http://t/running"));
  for (int c : {TModel::colTotal, TModel::colInet, TModel::colState, TModel::colResponse})
    FGrid->setColumnWidth(c, 48);
  FGrid->viewport()->grab();  // painted offscreen as on screen
  auto* delegate = static_cast<TUrlGridDelegate*>(FGrid->itemDelegate());
  const auto drawn = [&](int row, int column) {
    return delegate->DrawnText(FModel->index(row, column), FGrid->font(),
                               FGrid->columnWidth(column));
  };
  const struct {
    int Row, Column;
    QString Whole;
  } cases[] = {{0, TModel::colTotal, "6545909276"},
               {0, TModel::colInet, "6545909276"},
               {0, TModel::colResponse, "404 Not Found"},
               {1, TModel::colState, "Downloading..."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Whole.toStdString());
    const QString shown = drawn(c.Row, c.Column);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(c.Whole.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(FGrid->fontMetrics().horizontalAdvance(shown), 48 - 2 * kCellTextMargin);
    MoveTo(Cell(c.Row, c.Column));
    EXPECT_EQ(FGrid->HintText(), c.Whole);
  }
  // A text that fits is drawn as it is, and leaving the cut cell takes its hint away.
  EXPECT_EQ(drawn(0, TModel::colNumber), "0");
  MoveTo(Cell(0, TModel::colNumber));
  EXPECT_EQ(FGrid->HintText(), "");
  // The URL is cut at the edge as before: its own hint tells it whole.
  FGrid->setColumnWidth(TModel::colUrl, 30);
  EXPECT_FALSE(drawn(0, TModel::colUrl).endsWith(QChar(0x2026)));
}

// Stored widths are kept as they are; with none stored the byte columns fit ten digits.
TEST_F(MonitorPage, ByteColumnsFitTenDigitsOnlyWhenNoWidthIsStored) {
  const int tenDigits = FGrid->fontMetrics().horizontalAdvance(QStringLiteral("0000000000"));
  FPage->ApplyStoredColumnWidths({});
  for (int c : {TModel::colTotal, TModel::colInet, TModel::colCache})
    EXPECT_GE(FGrid->columnWidth(c), tenDigits + 2 * kCellTextMargin) << c;
  EXPECT_EQ(FGrid->columnWidth(TModel::colState), 64);
  FPage->ApplyStoredColumnWidths({38, 56, 282, 40, 41, 42});
  EXPECT_EQ(FGrid->columnWidth(TModel::colTotal), 40);
  EXPECT_EQ(FGrid->columnWidth(TModel::colInet), 41);
  EXPECT_EQ(FGrid->columnWidth(TModel::colCache), 42);
}

// ------------------------------------------------------------------ columns and sorting

TEST_F(MonitorPage, TheHeaderMenuShowsAndHidesColumnsAndResetsThem) {
  QHeaderView* header = FGrid->horizontalHeader();
  EXPECT_EQ(header->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_TRUE(header->sectionsMovable());
  EXPECT_EQ(FPage->pmColumns->objectName(), "pmColumns");
  EXPECT_EQ(FPage->miColumns[TModel::colDuration]->objectName(), "miColumnDuration");
  EXPECT_EQ(FPage->miResetColumns->objectName(), "miResetColumns");

  FPage->ShowColumnMenu(QPoint(5, 5));
  EXPECT_TRUE(FPage->pmColumns->isVisible());
  EXPECT_EQ(FPage->miColumns[TModel::colHost]->text(), "Host");
  EXPECT_FALSE(FPage->miColumns[TModel::colHost]->isChecked());
  FPage->miColumns[TModel::colHost]->trigger();
  EXPECT_FALSE(FGrid->isColumnHidden(TModel::colHost));
  EXPECT_EQ(FGrid->columnWidth(TModel::colHost), TModel::kDesignColumnWidths[TModel::colHost]);
  FPage->pmColumns->hide();

  // Everything but the URL hidden: the URL's item cannot be unticked.
  for (int c = 0; c < TModel::ColumnCount; ++c)
    if (c != TModel::colUrl) FPage->SetColumnShown(c, false);
  FPage->ShowColumnMenu(QPoint(5, 5));
  EXPECT_FALSE(FPage->miColumns[TModel::colUrl]->isEnabled());
  EXPECT_TRUE(FPage->miColumns[TModel::colTime]->isEnabled());
  FPage->pmColumns->hide();
  FPage->SetColumnShown(TModel::colUrl, false);
  EXPECT_FALSE(FGrid->isColumnHidden(TModel::colUrl));

  header->moveSection(header->visualIndex(TModel::colState), 0);
  FPage->URLGridTitleClick(TModel::colTime);
  FPage->SetColumnShown(TModel::colHost, true);  // widened while shown, then reset
  FGrid->setColumnWidth(TModel::colHost, 200);
  FPage->miResetColumns->trigger();
  EXPECT_EQ(FPage->ColumnLayout(), DefaultColumnLayout());
  FPage->SetColumnShown(TModel::colHost, true);
  EXPECT_EQ(FGrid->columnWidth(TModel::colHost), TModel::kDesignColumnWidths[TModel::colHost]);
  FPage->SetColumnShown(TModel::colHost, false);
  for (int c = 0; c < kOriginalColumnCount; ++c)  // kept while hidden; the URL fits the rest
    if (c != TModel::colUrl) EXPECT_EQ(FGrid->columnWidth(c), TModel::kDesignColumnWidths[c]) << c;
  EXPECT_FALSE(FModel->Sorted());
}

TEST_F(MonitorPage, ColumnsComeFromTheSettingsAndGoBackOnlyOnceArranged) {
  FPage->StoreMonitorSettings();
  EXPECT_FALSE(GUIConf.ColumnsOrder.has_value());  // a file without [columns] gains none

  GUIConf.ColumnsOrder = QStringLiteral("Zoom,URL,nonsense,URL");
  GUIConf.ColumnsHidden = QStringLiteral("Time,Cache,Host");
  GUIConf.ColumnsSort = QStringLiteral("url");
  GUIConf.ColumnsSortOrder = QStringLiteral("descending");
  GUIConf.ColumnsWidths = QStringLiteral("Zoom:55");
  FPage->LoadMonitorSettings();
  QHeaderView* header = FGrid->horizontalHeader();
  EXPECT_EQ(header->logicalIndex(0), TModel::colZoom);
  EXPECT_EQ(header->logicalIndex(1), TModel::colUrl);
  EXPECT_EQ(header->logicalIndex(2), TModel::colNumber);
  EXPECT_TRUE(FGrid->isColumnHidden(TModel::colTime));
  EXPECT_FALSE(FGrid->isColumnHidden(TModel::colDuration));
  EXPECT_EQ(FGrid->columnWidth(TModel::colZoom), 55);
  EXPECT_EQ(header->sortIndicatorSection(), TModel::colUrl);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_TRUE(FModel->Sorted());

  // urlwin's widths stay the first eight, whatever is hidden or moved.
  EXPECT_EQ(FPage->StoredColumnWidths().size(), kOriginalColumnCount);
  EXPECT_EQ(FPage->StoredColumnWidths()[TModel::colTime], TModel::kDesignColumnWidths[1]);
  FPage->StoreMonitorSettings();
  EXPECT_EQ(GUIConf.ColumnsOrder,
            "Zoom,URL,Number,Time,Total,Inet,Cache,State,Response,Duration,Host");
  EXPECT_EQ(GUIConf.ColumnsHidden, "Time,Cache,Host");
  EXPECT_EQ(GUIConf.ColumnsSort, "URL");
  EXPECT_EQ(GUIConf.ColumnsSortOrder, "descending");
  EXPECT_EQ(GUIConf.ColumnsWidths, "Zoom:55");
}

TEST_F(MonitorPage, TitleClicksSortAndTheListFollowsAtDisplayRate) {
  QHeaderView* header = FGrid->horizontalHeader();
  Feed(StartEvent(0, "http://c.example/"));
  Feed(StartEvent(1, "http://a.example/"));
  Feed(StartEvent(2, "http://b.example/"));
  SelectInView(2);  // b
  const auto numbers = [this] {
    QStringList texts;
    for (int r = 0; r < FModel->rowCount(); ++r) texts << FModel->CellText(r, TModel::colNumber);
    return texts.join(u',');
  };
  const int urlX = header->sectionViewportPosition(TModel::colUrl) + 20;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(urlX, 5));
  EXPECT_EQ(numbers(), "1,2,0");
  EXPECT_EQ(header->sortIndicatorSection(), TModel::colUrl);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(FModel->CellText(FPage->SelectedRow(), TModel::colUrl), "http://b.example/");

  // New and finished rows find their places within a display tick; the selection stays.
  Feed(StartEvent(3, "http://a.example/again"));
  Feed(FinishEvent(2, 200));
  EXPECT_TRUE(WaitUntil([&] { return numbers() == "1,3,2,0"; })) << numbers().toStdString();
  EXPECT_EQ(FModel->CellText(FPage->SelectedRow(), TModel::colUrl), "http://b.example/");
  EXPECT_EQ(FPage->ListCountText(), "Showing 4 of 4");

  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(urlX, 5));
  EXPECT_EQ(numbers(), "0,2,3,1");
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(urlX, 5));
  EXPECT_EQ(numbers(), "0,1,2,3");
  EXPECT_FALSE(FModel->Sorted());
  EXPECT_EQ(header->sortIndicatorSection(), -1);
  EXPECT_EQ(FModel->CellText(FPage->SelectedRow(), TModel::colUrl), "http://b.example/");
}

}  // namespace
