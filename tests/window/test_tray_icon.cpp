// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon of the real window, offscreen: the tests answer for the desktop that it has a
// tray (or none), and drive the icon's menu and the window's closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <vector>

#include "config/config.h"
#include "live/live_feed.h"
#include "monitor/monitor_page.h"
#include "options/options_page.h"
#include "settings_sandbox.h"
#include "sim_process.h"
#include "wait_until.h"
#include "window/main_form.h"
#include "window/tray_icon.h"

namespace {

// Inside the badge's disc, clear of its mark, at 64 pixels.
constexpr QPoint kBadgeDisc(48, 40);

TEST(TrayBadges, EachStateHasItsOwnBadgeOnTheProgramsIcon) {
  const QImage connected = TrayBadgeImage(TTrayLinkState::Connected, 64);
  const QImage connecting = TrayBadgeImage(TTrayLinkState::Connecting, 64);
  const QImage notAnswering = TrayBadgeImage(TTrayLinkState::NotAnswering, 64);
  QImage plain(64, 64, QImage::Format_ARGB32_Premultiplied);
  plain.fill(Qt::transparent);
  {
    QPainter painter(&plain);
    QIcon(QStringLiteral(":/icons/vantoview.svg")).paint(&painter, QRect(0, 0, 64, 64));
  }
  const QColor icon = plain.pixelColor(kBadgeDisc);
  const QColor discs[] = {connected.pixelColor(kBadgeDisc), connecting.pixelColor(kBadgeDisc),
                          notAnswering.pixelColor(kBadgeDisc)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(discs[i], icon) << i;
    EXPECT_NE(discs[i], QColor(Qt::white)) << i;
    EXPECT_NE(discs[i], discs[(i + 1) % 3]) << i;
  }
  // The rest is the program's icon.
  for (const QImage* badged : {&connected, &connecting, &notAnswering})
    for (QPoint p : {QPoint(8, 8), QPoint(30, 12), QPoint(12, 30), QPoint(20, 20)})
      EXPECT_EQ(badged->pixelColor(p), plain.pixelColor(p)) << p.x() << "," << p.y();
  // Each state has its own white mark on the badge, not only its own colour.
  const auto mark = [](const QImage& badged) {
    std::vector<QPoint> white;
    for (int y = 32; y < 64; ++y)
      for (int x = 32; x < 64; ++x)
        if (badged.pixelColor(x, y) == QColor(Qt::white)) white.emplace_back(x, y);
    return white;
  };
  const std::vector<QPoint> marks[] = {mark(connected), mark(connecting), mark(notAnswering)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(marks[i].empty()) << i;
    EXPECT_NE(marks[i], marks[(i + 1) % 3]) << i;
  }
}

class TrayIcon : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    GUIConf.GUIPort = 1;  // nothing listens there unless a test starts the simulator
    FPrevious = SetTrayAvailableFunc([] { return true; });
  }
  void TearDown() override {
    FForm.reset();
    SetTrayAvailableFunc(FPrevious);
  }
  TForm1& Form() {
    if (!FForm) FForm = std::make_unique<TForm1>();
    return *FForm;
  }
  TTrayIcon& Tray() { return *Form().Tray(); }

  TSettingsSandbox FSettings;
  TTrayAvailableFunc FPrevious = nullptr;
  std::unique_ptr<TForm1> FForm;
};

TEST_F(TrayIcon, ShowsTheLinksStateAndTraffic) {
  TSimProcess sim;
  ASSERT_TRUE(sim.Start());
  GUIConf.GUIPort = sim.Port();
  const QString server = QStringLiteral("127.0.0.1:%1").arg(sim.Port());
  ASSERT_NE(Form().Tray(), nullptr);
  EXPECT_EQ(Tray().TrayIcon->objectName(), "TrayIcon");
  EXPECT_TRUE(Tray().IsShown());
  EXPECT_EQ(Tray().TrayIcon->contextMenu(), Tray().pmTray);
  EXPECT_EQ(Tray().pmTray->objectName(), "pmTray");
  EXPECT_FALSE(Tray().pmTray->accessibleName().isEmpty());
  EXPECT_EQ(Tray().miShowWindow->objectName(), "miShowWindow");
  EXPECT_EQ(Tray().miPauseList->objectName(), "miPauseList");
  EXPECT_EQ(Tray().miQuit->objectName(), "miQuit");
  EXPECT_EQ(Tray().miQuit->text(), "Quit");
  EXPECT_TRUE(Form().tsOptions->chbCloseToTray->isEnabled());

  const auto badge = [this] {
    return Tray().TrayIcon->icon().pixmap(64, 64).toImage().pixelColor(kBadgeDisc);
  };
  ASSERT_TRUE(WaitUntil([&] {
    return Tray().State() == TTrayLinkState::Connected &&
           Tray().TrayIcon->toolTip().contains("requests/s");
  }));
  EXPECT_TRUE(QRegularExpression("^Vantorix at " + QRegularExpression::escape(server) +
                                 "\nconnected\n[0-9,]+ requests/s$")
                  .match(Tray().TrayIcon->toolTip())
                  .hasMatch())
      << Tray().TrayIcon->toolTip().toStdString();
  EXPECT_EQ(badge(), TrayBadgeImage(TTrayLinkState::Connected, 64).pixelColor(kBadgeDisc));

  sim.Kill();
  ASSERT_TRUE(WaitUntil([&] { return Tray().State() == TTrayLinkState::Connecting; }));
  EXPECT_EQ(Tray().TrayIcon->toolTip(), "Vantorix at " + server + "\nconnecting");
  EXPECT_EQ(badge(), TrayBadgeImage(TTrayLinkState::Connecting, 64).pixelColor(kBadgeDisc));
}

