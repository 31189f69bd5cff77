// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window, offscreen, with its settings in a temporary working directory.
#include <gtest/gtest.h>

#include <QAbstractAxis>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QValueAxis>

#include <memory>

#include "config/config.h"
#include "file_dialog_script.h"
#include "language_ui/key_names.h"
#include "live/live_feed.h"
#include "message_box_capture.h"
#include "monitor/details_pane.h"
#include "monitor/filter_bar.h"
#include "monitor/grid_columns.h"
#include "monitor/monitor_page.h"
#include "monitor/url_list_model.h"
#include "options/options_page.h"
#include "server_link/soc_thread.h"
#include "settings_sandbox.h"
#include "sim_process.h"
#include "theme/theme_rules.h"
#include "tiles/tiles_page.h"
#include "tiles/zoom_table_model.h"
#include "traffic/host_table_model.h"
#include "traffic/traffic_chart.h"
#include "traffic/traffic_page.h"
#include "wait_until.h"
#include "window/keys_dialog.h"
#include "window/main_form.h"
#include "window/message_dialog.h"

namespace {

class MainForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    GUIConf.GUIPort = 1;  // nothing listens there unless a test starts the simulator
  }
  void TearDown() override { FForm.reset(); }
  TForm1& Form() {
    if (!FForm) FForm = std::make_unique<TForm1>();
    return *FForm;
  }
  QString Panel(int i) { return Form().StatusPanels[i]->text(); }
  QGroupBox* ServerGroup() { return Form().findChild<QGroupBox*>("gbServerOptions"); }

  TSettingsSandbox FSettings;
  std::unique_ptr<TForm1> FForm;
};

// The limit holds for the whole window, frame included.
void ExpectMinimumOuterSize(TForm1& form) {
  const QSize frame = form.frameGeometry().size() - form.geometry().size();
  EXPECT_EQ(form.minimumSize() + frame, QSize(766, 544));
  EXPECT_GE(form.frameGeometry().width(), 766);
  EXPECT_GE(form.frameGeometry().height(), 544);
}

