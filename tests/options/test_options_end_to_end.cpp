// SPDX-License-Identifier: GPL-3.0-or-later
// The Options page over a real link to the simulated server on loopback: what the user changes
// arrives at the server as exactly the expected commands, in order, and the server's next
// OPTIONS refills the page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>

#include "config/config.h"
#include "message_box_capture.h"
#include "options/options_page.h"
#include "server_link/soc_thread.h"
#include "server_link/soc_thread_commands.h"
#include "settings_sandbox.h"
#include "sim_process.h"
#include "wait_until.h"
#include "window/window_rules.h"

namespace {

constexpr int kTickMs = 100;  // the window ticks once a second; faster here, same order

class OptionsEndToEnd : public ::testing::Test {
 protected:
  explicit OptionsEndToEnd(QStringList simArgs = {}) : FSimArgs(std::move(simArgs)) {}

  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    FSim = std::make_unique<TSimProcess>(FSimArgs);
    ASSERT_TRUE(FSim->Start());
    FLink = std::make_unique<TSocThread>(&FContext, "127.0.0.1", FSim->Port());
    FCommands = std::make_unique<TSocThreadCommands>(FLink.get());
    // The fates of sent changes on a clock the test moves: verdicts come from the server alone.
    FPage = std::make_unique<TOptionsPage>(FCommands.get(), nullptr, [this] { return FNow; });
    FLink->OnOptions = [this](TSocThread*, const TServerConfig* config) {
      ++FOptionsShown;
      FPage->HandleOptions(config);
    };
    FPage->resize(700, 560);
    FPage->show();
    QApplication::setActiveWindow(FPage.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(FPage.get()));
    FPage->LoadClientSettings();
    FLink->start();
  }

  void TearDown() override {
    if (FLink) FLink->Stop();
    FLink.reset();
    FPage.reset();
  }

  // The window's tick as far as this page is concerned: the options are asked for until they
  // have come, a pending zoom change goes out, and the group follows the link's state.
  void Tick() {
    TLinkSnapshot snapshot;
    snapshot.Connected = FLink->IsConnected();
    snapshot.VersionReceived = true;
    snapshot.MonitorStarted = true;
    snapshot.OptionsReceived = FLink->OptionsReceived;
    const TTickPlan plan = PlanPollTick(snapshot);
    if (plan.RequestOptions) FLink->RequestOptions();
    if (plan.CommitMaxZoom) FPage->CommitPendingMaxZoom();
    FPage->SetServerGroupEnabled(ServerGroupEnabled(FLink->IsConnected(), FLink->OptionsReceived));
  }

  // Runs events and ticks until pred holds.
  bool RunUntil(const std::function<bool()>& pred) {
    QElapsedTimer sinceTick;
    sinceTick.start();
    return WaitUntil([&] {
      if (sinceTick.elapsed() >= kTickMs) {
        Tick();
        sinceTick.restart();
      }
      return pred();
    });
  }

  QStringList SetCommands() const {
    QStringList lines;
    for (const QString& line : FSim->CommandLines())
      if (line.startsWith(QLatin1String("SET_"))) lines << line;
    return lines;
  }
  bool WaitForSetCount(int count) {
    return RunUntil([&] { return SetCommands().size() >= count; });
  }

  static void Type(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  // Text that no key sequence makes here comes in through the input method, as it would.
  static void Compose(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(box, &event);
  }
  static void Click(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  }

  QStringList FSimArgs;
  TSettingsSandbox FSettings;
  std::unique_ptr<TSimProcess> FSim;
  TMessageBoxCapture FBoxes;
  qint64 FNow = 0;
  int FOptionsShown = 0;
  QObject FContext;
  std::unique_ptr<TOptionsPage> FPage;
  std::unique_ptr<TSocThreadCommands> FCommands;
  std::unique_ptr<TSocThread> FLink;
};

TEST_F(OptionsEndToEnd, ChangesReachTheServerInOrderAndReloadRefills) {
  ASSERT_TRUE(RunUntil([&] { return FPage->gbServerOptions->isEnabled(); }));
  // The simulator's own settings.
  EXPECT_EQ(FPage->edtServerPort->MaskedText(), "8008 ");
  EXPECT_EQ(FPage->edtGUIPort->MaskedText().trimmed(), QString::number(FSim->Port()));
  EXPECT_EQ(FPage->trMaxZoom->value(), 17);
  EXPECT_EQ(FPage->lblMaxZoom->text(), "z17");
  EXPECT_TRUE(FPage->chbAnyVer->isChecked());
  EXPECT_FALSE(FPage->chbUpdateRoot->isChecked());
  EXPECT_EQ(FPage->edtTileCachePath->text(), "/var/cache/vantorix/tiles");

  Type(FPage->edtServerPort, "8443");
  Compose(FPage->edtTileCachePath, QString::fromUtf8("/srv/тайлы"));  // leaving the port box
  Click(FPage->chbCacheOnly);                                         // leaving the path box first
  Click(FPage->chbAnyVer);                                            // cleared at 17
  FPage->trMaxZoom->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 5; ++i) QTest::keyClick(FPage->trMaxZoom, Qt::Key_Right);
  ASSERT_TRUE(WaitForSetCount(8));  // the zoom pair goes out with a tick
  // Each SET is answered with OK, after which the group is greyed until the settings are back.
  ASSERT_TRUE(RunUntil([&] { return FPage->gbServerOptions->isEnabled(); }));
  Click(FPage->chbTestTiles);
  ASSERT_TRUE(WaitForSetCount(9));