TEST_F(TrayIcon, MenuShowsAndHidesTheWindowAndPausesAndStartsTheList) {
  TSimProcess sim({"--rate", "0"});
  ASSERT_TRUE(sim.Start());
  GUIConf.GUIPort = sim.Port();
  Form().show();
  ASSERT_TRUE(sim.WaitForLogLine("START_MONITOR", kWaitMs));
  TMonitorPage* monitor = Form().tsMonitor;
  emit Tray().pmTray->aboutToShow();
  EXPECT_EQ(Tray().miShowWindow->text(), "Hide window");
  EXPECT_EQ(Tray().miPauseList->text(), "Pause list");

  // The list's own buttons, so the list's own commands go out.
  Tray().miPauseList->trigger();
  EXPECT_TRUE(monitor->sbURLPause->isChecked());
  EXPECT_TRUE(sim.WaitForLogLine("STOP_MONITOR", kWaitMs));
  EXPECT_EQ(Tray().miPauseList->text(), "Start list");
  Tray().miPauseList->trigger();
  EXPECT_TRUE(monitor->sbUrlStart->isChecked());
  EXPECT_TRUE(sim.WaitForLogCount("START_MONITOR", 2, kWaitMs));
  EXPECT_EQ(Tray().miPauseList->text(), "Pause list");

  Tray().miShowWindow->trigger();
  EXPECT_FALSE(Form().isVisible());
  EXPECT_EQ(Tray().miShowWindow->text(), "Show window");
  emit Tray().TrayIcon->activated(QSystemTrayIcon::Trigger);  // a click on the icon
  EXPECT_TRUE(Form().isVisible());
  EXPECT_EQ(Tray().miShowWindow->text(), "Hide window");
  emit Tray().TrayIcon->activated(QSystemTrayIcon::Context);  // the menu opens, nothing else
  EXPECT_TRUE(Form().isVisible());

  Form().showMinimized();
  emit Tray().pmTray->aboutToShow();
  EXPECT_EQ(Tray().miShowWindow->text(), "Show window");
  Tray().miShowWindow->trigger();
  EXPECT_TRUE(Form().isVisible());
  EXPECT_FALSE(Form().isMinimized());
}

TEST_F(TrayIcon, ClosingGoesToTheTrayOnlyWhenAskedAndThereIsOne) {
  const auto yes = +[] { return true; };
  const auto no = +[] { return false; };
  const struct {
    TTrayAvailableFunc AtStart;
    TTrayAvailableFunc AtClose;
    bool CloseToTray;
    bool Closes;
  } cases[] = {{yes, yes, true, false},
               {yes, yes, false, true},
               {no, no, true, true},
               {yes, no, true, true}};  // the tray went away meanwhile
  for (const auto& c : cases) {
    SetTrayAvailableFunc(c.AtStart);
    GUIConf.CloseToTray = c.CloseToTray;
    FForm.reset();
    Form().show();
    EXPECT_EQ(Form().Tray() != nullptr, c.AtStart == yes);
    // The box says whether it can work here.
    EXPECT_EQ(Form().tsOptions->chbCloseToTray->isEnabled(), c.AtStart == yes);
    SetTrayAvailableFunc(c.AtClose);
    EXPECT_EQ(Form().close(), c.Closes)
        << (c.AtStart == yes) << (c.AtClose == yes) << c.CloseToTray;
    EXPECT_FALSE(Form().isVisible());
  }
}

// The program's end through the event loop, as it runs: the tray's Quit, and a quit from
// elsewhere (a termination signal, the session), both end it with the window closed to the tray.
TEST_F(TrayIcon, QuitEndsTheProgramWhileItClosesToTheTray) {
  GUIConf.CloseToTray = true;
  for (bool fromTray : {true, false}) {
    FForm.reset();
    Form().show();
    ASSERT_FALSE(Form().close());
    Tray().ToggleWindow();
    ASSERT_TRUE(Form().isVisible());
    QTimer::singleShot(0, &Form(), [this, fromTray] {
      if (fromTray)
        Tray().miQuit->trigger();
      else
        QCoreApplication::quit();
    });
    // A window that refused to close would leave the loop running.
    QTimer::singleShot(kWaitMs, &Form(), [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0) << fromTray;
    EXPECT_FALSE(Form().isVisible());
  }
}

}  // namespace