TEST_F(MainForm, WithoutSettingsOpensAtDesignSizeAndShowsNoConnection) {
  EXPECT_EQ(Form().size(), QSize(814, 541));
  Form().show();
  ExpectMinimumOuterSize(Form());
  EXPECT_EQ(Form().windowTitle(), "Vantoview");
  EXPECT_EQ(Panel(4), "no connection    ");
  EXPECT_EQ(Form().StatusPanels[4]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(Form().StatusPanels[4]->toolTip(), "");  // nothing in the way of the save
  EXPECT_FALSE(ServerGroup()->isEnabled());
}

// A settings file that the end could not save is named at the start, in the status bar.
TEST_F(MainForm, ASettingsFileThatCannotBeWrittenIsNamedInTheStatusBar) {
  ASSERT_TRUE(QDir().mkpath(GUIConfFilePath()));  // a folder where the file should be
  const QString file = QFileInfo(GUIConfFilePath()).absoluteFilePath();
  EXPECT_EQ(
      Form().StatusPanels[4]->toolTip(),
      Qt::convertFromPlainText("The settings cannot be saved to " + file + ": not a regular file"));
}

TEST_F(MainForm, GeometryNeedsBothWidthAndHeight) {
  GUIConf.Width = 900;
  GUIConf.Height = 0;
  GUIConf.Left = 50;
  GUIConf.Top = 60;
  EXPECT_EQ(Form().size(), QSize(814, 541));

  FForm.reset();
  GUIConf.Width = 900;
  GUIConf.Height = 700;
  Form().show();
  EXPECT_EQ(Form().size(), QSize(900, 700));

  Form().resize(100, 100);  // the window cannot be made smaller than the limit
  QCoreApplication::processEvents();
  ExpectMinimumOuterSize(Form());
}

TEST_F(MainForm, StoredWidthsOnlyForTheColumnsStored) {
  GUIConf.ColumnWidths = {40, 60, 300};
  QTableView* grid = Form().findChild<QTableView*>("URLGrid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->columnWidth(0), 40);
  EXPECT_EQ(grid->columnWidth(1), 60);
  for (int c = 3; c < 8; ++c) EXPECT_EQ(grid->columnWidth(c), 64) << c;
}

TEST_F(MainForm, StartAndCloseWritesEverySettingBack) {
  LoadGUIConf();
  GUIConf.GUIPort = 1;
  Form().show();
  Form().resize(900, 650);
  FForm.reset();
  SaveGUIConf();

  QFile file(GUIConfFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  for (const char* key :
       {"ServerAddr=127.0.0.1", "GUIPort=1", "Top=", "Left=", "Width=900", "Height=650",
        "Maximized=0", "OnTop=0", "ShowUrlHint=1", "ShowFileNameHint=1", "ReqBufLen=5000",
        "Column1=38", "Column8=", "lang=ru"})
    EXPECT_TRUE(text.contains(QLatin1String(key))) << key << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1String("Column9")));
  EXPECT_FALSE(text.contains(QLatin1String("[columns]")));  // the list looks as it always did
}

// The stored theme is the window's from its start; a choice on the Options page recolours the
// list at once, with no restart.
TEST_F(MainForm, TheStoredThemeAppliesAtStartAndAChoiceAtOnce) {
  GUIConf.Theme = TTheme::Dark;
  Form();
  EXPECT_TRUE(DarkThemeInUse());
  const auto blank = [this] { return Form().tsMonitor->Model()->Colors(0, false).Background; };
  EXPECT_TRUE(IsDarkColor(blank()));
  EXPECT_EQ(Form().tsOptions->cbbTheme->currentIndex(), 2);
  Form().show();  // a palette change reaches a window through its native one
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  Form().tsOptions->cbbTheme->setCurrentIndex(1);
  EXPECT_EQ(GUIConf.Theme, TTheme::Light);
  EXPECT_FALSE(DarkThemeInUse());
  EXPECT_TRUE(WaitUntil([&] { return !IsDarkColor(blank()); }));
  Form().tsOptions->cbbTheme->setCurrentIndex(0);
  EXPECT_EQ(GUIConf.Theme, TTheme::System);
}

TEST_F(MainForm, LostLinkResetsTheWindowAndAReconnectAsksAgain) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start());
  GUIConf.GUIPort = sim.Port();
  Form().show();

  ASSERT_TRUE(WaitUntil([&] { return Form().windowTitle().startsWith("Vantorix "); }, 8000));
  ASSERT_TRUE(WaitUntil([&] { return ServerGroup()->isEnabled(); }, 8000));
  ASSERT_TRUE(WaitUntil([&] { return Panel(0).startsWith("D: "); }, 8000));
  EXPECT_EQ(Panel(4), QStringLiteral("[127.0.0.1:%1]    ").arg(sim.Port()));

  EXPECT_FALSE(Form().pnlLinkLost->isVisible());
  EXPECT_FALSE(Form().tsOptions->lblServerOptionsState->isVisibleTo(Form().tsOptions));

  const int versions = sim.LogLines().count("GET_VERSION");
  const int options = sim.LogLines().count("GET_OPTIONS");
  sim.Kill();
  ASSERT_TRUE(WaitUntil([&] { return Panel(4) == "no connection    "; }, 8000));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Panel(i).isEmpty()) << i;
  EXPECT_EQ(Form().windowTitle(), "Vantoview");
  EXPECT_FALSE(ServerGroup()->isEnabled());
  // Told across the top of the window, and why the server settings are grey.
  const QString lost = QStringLiteral("Lost connection to 127.0.0.1:%1 ").arg(sim.Port());
  EXPECT_TRUE(Form().pnlLinkLost->isVisible());
  EXPECT_TRUE(Form().lblLinkLost->text().startsWith(lost))
      << Form().lblLinkLost->text().toStdString();
  EXPECT_TRUE(Form().lblLinkLost->text().endsWith(" ago — reconnecting…"));
  EXPECT_EQ(Form().pnlLinkLost->accessibleName(), "Connection to Vantorix");
  EXPECT_EQ(Form().pnlLinkLost->accessibleDescription(), Form().lblLinkLost->text());
  EXPECT_LT(Form().pnlLinkLost->geometry().bottom(), Form().PageControl1->geometry().top());
  QLabel* note = Form().tsOptions->lblServerOptionsState;
  EXPECT_TRUE(note->isVisibleTo(Form().tsOptions));
  EXPECT_TRUE(note->text().startsWith("Not connected to Vantorix")) << note->text().toStdString();
  EXPECT_FALSE(ServerGroup()->isAncestorOf(note));

  ASSERT_TRUE(sim.Restart());
  EXPECT_TRUE(sim.WaitForLogCount("GET_VERSION", versions + 1, 8000));
  EXPECT_TRUE(sim.WaitForLogCount("GET_OPTIONS", options + 1, 8000));
  EXPECT_TRUE(WaitUntil([&] { return ServerGroup()->isEnabled(); }, 8000));
  EXPECT_FALSE(Form().pnlLinkLost->isVisible());
  EXPECT_FALSE(note->isVisibleTo(Form().tsOptions));
}

