// SPDX-License-Identifier: GPL-3.0-or-later
// The real window on a 1280 × 800 screen at 150 % (QT_SCALE_FACTOR=1.5, set for this program
// alone): it fits, with every page whole or scrolling, and the status bar on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

#include "config/config.h"
#include "monitor/details_pane.h"
#include "monitor/monitor_page.h"
#include "monitor/url_list_model.h"
#include "options/options_page.h"
#include "settings_sandbox.h"
#include "traffic/traffic_page.h"
#include "window/main_form.h"

namespace {

constexpr double kScale = 1.5;

class WindowFit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    GUIConf.GUIPort = 1;  // nothing listens there
    // The environment this program runs in: without it the test would prove nothing.
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), kScale);
    ASSERT_EQ(screen->geometry().size() * kScale, QSize(1280, 800));
  }
  void TearDown() override { FForm.reset(); }
  // The window at its smallest, as a user drags it.
  TForm1& SmallestForm() {
    FForm = std::make_unique<TForm1>();
    FForm->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    QCoreApplication::processEvents();
    FForm->resize(1, 1);
    QCoreApplication::processEvents();
    return *FForm;
  }

  TSettingsSandbox FSettings;
  std::unique_ptr<TForm1> FForm;
};

int Device(int logical) { return static_cast<int>(std::ceil(logical * kScale)); }

TEST_F(WindowFit, TheSmallestWindowFitsTheScreenWithItsStatusBar) {
  TForm1& form = SmallestForm();
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_LE(Device(form.frameGeometry().height()), 740);
  EXPECT_LE(Device(form.minimumSize().height()), 740);
  EXPECT_TRUE(screen.contains(form.frameGeometry()))
      << form.frameGeometry().width() << "x" << form.frameGeometry().height();
  // The status bar at the bottom of the window, whole.
  const QStatusBar* bar = form.statusBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->geometry().bottom(), form.rect().bottom());
  EXPECT_GE(bar->height(), bar->minimumSizeHint().height());
  // Still as wide as the design where the screen has room for it.
  EXPECT_EQ(form.frameGeometry().width(), kMinWindowWidth);
}

// Each page at the smallest window: nothing pressed below its own least size; what does not fit
// scrolls.
TEST_F(WindowFit, EveryPageFitsOrScrolls) {
  TForm1& form = SmallestForm();
  for (int i = 0; i < form.PageControl1->count(); ++i) {
    form.PageControl1->setCurrentIndex(i);
    QCoreApplication::processEvents();
    QWidget* page = form.PageControl1->currentWidget();
    const QSize least = page->minimumSizeHint();
    EXPECT_LE(least.height(), page->height()) << page->objectName().toStdString();
    EXPECT_LE(least.width(), page->width()) << page->objectName().toStdString();
  }
  // The Options page is taller than that: its last box is reached by scrolling.
  TOptionsPage* options = form.tsOptions;
  form.PageControl1->setCurrentWidget(options);
  QCoreApplication::processEvents();
  EXPECT_GT(options->sbxOptions->verticalScrollBar()->maximum(), 0);
  options->sbxOptions->ensureWidgetVisible(options->chbTestTiles);
  EXPECT_FALSE(options->chbTestTiles->visibleRegion().isEmpty());
  // The traffic figures are all there, by scrolling if need be.
  TTrafficPage* traffic = form.tsTraffic;
  form.PageControl1->setCurrentWidget(traffic);
  QCoreApplication::processEvents();
  for (QLabel* figure : {traffic->lblRequestsNow, traffic->lblWrittenAvg, traffic->lblInFlight})
    EXPECT_GE(figure->height(), figure->minimumSizeHint().height())
        << figure->objectName().toStdString();
}

// With the details pane open at the smallest window, the pane gives way to the URL column.
TEST_F(WindowFit, TheDetailsPaneGivesWayToTheUrlColumn) {
  GUIConf.DetailsPane = true;
  GUIConf.DetailsWidth = 600;
  TForm1& form = SmallestForm();
  TMonitorPage* page = form.tsMonitor;
  ASSERT_TRUE(page->pnlDetails->isVisible());
  EXPECT_GE(page->URLGrid->columnWidth(TUrlListModel::colUrl), TMonitorPage::kUrlMinWidth);
  // Every column in sight: none is cut off at the grid's right edge.
  EXPECT_LE(page->URLGrid->horizontalHeader()->length(), page->URLGrid->viewport()->width());
  EXPECT_GE(page->pnlDetails->width(), TMonitorPage::kDetailsMinWidth);
  EXPECT_LT(page->pnlDetails->width(), 600);
}

}  // namespace