  EXPECT_EQ(SetCommands(), QStringList({
                               "SET_TEXT_OPTION OPT_SERVERPORT \"8443 \"",
                               QString::fromUtf8("SET_TEXT_OPTION OPT_TILE_PATH \"/srv/тайлы\""),
                               "SET_CHECK_OPTION OPT_CACHEONLY 1",
                               "SET_CHECK_OPTION OPT_UPDATEROOT 0",
                               "SET_CHECK_OPTION OPT_ANYVER 0",
                               "SET_TEXT_OPTION OPT_MAXZOOM \"0\"",
                               "SET_CHECK_OPTION OPT_ANYVER 1",
                               "SET_TEXT_OPTION OPT_MAXZOOM \"5\"",
                               "SET_CHECK_OPTION OPT_TESTTILES 1",
                           }));
  EXPECT_TRUE(FBoxes.Shown.empty());

  // Show something else, as a stale screen would, then ask the server again.
  TServerConfig stale;
  FPage->HandleOptions(&stale);
  ASSERT_EQ(FPage->edtTileCachePath->text(), "");
  const int asked = FSim->CommandLines().count("GET_OPTIONS");
  QTest::mouseClick(FPage->btnReload, Qt::LeftButton);
  // The answer is handed over on this thread, so the next tick still finds it missing.
  Tick();
  EXPECT_FALSE(FPage->gbServerOptions->isEnabled());
  ASSERT_TRUE(RunUntil([&] { return FPage->gbServerOptions->isEnabled(); }));
  EXPECT_GT(FSim->CommandLines().count("GET_OPTIONS"), asked);

  EXPECT_EQ(FPage->edtServerPort->MaskedText(), "8443 ");
  EXPECT_EQ(FPage->edtTileCachePath->text(), QString::fromUtf8("/srv/тайлы"));
  EXPECT_TRUE(FPage->chbCacheOnly->isChecked());
  EXPECT_TRUE(FPage->chbUpdateRoot->isChecked());
  EXPECT_FALSE(FPage->chbUpdateRoot->isEnabled());
  EXPECT_TRUE(FPage->chbAnyVer->isChecked());
  EXPECT_EQ(FPage->trMaxZoom->value(), 5);
  EXPECT_EQ(FPage->lblMaxZoom->text(), "z5");
  EXPECT_TRUE(FPage->chbTestTiles->isChecked());
  EXPECT_EQ(SetCommands().size(), 9);  // refilling sent nothing
}

class OptionsEndToEndRefusing : public OptionsEndToEnd {
 protected:
  OptionsEndToEndRefusing() : OptionsEndToEnd({"--refuse", "OPT_TESTTILES"}) {}
};

// One change the server takes and one it answers with OK but keeps its old value for: the
// markers beside the controls, their accessible descriptions and the status text that follow.
TEST_F(OptionsEndToEndRefusing, OneSettingAppliedAndOneRefused) {
  ASSERT_TRUE(RunUntil([&] { return FPage->gbServerOptions->isEnabled(); }));
  ASSERT_FALSE(FPage->chbTestTiles->isChecked());
  QSignalSpy status(FPage.get(), &TOptionsPage::serverOptionsMessage);

  Type(FPage->edtServerPort, "8443");
  Click(FPage->chbTestTiles);  // leaving the port box first
  for (QLabel* marker : {FPage->mrkServerPort, FPage->mrkTestTiles}) {
    EXPECT_TRUE(marker->isVisible());
    EXPECT_EQ(marker->text(), "sent, waiting");
  }
  EXPECT_EQ(FPage->chbTestTiles->accessibleDescription(), "sent, waiting");

  ASSERT_TRUE(RunUntil([&] { return FPage->mrkTestTiles->text() != "sent, waiting"; }));
  EXPECT_EQ(SetCommands(), QStringList({"SET_TEXT_OPTION OPT_SERVERPORT \"8443 \"",
                                        "SET_CHECK_OPTION OPT_TESTTILES 1"}));
  const QString refused = QStringLiteral("not applied: the server reports off");
  EXPECT_EQ(FPage->mrkTestTiles->text(), refused);
  EXPECT_EQ(FPage->chbTestTiles->accessibleDescription(), refused);
  EXPECT_FALSE(FPage->chbTestTiles->isChecked());  // refilled from what the server kept
  ASSERT_TRUE(RunUntil([&] { return FPage->mrkServerPort->text() != "sent, waiting"; }));
  EXPECT_EQ(FPage->mrkServerPort->text(), "applied");
  EXPECT_EQ(FPage->edtServerPort->accessibleDescription(), "applied");
  EXPECT_EQ(FPage->edtServerPort->MaskedText(), "8443 ");
  ASSERT_EQ(status.size(), 1);
  EXPECT_EQ(status[0][0].toString(), "Not applied (Test tiles content): the server reports off");

  FNow += kFateAppliedMs;
  FPage->PollServerOptionFates();
  EXPECT_TRUE(FPage->mrkServerPort->isHidden());
  EXPECT_EQ(FPage->edtServerPort->accessibleDescription(), "");
  EXPECT_EQ(FPage->mrkTestTiles->text(), refused);

  // The server's next reports change nothing until the box is changed again.
  ASSERT_TRUE(RunUntil([&] { return FPage->gbServerOptions->isEnabled(); }));
  const int shown = FOptionsShown;
  QTest::mouseClick(FPage->btnReload, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return FOptionsShown > shown; }));
  EXPECT_EQ(FPage->mrkTestTiles->text(), refused);
  EXPECT_EQ(status.size(), 1);
}

}  // namespace