// Before the first connection the bar says plainly where the window is connecting to.
TEST_F(MainForm, BeforeTheFirstConnectionTheBarNamesTheServer) {
  Form().show();
  EXPECT_FALSE(Form().pnlLinkLost->isVisible());  // the link gets its first tick to connect
  Form().PollTick();
  EXPECT_TRUE(Form().pnlLinkLost->isVisible());
  EXPECT_EQ(Form().lblLinkLost->text(), "Connecting to Vantorix at 127.0.0.1:1…");
  EXPECT_EQ(Form().tsOptions->lblServerOptionsState->text(),
            "Not connected to Vantorix: its settings are shown once it is connected.");
}

// A stored size from a larger screen, or a place on a screen since unplugged, must not leave the
// window huge or out of sight.
TEST_F(MainForm, StoredGeometryIsFittedToTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  GUIConf.Width = 100000;
  GUIConf.Height = 100000;
  Form().show();
  EXPECT_LE(Form().width(), screen.width());
  EXPECT_LE(Form().height(), screen.height());
  ExpectMinimumOuterSize(Form());

  FForm.reset();
  GUIConf.Width = 900;
  GUIConf.Height = 700;
  GUIConf.Left = screen.right() + 5000;
  GUIConf.Top = -8000;
  Form().show();
  EXPECT_EQ(Form().size(), QSize(900, 700));
  EXPECT_TRUE(screen.intersects(Form().frameGeometry()))
      << Form().pos().x() << "," << Form().pos().y();
}

// The lines of the window that connect its parts, each through the real window.

TEST_F(MainForm, ATrackBarMoveGoesOutWithTheWindowsOwnTick) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start());
  GUIConf.GUIPort = sim.Port();
  Form().show();
  ASSERT_TRUE(WaitUntil([&] { return ServerGroup()->isEnabled(); }));
  Form().tsOptions->trMaxZoom->setValue(5);
  EXPECT_TRUE(sim.WaitForLogLine(QStringLiteral("SET_TEXT_OPTION OPT_MAXZOOM \"5\""), kWaitMs));
  const QStringList commands = sim.CommandLines();
  const qsizetype zoom = commands.indexOf(QStringLiteral("SET_TEXT_OPTION OPT_MAXZOOM \"5\""));
  ASSERT_GT(zoom, 0);
  EXPECT_EQ(commands[zoom - 1], "SET_CHECK_OPTION OPT_ANYVER 1");
}

// The server answers OK and keeps its value: the status bar says so over its panels, and stops
// when the box is changed again, unless another message has come since.
TEST_F(MainForm, ARefusedSettingIsToldInTheStatusBar) {
  TSimProcess sim({"--refuse", "OPT_TESTTILES"});
  ASSERT_TRUE(sim.Start());
  GUIConf.GUIPort = sim.Port();
  Form().show();
  ASSERT_TRUE(WaitUntil([&] { return ServerGroup()->isEnabled(); }));
  QCheckBox* testTiles = Form().tsOptions->chbTestTiles;
  ASSERT_FALSE(testTiles->isChecked());
  testTiles->setChecked(true);
  ASSERT_TRUE(WaitUntil([&] { return !Form().statusBar()->currentMessage().isEmpty(); }));
  EXPECT_EQ(Form().statusBar()->currentMessage(),
            "Not applied (Test tiles content): the server reports off");
  EXPECT_FALSE(testTiles->isChecked());
  testTiles->setChecked(true);
  EXPECT_EQ(Form().statusBar()->currentMessage(), "");

  ASSERT_TRUE(WaitUntil([&] { return !Form().statusBar()->currentMessage().isEmpty(); }));
  ASSERT_TRUE(WaitUntil([&] { return ServerGroup()->isEnabled(); }));
  Form().statusBar()->showMessage(QStringLiteral("Saved 3 rows"));
  testTiles->setChecked(true);
  EXPECT_EQ(Form().statusBar()->currentMessage(), "Saved 3 rows");
}

TEST_F(MainForm, ABoundTypedOnTheOptionsPageReachesTheList) {
  Form().show();
  QApplication::setActiveWindow(&Form());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  for (int id = 0; id < 300; ++id) {
    TUrlData data;
    data.Id = id;
    data.Url = "http://t/" + std::to_string(id);
    Form().HandleUrlDataBatch(&data, 1);
  }
  ASSERT_EQ(Form().tsMonitor->Model()->rowCount(), 300);
  Form().PageControl1->setCurrentWidget(Form().tsOptions);
  QLineEdit* box = Form().tsOptions->edtOptReqBufLen;
  box->setFocus(Qt::MouseFocusReason);
  box->setText(QStringLiteral("150"));
  Form().tsOptions->chbAlwaysOnTop->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(GUIConf.ReqBufLen, 150);
  EXPECT_EQ(Form().tsMonitor->Model()->rowCount(), 149);
}

TEST_F(MainForm, StayOnTopAndMaximizedSetThroughTheWindowAreStored) {
  LoadGUIConf();
  GUIConf.GUIPort = 1;
  Form().show();
  Form().PageControl1->setCurrentWidget(Form().tsOptions);
  Form().tsOptions->chbAlwaysOnTop->click();
  EXPECT_TRUE(Form().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  Form().showMaximized();
  QCoreApplication::processEvents();
  FForm.reset();
  SaveGUIConf();
  QFile file(GUIConfFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains(QLatin1String("OnTop=1"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QLatin1String("Maximized=1"))) << text.toStdString();
}

TEST_F(MainForm, AResizeGivesTheUrlColumnTheFreeWidth) {
  Form().show();
  Form().resize(1200, 700);
  QCoreApplication::processEvents();
  const QTableView* grid = Form().tsMonitor->URLGrid;
  QList<int> widths;  // of the shown columns: the added ones start hidden
  for (int c = 0; c < TUrlListModel::ColumnCount; ++c)
    if (!grid->isColumnHidden(c)) widths << grid->columnWidth(c);
  ASSERT_EQ(widths.size(), kOriginalColumnCount);
  const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
  EXPECT_EQ(grid->columnWidth(TUrlListModel::colUrl),
            UrlColumnWidth(grid->width(), widths, TUrlListModel::colUrl, scrollBar));
  EXPECT_GT(grid->columnWidth(TUrlListModel::colUrl), 282 + 300);  // it grew with the window
}

// Ctrl+Tab switches pages wherever the focus is; Tab leaves the grid.
TEST_F(MainForm, KeyboardLeavesTheGridAndSwitchesPages) {
  Form().show();
  QApplication::setActiveWindow(&Form());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  QTableView* grid = Form().tsMonitor->URLGrid;
  grid->setFocus(Qt::TabFocusReason);
  QTest::keyClick(grid, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Form().tsMonitor->cbbLang));
  grid->setFocus(Qt::TabFocusReason);
  QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Form().PageControl1->currentWidget(), Form().tsOptions);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                  Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Form().PageControl1->currentWidget(), Form().tsMonitor);
}

// Controls a keyboard user must reach on a page: shown, enabled, taking Tab focus. Of an
// exclusive pair of buttons only the checked one is a Tab stop; arrows move between them.
std::vector<QWidget*> TabStops(QWidget* page) {
  std::vector<QWidget*> stops;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(page) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
        w->focusProxy() != nullptr)
      continue;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      const bool exclusive =
          button->autoExclusive() || (button->group() != nullptr && button->group()->exclusive());
      if (exclusive && !button->isChecked()) continue;
    }
    stops.push_back(w);
  }
  return stops;
}

// What a screen reader announces for an input: its label's text or its own name.
bool IsNamed(QWidget* w, QWidget* window) {
  if (!w->accessibleName().isEmpty()) return true;
  if (auto* button = qobject_cast<QAbstractButton*>(w))
    return !button->text().isEmpty() || !button->toolTip().isEmpty();
  for (QLabel* label : window->findChildren<QLabel*>())
    if (label->buddy() == w && !label->text().isEmpty()) return true;
  return false;
}

TEST_F(MainForm, EveryControlIsReachedByTabAndNamed) {
  TMessageBoxCapture boxes;  // leaving the port box may complain about the test's port
  Form().show();
  QApplication::setActiveWindow(&Form());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  Form().tsMonitor->tbDetails->setChecked(true);  // the pane's controls count too
  for (int i = 0; i < Form().PageControl1->count(); ++i) {
    Form().PageControl1->setCurrentIndex(i);
    QWidget* page = Form().PageControl1->currentWidget();
    const std::vector<QWidget*> stops = TabStops(page);
    ASSERT_FALSE(stops.empty());
    // One full round of Tab from the page's first stop visits each stop once.
    stops.front()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    for (int step = 0; step < 200; ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      if (QApplication::focusWidget() == visited.front()) break;
      visited.push_back(QApplication::focusWidget());
    }
    ASSERT_EQ(QApplication::focusWidget(), visited.front()) << "Tab never came round";
    for (QWidget* stop : stops) {
      const std::string name = page->objectName().toStdString() + "/" +
                               stop->objectName().toStdString() + " (" +
                               stop->metaObject()->className() + ")";
      EXPECT_EQ(std::count(visited.begin(), visited.end(), stop), 1) << name;
      EXPECT_TRUE(IsNamed(stop, &Form())) << name;
    }
  }
}

// F1 opens a dialog over the window, without a loop of its own; each key it names is bound
// somewhere in the window, Esc and Enter close it.
TEST_F(MainForm, F1ListsTheKeysThatAreBound) {
  Form().show();
  QApplication::setActiveWindow(&Form());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  const auto shown = [this]() -> TKeysDialog* {
    for (TKeysDialog* d : Form().findChildren<TKeysDialog*>())
      if (d->isVisible()) return d;
    return nullptr;
  };
  QTest::keyClick(Form().tsMonitor->URLGrid, Qt::Key_F1);
  TKeysDialog* dialog = shown();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->windowTitle(), "Keyboard shortcuts");

  QList<QKeySequence> bound;
  for (const QShortcut* s : Form().findChildren<QShortcut*>()) bound << s->key();
  for (const QAction* a : Form().findChildren<QAction*>()) bound << a->shortcuts();
  const std::vector<TKeyRow> rows = TForm1::KeyboardShortcutRows();
  ASSERT_EQ(dialog->tblKeys->rowCount(), static_cast<int>(rows.size()));
  for (int row = 0; row < dialog->tblKeys->rowCount(); ++row) {
    const TKeyRow& keys = rows[static_cast<std::size_t>(row)];
    EXPECT_EQ(dialog->tblKeys->item(row, TKeysDialog::colKeys)->text(), KeyNames(keys.Keys));
    EXPECT_EQ(dialog->tblKeys->item(row, TKeysDialog::colWhat)->text(), keys.What);
    for (QKeySequence key : keys.Keys) {
      if (key == QKeySequence(Qt::Key_Escape) || key == QKeySequence(Qt::Key_Space))
        continue;  // handled by the filter box and the list
      if (key == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab))
        key = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab);  // as delivered
      EXPECT_TRUE(bound.contains(key)) << KeyName(key).toStdString();
    }
  }

  for (const Qt::Key close : {Qt::Key_Escape, Qt::Key_Return}) {
    if (shown() == nullptr) QTest::keyClick(Form().tsMonitor->URLGrid, Qt::Key_F1);
    dialog = shown();
    ASSERT_NE(dialog, nullptr);
    QApplication::setActiveWindow(dialog);  // as the desktop does with a new window
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog->tblKeys);
    QTest::keyClick(QApplication::focusWidget(), close);
    EXPECT_EQ(shown(), nullptr) << QKeySequence(close).toString().toStdString();
  }
}

// The keys sit in a column as wide as the longest of them; a narrow dialog wraps the
// descriptions in their own column, never the keys. A screen reader reads every cell.
TEST_F(MainForm, F1DialogKeepsTheKeysInOneColumnAndReadsAloud) {
  TKeysDialog dialog(TForm1::KeyboardShortcutRows());
  dialog.show();
  QCoreApplication::processEvents();
  QTableWidget* table = dialog.tblKeys;
  const auto expectKeysWhole = [table](const char* when) {
    for (int row = 0; row < table->rowCount(); ++row) {
      const QString keys = table->item(row, TKeysDialog::colKeys)->text();
      EXPECT_GE(table->columnWidth(TKeysDialog::colKeys),
                table->fontMetrics().horizontalAdvance(keys))
          << when << ": " << keys.toStdString();
      EXPECT_GE(table->visualItemRect(table->item(row, TKeysDialog::colWhat)).left(),
                table->columnWidth(TKeysDialog::colKeys))
          << when;
    }
  };
  expectKeysWhole("as opened");
  const int oneLine = table->rowHeight(0);
  dialog.resize(dialog.minimumSizeHint().width(), dialog.height());
  QCoreApplication::processEvents();
  expectKeysWhole("narrow");
  int wrapped = 0;
  for (int row = 0; row < table->rowCount(); ++row) wrapped += table->rowHeight(row) > oneLine;
  EXPECT_GT(wrapped, 0) << "a narrow dialog wraps the long descriptions";

  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(table);
  ASSERT_NE(access, nullptr);
  QAccessibleTableInterface* cells = access->tableInterface();
  ASSERT_NE(cells, nullptr);
  ASSERT_EQ(cells->rowCount(), table->rowCount());
  for (int row = 0; row < table->rowCount(); ++row)
    for (int column = 0; column < TKeysDialog::ColumnCount; ++column) {
      QAccessibleInterface* cell = cells->cellAt(row, column);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->text(QAccessible::Name), table->item(row, column)->text());
    }
  EXPECT_FALSE(access->text(QAccessible::Name).isEmpty());
}

// The whole window against a flood of requests: the list takes them, the tick goes on.
TEST_F(MainForm, KeepsUpWithAFlood) {
  TSimProcess sim({"--flood", "60000", "--rate", "0"});
  ASSERT_TRUE(sim.Start());
  GUIConf.GUIPort = sim.Port();
  Form().show();
  // Every event: the flood's starts and finishes.
  EXPECT_TRUE(
      WaitUntil([&] { return Form().LinkThread->Counters().EventsReceived >= 60000; }, 60000));
  EXPECT_EQ(Form().tsMonitor->Model()->rowCount(), GUIConf.ReqBufLen - 1);
  EXPECT_TRUE(WaitUntil([&] { return Panel(0).startsWith("D: "); }));
  EXPECT_TRUE(Form().windowTitle().startsWith("Vantorix "));
  // The same requests reached the traffic statistics: its busiest hosts fill.
  Form().PageControl1->setCurrentWidget(Form().tsTraffic);
  Form().tsTraffic->Refresh();
  EXPECT_GT(Form().tsTraffic->HostModel()->rowCount(), 0);
}

// What a scraper reads of the window's --metrics; the whole answer once the server closes.
QByteArray Scrape(std::uint16_t port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(5000)) return {};
  socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  QByteArray answer;
  while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
    answer += socket.readAll();
  return answer + socket.readAll();
}

// A window serves --metrics itself, from its own link and statistics; a port that another holds
// is said in a message box, and that window runs on without metrics.
TEST_F(MainForm, ServesMetricsOfItsOwnLink) {
  TSimProcess sim({"--flood", "2000", "--rate", "0"});
  ASSERT_TRUE(sim.Start());
  GUIConf.GUIPort = sim.Port();
  TRunOptions run;
  run.Metrics = TListenAddress{QStringLiteral("127.0.0.1"), 0};
  FForm = std::make_unique<TForm1>(run);
  Form().show();
  const std::uint16_t port = Form().MetricsPort();
  ASSERT_NE(port, 0);
  QByteArray body;
  EXPECT_TRUE(WaitUntil(
      [&] {
        body = Scrape(port);
        return body.contains("\nvantorix_up 1\n") &&
               body.contains("vantorix_info{version=\"1.0-sim\"} 1") &&
               body.contains("vantorix_requests_total{source=\"cache\"}") &&
               !body.contains("vantorix_requests_total{source=\"cache\"} 0\n");
      },
      30000))
      << body.toStdString();
  EXPECT_TRUE(body.startsWith("HTTP/1.1 200")) << body.left(200).toStdString();

  TMessageBoxCapture boxes;
  run.Metrics->Port = port;
  TForm1 second(run);
  EXPECT_EQ(second.MetricsPort(), 0);
  const std::vector<TShownMessage> shown = boxes.Take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].Text.startsWith(
      QStringLiteral("The metrics cannot be served at 127.0.0.1:%1").arg(port)))
      << shown[0].Text.toStdString();
  EXPECT_EQ(shown[0].Title, "Metrics");
  EXPECT_TRUE(Scrape(port).contains("vantorix_up"));  // the first window still serves
}

// The Tiles page in the window: fed with the list's events, told the server's "any version"
// level, emptied with the list; a click on it puts its term in the Monitor's filter.
TEST_F(MainForm, TilesPageCountsWhatTheListGetsAndFiltersIt) {
  Form().show();
  const auto request = [&](std::int32_t id, const std::string& url) {
    TUrlData start;
    start.Id = id;
    start.Url = url;
    Form().HandleUrlDataBatch(&start, 1);
    TUrlData finish = start;
    finish.Finished = 1;
    finish.HttpCode = 200;
    finish.CacheBytes = 10;
    Form().HandleUrlDataBatch(&finish, 1);
  };
  request(1, "https://tile.example-osm.test/12/2474/1282.png");
  request(2, "https://tile.example-osm.test/3/4/2.png");
  request(3, "http://example-web.test/index.html");
  TServerConfig options;
  options.AnyVersion = 1;
  options.MaxZoom = 14;
  Form().HandleOptions(&options);

  TTilesPage* page = Form().tsTiles;
  Form().PageControl1->setCurrentWidget(page);
  ASSERT_EQ(page->ZoomModel()->rowCount(), 3);  // 3, 12 and the server's 14
  EXPECT_EQ(page->ZoomModel()->MaxZoom(), 14);
  EXPECT_EQ(Form().PageControl1->tabText(Form().PageControl1->indexOf(page)), "Tiles");

  QLineEdit* filter = Form().tsMonitor->FilterBar->edtFilter;
  filter->setText(QStringLiteral("is:ready z:3"));
  QTableView* zooms = page->tblZooms;
  QTest::mouseClick(zooms->viewport(), Qt::LeftButton, {},
                    zooms->visualRect(zooms->model()->index(1, 1)).center());
  EXPECT_EQ(filter->text(), "is:ready z:12");
  EXPECT_EQ(Form().PageControl1->currentWidget(), Form().tsMonitor);
  EXPECT_EQ(Form().tsMonitor->Model()->DataRowCount(), 1);

  // Off on the server: no level marked.
  options.AnyVersion = 0;
  Form().HandleOptions(&options);
  EXPECT_EQ(page->ZoomModel()->MaxZoom(), 0);

  QTest::mouseClick(Form().tsMonitor->sbURLClear, Qt::LeftButton);
  page->Refresh();
  EXPECT_EQ(page->ZoomModel()->rowCount(), 0);
  EXPECT_EQ(page->SortedLayers()->rowCount(), 0);
}

// The Monitor page's keys, through the real window: each one's effect, and its hint.
TEST_F(MainForm, MonitorShortcuts) {
  TSimProcess sim({"--rate", "0"});
  ASSERT_TRUE(sim.Start());
  GUIConf.GUIPort = sim.Port();
  Form().show();
  QApplication::setActiveWindow(&Form());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  ASSERT_TRUE(sim.WaitForLogLine("START_MONITOR", kWaitMs));
  TMonitorPage* page = Form().tsMonitor;
  for (int id = 0; id < 3; ++id) {
    TUrlData data;
    data.Id = id;
    data.Url = "http://t/" + std::to_string(id);
    Form().HandleUrlDataBatch(&data, 1);
  }
  TUrlData done;
  done.Id = 2;
  done.Finished = 1;
  done.HttpCode = 200;
  done.FilePath = "/cache/t/2.png";
  Form().HandleUrlDataBatch(&done, 1);
  QTableView* grid = page->URLGrid;
  grid->setFocus(Qt::TabFocusReason);

  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://t/2");
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "/cache/t/2.png");

  QTest::keyClick(grid, Qt::Key_Space);  // pause
  EXPECT_TRUE(page->sbURLPause->isChecked());
  QTest::keyClick(grid, Qt::Key_Space);  // and go on
  EXPECT_TRUE(page->sbUrlStart->isChecked());
  EXPECT_TRUE(sim.WaitForLogLine("STOP_MONITOR", kWaitMs));
  EXPECT_TRUE(sim.WaitForLogCount("START_MONITOR", 2, kWaitMs));

  EXPECT_FALSE(page->pnlDetails->isVisible());
  QTest::keyClick(grid, Qt::Key_F3);
  EXPECT_TRUE(page->pnlDetails->isVisible());
  EXPECT_TRUE(page->tbDetails->isChecked());
  QTest::keyClick(grid, Qt::Key_F3);
  EXPECT_FALSE(page->pnlDetails->isVisible());

  QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
  QLineEdit* filter = page->FilterBar->edtFilter;
  EXPECT_EQ(QApplication::focusWidget(), filter);
  QTest::keyClicks(filter, "t/1");
  QTest::keyClick(filter, Qt::Key_Return);  // no pause to wait for
  EXPECT_EQ(page->Model()->rowCount(), 1);
  QTest::keyClick(filter, Qt::Key_C, Qt::ControlModifier);  // the box's own copy, not the URL
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "/cache/t/2.png");
  QTest::keyClick(filter, Qt::Key_Escape);
  EXPECT_TRUE(filter->text().isEmpty());
  EXPECT_EQ(page->Model()->rowCount(), 3);

  QTest::keyClick(filter, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(page->Model()->RequestCount(), 0);

  for (const auto& [control, key] : {std::pair<QWidget*, const char*>{page->sbURLClear, "Ctrl+L"},
                                     {page->sbURLPause, "Space"},
                                     {page->tbDetails, "F3"}})
    EXPECT_TRUE(control->toolTip().contains(QLatin1String(key))) << key;
  EXPECT_TRUE(filter->placeholderText().contains(QLatin1String("Ctrl+F")));
  EXPECT_EQ(page->miCopyUrl->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
  EXPECT_EQ(page->miCopyFilePath->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
}

// After an export the status bar says how many rows went where, then lets the panels back.
TEST_F(MainForm, AnExportIsNotedInTheStatusBarForAWhile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Form().show();
  for (int id = 0; id < 3; ++id) {
    TUrlData data;
    data.Id = id;
    data.Url = "http://t/" + std::to_string(id);
    Form().HandleUrlDataBatch(&data, 1);
  }
  TFileDialogScript dialogs;
  const QString path = dir.filePath(QStringLiteral("list.csv"));
  dialogs.AnswerSave(path);
  Form().tsMonitor->sbURLExport->click();
  ASSERT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(Form().statusBar()->currentMessage(), "Saved 3 rows to " + path);
  EXPECT_EQ(Form().statusBar()->toolTip(), Qt::convertFromPlainText(path));
  EXPECT_TRUE(WaitUntil([&] { return Form().statusBar()->currentMessage().isEmpty(); }));
  EXPECT_TRUE(Form().statusBar()->toolTip().isEmpty());
  EXPECT_TRUE(Form().StatusPanels[4]->isVisible());

  dialogs.AnswerSave(QString());  // cancelled: nothing to say
  Form().tsMonitor->sbURLExport->click();
  EXPECT_TRUE(Form().statusBar()->currentMessage().isEmpty());
}

// At the window's first size the busiest hosts show six or more, and the chart one grid.
TEST_F(MainForm, TrafficPageShowsSixHostsAndOneGridAtTheDefaultSize) {
  TSimProcess sim({"--rate", "0"});  // the statistics count while the link is up
  ASSERT_TRUE(sim.Start());
  GUIConf.GUIPort = sim.Port();
  Form().show();
  ASSERT_TRUE(WaitUntil([&] { return Form().LiveFeed().Link().Up; }));
  for (int id = 0; id < 10; ++id) {
    TUrlData events[2];
    events[0].Id = events[1].Id = id;
    events[0].Url = "http://host" + std::to_string(id) + ".test/tile.png";
    events[1].Finished = 1;
    events[1].HttpCode = 200;
    events[1].InetBytes = 1000;
    Form().HandleUrlDataBatch(events, 2);
  }
  Form().PageControl1->setCurrentWidget(Form().tsTraffic);
  QCoreApplication::processEvents();
  QTableView* hosts = Form().tsTraffic->tblHosts;
  ASSERT_EQ(hosts->model()->rowCount(), 10);
  int whole = 0;
  for (int row = 0; row < hosts->model()->rowCount(); ++row)
    whole += hosts->viewport()->rect().contains(hosts->visualRect(hosts->model()->index(row, 0)));
  EXPECT_GE(whole, 6);
  int grids = 0;
  for (const QAbstractAxis* axis : Form().tsTraffic->chtTraffic->chart()->axes(Qt::Vertical))
    grids += axis->isGridLineVisible();
  EXPECT_EQ(grids, 1);
}

// The details pane open at 100 %: the URL column keeps room to be read, the pane gives way.
TEST_F(MainForm, TheDetailsPaneGivesWayToTheUrlColumn) {
  GUIConf.DetailsPane = true;
  GUIConf.DetailsWidth = 600;
  Form().show();
  Form().resize(1, 1);
  QCoreApplication::processEvents();
  TMonitorPage* page = Form().tsMonitor;
  ASSERT_TRUE(page->pnlDetails->isVisible());
  EXPECT_GE(page->URLGrid->columnWidth(TUrlListModel::colUrl), TMonitorPage::kUrlMinWidth);
  // Every column in sight: none is cut off at the grid's right edge.
  EXPECT_LE(page->URLGrid->horizontalHeader()->length(), page->URLGrid->viewport()->width());
  EXPECT_GE(page->pnlDetails->width(), TMonitorPage::kDetailsMinWidth);
  // Given room, the pane takes its stored width back.
  Form().resize(1600, 800);
  QCoreApplication::processEvents();
  EXPECT_EQ(page->pnlDetails->width(), 600);
}

// The filter, the toggles and the pane come back at the next start.
TEST_F(MainForm, FilterTogglesAndPaneAreKeptAcrossStarts) {
  LoadGUIConf();
  GUIConf.GUIPort = 1;
  Form().show();
  TMonitorPage* page = Form().tsMonitor;
  page->FilterBar->edtFilter->setText("host:tiles -osm");
  page->FilterBar->tbShowError->setChecked(true);
  page->FilterBar->tbFromBoth->setChecked(true);
  page->tbDetails->setChecked(true);
  FForm.reset();
  SaveGUIConf();

  GUIConf = TGUIConf();
  LoadGUIConf();
  GUIConf.GUIPort = 1;
  Form().show();
  page = Form().tsMonitor;
  EXPECT_EQ(page->FilterBar->edtFilter->text(), "host:tiles -osm");
  EXPECT_TRUE(page->FilterBar->tbShowError->isChecked());
  EXPECT_FALSE(page->FilterBar->tbShowReady->isChecked());
  EXPECT_TRUE(page->FilterBar->tbFromBoth->isChecked());
  EXPECT_TRUE(page->tbDetails->isChecked());
  EXPECT_TRUE(page->pnlDetails->isVisible());
  EXPECT_TRUE(page->Model()->Filter().IsActive());
}

// The restart note is an information box; the check messages carry no icon.
TEST(MessageDialog, IconFollowsTheKindAndTextStaysPlain) {
  const auto info = MakeMessageDialog("<b>x</b>", "Information", TMessageKind::Information);
  EXPECT_EQ(info->icon(), QMessageBox::Information);
  EXPECT_EQ(info->textFormat(), Qt::PlainText);
  const auto plain = MakeMessageDialog("x", "Incorrect value", TMessageKind::Plain);
  EXPECT_EQ(plain->icon(), QMessageBox::NoIcon);
  const auto warning = MakeMessageDialog("x", "Settings not saved", TMessageKind::Warning);
  EXPECT_EQ(warning->icon(), QMessageBox::Warning);
}

}  // namespace
