// The Options page offscreen: its controls, and what the user's keys and clicks send and store.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <memory>

#include "config/config.h"
#include "link_recorder.h"
#include "message_box_capture.h"
#include "options/options_page.h"
#include "sample_config.h"
#include "server_link/wire/wire_records.h"
#include "settings_sandbox.h"

namespace {

const TShownMessage kBadServerPort{
    QStringLiteral("Incorrect Port number value for \"Vantorix HTTP(S) Port:\"."),
    QStringLiteral("Incorrect value")};
const TShownMessage kBadGuiPort{
    QStringLiteral("Incorrect Port number value for \"Vantorix GUI Port:\"."),
    QStringLiteral("Incorrect value")};
const TShownMessage kBadAddress{
    QStringLiteral("Incorrect IP adress value for \"Vantorix IP:\"."),
    QStringLiteral("Incorrect value")};

class OptionsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    page = std::make_unique<TOptionsPage>(&link);
    page->resize(700, 560);
    page->show();
    QApplication::setActiveWindow(page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  }
  void TearDown() override { page.reset(); }

  // The window's start and a received OPTIONS event, as the tick then enables the group.
  void Start(const TServerConfig& config = SampleConfig()) {
    page->LoadClientSettings();
    page->HandleOptions(nullptr, &config);
    page->SetServerGroupEnabled(true);
  }

  static void Type(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    if (text.isEmpty())
      QTest::keyClick(box, Qt::Key_Delete);
    else
      QTest::keyClicks(box, text);
  }
  // A check box takes a click only on its mark or its text, not on the rest of its row.
  static void Click(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  }
  void Leave() { page->chbAlwaysOnTop->setFocus(Qt::TabFocusReason); }

  TSettingsSandbox FSettings;
  TLinkRecorder link;
  TMessageBoxCapture boxes;
  std::unique_ptr<TOptionsPage> page;
};

TEST_F(OptionsPage, ControlsAsDesigned) {
  EXPECT_EQ(page->objectName(), "tsOptions");
  EXPECT_EQ(page->gbInterface->title(), " Vantoview settings ");
  EXPECT_EQ(page->gbServerOptions->title(), " Vantorix settings ");
  EXPECT_TRUE(page->gbInterface->isEnabled());
  EXPECT_FALSE(page->gbServerOptions->isEnabled());
  EXPECT_EQ(page->edtGUIServerAddr->maxLength(), 15);
  EXPECT_EQ(page->edtOptReqBufLen->inputMask(), "");
  EXPECT_EQ(page->btnReload->text(), "Reload");
  EXPECT_EQ(page->btnReload->toolTip(), "Get Vantorix settings");
  EXPECT_FALSE(page->btnReload->icon().isNull());
  EXPECT_EQ(page->lblMaxZoom->text(), "off");
  EXPECT_EQ(page->trMaxZoom->minimum(), 0);
  EXPECT_EQ(page->trMaxZoom->maximum(), 32);
  EXPECT_EQ(page->trMaxZoom->pageStep(), 8);
  EXPECT_EQ(page->trMaxZoom->value(), 0);
  for (TMaskedEdit* box : {page->edtServerGUIPort, page->edtServerPort, page->edtGUIPort}) {
    EXPECT_EQ(box->MaskedText(), "     ") << box->objectName().toStdString();
    EXPECT_EQ(box->maxLength(), 5);
  }

  const struct {
    QLabel* label;
    const char* name;
    const char* text;
    QWidget* box;
    const char* boxName;
  } pairs[] = {
      {page->Label26, "Label26", "Vantorix IP:", page->edtGUIServerAddr, "edtGUIServerAddr"},
      {page->Label27, "Label27", "Vantorix GUI Port:", page->edtServerGUIPort, "edtServerGUIPort"},
      {page->lblOptReqBufLen, "lblOptReqBufLen", "Max lines count in Monitor:",
       page->edtOptReqBufLen, "edtOptReqBufLen"},
      {page->Label11, "Label11", "Vantorix HTTP(S) Port:", page->edtServerPort, "edtServerPort"},
      {page->Label15, "Label15", "Vantorix GUI Port:", page->edtGUIPort, "edtGUIPort"},
      {page->Label21, "Label21", "to zoom level", page->trMaxZoom, "trMaxZoom"},
      {page->Label23, "Label23", "Tile cache path:", page->edtTileCachePath, "edtTileCachePath"},
      {page->Label24, "Label24", "Web cache path:", page->edtFileCachePath, "edtFileCachePath"},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(p.label->objectName(), p.name);
    EXPECT_EQ(p.label->text(), p.text);
    EXPECT_EQ(p.label->buddy(), p.box) << p.name;
    EXPECT_EQ(p.box->objectName(), p.boxName);
  }
  const struct {
    QCheckBox* box;
    const char* name;
    const char* text;
  } checks[] = {{page->chbAlwaysOnTop, "chbAlwaysOnTop", "Stay on top"},
                {page->chbCacheOnly, "chbCacheOnly", "From Cache Only"},
                {page->chbAnyVer, "chbAnyVer", "Any version [HDD]"},
                {page->chbUpdateRoot, "chbUpdateRoot", "Dont update dbRoot"},
                {page->chbTestTiles, "chbTestTiles", "Test tiles content"}};
  for (const auto& c : checks) {
    EXPECT_EQ(c.box->objectName(), c.name);
    EXPECT_EQ(c.box->text(), c.text);
  }
  EXPECT_EQ(page->Label28->text(),
            "Settings in this group are applied only after restarting Vantorix");
  for (QLabel* caption : {page->lblConnection, page->lblRetrievingData, page->lblCache})
    EXPECT_TRUE(caption->font().bold());
  EXPECT_EQ(page->lblConnection->text(), "Connection");
  EXPECT_EQ(page->lblRetrievingData->text(), "Retrieving data");
  EXPECT_EQ(page->lblCache->text(), "Cache");
}

TEST_F(OptionsPage, MaskedBoxKeepsItsFivePositions) {
  page->edtServerGUIPort->setFocus();
  page->edtServerGUIPort->setCursorPosition(0);
  QTest::keyClicks(page->edtServerGUIPort, "8080");
  EXPECT_EQ(page->edtServerGUIPort->MaskedText(), "8080 ");
  page->edtServerGUIPort->setText(QString());
  page->edtServerGUIPort->setCursorPosition(0);
  QTest::keyClicks(page->edtServerGUIPort, "12");
  page->edtServerGUIPort->setCursorPosition(3);
  QTest::keyClicks(page->edtServerGUIPort, "34");
  EXPECT_EQ(page->edtServerGUIPort->MaskedText(), "12 34");
  QTest::keyClicks(page->edtServerGUIPort, "x");
  EXPECT_EQ(page->edtServerGUIPort->MaskedText(), "12 34");
}

TEST_F(OptionsPage, FillingShowsTheSettingsAndSendsNothing) {
  Start();
  EXPECT_EQ(page->edtServerPort->MaskedText(), "8080 ");
  EXPECT_EQ(page->edtGUIPort->MaskedText(), "1025 ");
  EXPECT_FALSE(page->chbCacheOnly->isChecked());
  EXPECT_FALSE(page->chbUpdateRoot->isChecked());
  EXPECT_TRUE(page->chbUpdateRoot->isEnabled());
  EXPECT_TRUE(page->chbAnyVer->isChecked());
  EXPECT_EQ(page->trMaxZoom->value(), 7);
  EXPECT_EQ(page->lblMaxZoom->text(), "z7");
  EXPECT_EQ(page->edtTileCachePath->text(), "/var/cache/tiles");
  EXPECT_EQ(page->edtFileCachePath->text(), "/var/cache/web");
  EXPECT_TRUE(page->chbTestTiles->isChecked());

  TServerConfig other = SampleConfig();
  other.CacheOnly = 1;
  other.MaxZoom = 33;
  other.TestTiles = 0;
  other.TileCachePath = "/other";
  page->HandleOptions(nullptr, &other);
  EXPECT_TRUE(page->chbUpdateRoot->isChecked());
  EXPECT_FALSE(page->chbUpdateRoot->isEnabled());
  EXPECT_FALSE(page->chbAnyVer->isChecked());
  EXPECT_EQ(page->trMaxZoom->value(), 0);
  EXPECT_EQ(page->lblMaxZoom->text(), "off");
  EXPECT_EQ(page->edtTileCachePath->text(), "/other");

  page->CommitPendingMaxZoom();
  EXPECT_TRUE(link.Lines.isEmpty());
  EXPECT_FALSE(page->ServerOptions().EditChanged());
  EXPECT_FALSE(page->ServerOptions().MaxZoomPending());
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(OptionsPage, TabbingThroughUntouchedBoxesSendsNothing) {
  Start();
  page->edtGUIServerAddr->setFocus(Qt::TabFocusReason);
  const QList<QWidget*> expected = {
      page->edtServerGUIPort, page->edtOptReqBufLen, page->chbAlwaysOnTop, page->btnReload,
      page->edtServerPort,    page->edtGUIPort,      page->chbCacheOnly,   page->chbAnyVer,
      page->trMaxZoom,        page->chbUpdateRoot,   page->edtTileCachePath,
      page->edtFileCachePath, page->chbTestTiles};
  for (QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
  page->CommitPendingMaxZoom();
  EXPECT_TRUE(link.Lines.isEmpty());
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(GUIConf.ServerAddr, "127.0.0.1");
  EXPECT_EQ(GUIConf.GUIPort, 1025);
}

TEST_F(OptionsPage, PathEditThenCheckBoxClickSendsThePathFirst) {
  Start();
  Type(page->edtTileCachePath, "/srv/tiles");
  Click(page->chbTestTiles);
  EXPECT_EQ(link.Take(), QStringList({"SET_TEXT_OPTION OPT_TILE_PATH \"/srv/tiles\"",
                                      "SET_CHECK_OPTION OPT_TESTTILES 0"}));
}

TEST_F(OptionsPage, RejectedPortIsReportedAndRestored) {
  Start();
  Type(page->edtServerPort, "1024");
  Leave();
  EXPECT_EQ(boxes.Take(), std::vector<TShownMessage>({kBadServerPort}));
  EXPECT_TRUE(link.Lines.isEmpty());
  EXPECT_EQ(page->edtServerPort->MaskedText(), "8080 ");

  for (const char* port : {"1025", "65535"}) {
    Type(page->edtServerPort, port);
    Leave();
  }
  EXPECT_EQ(link.Take(), QStringList({"SET_TEXT_OPTION OPT_SERVERPORT \"1025 \"",
                                      "SET_TEXT_OPTION OPT_SERVERPORT \"65535\""}));
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(page->ServerOptions().ServerConfig().ServerPort, 65535);
}

TEST_F(OptionsPage, CheckBoxClicksSendTheirCommands) {
  Start();
  Click(page->chbCacheOnly);
  EXPECT_TRUE(page->chbUpdateRoot->isChecked());
  EXPECT_FALSE(page->chbUpdateRoot->isEnabled());
  Click(page->chbCacheOnly);
  EXPECT_FALSE(page->chbUpdateRoot->isChecked());
  EXPECT_TRUE(page->chbUpdateRoot->isEnabled());
  Click(page->chbUpdateRoot);
  Click(page->chbAnyVer);  // cleared at 7
  EXPECT_EQ(page->trMaxZoom->value(), 0);
  EXPECT_EQ(page->lblMaxZoom->text(), "off");
  page->CommitPendingMaxZoom();
  EXPECT_EQ(link.Take(), QStringList({"SET_CHECK_OPTION OPT_CACHEONLY 1",
                                      "SET_CHECK_OPTION OPT_UPDATEROOT 0",
                                      "SET_CHECK_OPTION OPT_CACHEONLY 0",
                                      "SET_CHECK_OPTION OPT_UPDATEROOT 1",
                                      "SET_CHECK_OPTION OPT_UPDATEROOT 0",
                                      "SET_CHECK_OPTION OPT_ANYVER 0",
                                      "SET_TEXT_OPTION OPT_MAXZOOM \"0\""}));
  Click(page->chbAnyVer);  // ticked at 0
  EXPECT_EQ(page->trMaxZoom->value(), 1);
  EXPECT_EQ(page->lblMaxZoom->text(), "z1");
  EXPECT_EQ(link.Take(), QStringList({"SET_CHECK_OPTION OPT_ANYVER 1",
                                      "SET_TEXT_OPTION OPT_MAXZOOM \"1\""}));
}

TEST_F(OptionsPage, TrackBarChangeWaitsForTheTick) {
  TServerConfig config = SampleConfig();
  config.MaxZoom = 0;
  Start(config);
  page->trMaxZoom->setFocus();
  QTest::keyClick(page->trMaxZoom, Qt::Key_Right);
  QTest::keyClick(page->trMaxZoom, Qt::Key_PageUp);
  EXPECT_TRUE(page->chbAnyVer->isChecked());
  EXPECT_EQ(page->lblMaxZoom->text(), "z9");
  EXPECT_TRUE(link.Lines.isEmpty());
  page->CommitPendingMaxZoom();
  page->CommitPendingMaxZoom();
  EXPECT_EQ(link.Take(), QStringList({"SET_CHECK_OPTION OPT_ANYVER 1",
                                      "SET_TEXT_OPTION OPT_MAXZOOM \"9\""}));
  QTest::keyClick(page->trMaxZoom, Qt::Key_Home);
  EXPECT_FALSE(page->chbAnyVer->isChecked());
  EXPECT_EQ(page->lblMaxZoom->text(), "off");
  page->CommitPendingMaxZoom();
  EXPECT_EQ(link.Take(), QStringList({"SET_CHECK_OPTION OPT_ANYVER 0",
                                      "SET_TEXT_OPTION OPT_MAXZOOM \"0\""}));
}

TEST_F(OptionsPage, ReloadAsksAgainAndDisabledGroupTakesNoClicks) {
  Start();
  QTest::mouseClick(page->btnReload, Qt::LeftButton);
  EXPECT_EQ(link.Take(), QStringList({"clear OptionsReceived", "GET_OPTIONS"}));
  page->SetServerGroupEnabled(false);
  QTest::mouseClick(page->btnReload, Qt::LeftButton);
  Click(page->chbCacheOnly);
  EXPECT_TRUE(link.Lines.isEmpty());
  EXPECT_FALSE(page->chbCacheOnly->isChecked());
}

struct TAddressCase {
  const char* typed;
  bool accepted;
};

class OptionsPageAddress : public OptionsPage, public ::testing::WithParamInterface<TAddressCase> {};

TEST_P(OptionsPageAddress, StoredAsTypedOrRestored) {
  GUIConf.ServerAddr = QStringLiteral("10.1.1.1");
  page->LoadClientSettings();
  const QString typed = QString::fromLatin1(GetParam().typed);
  Type(page->edtGUIServerAddr, typed);
  Leave();
  if (GetParam().accepted) {
    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_EQ(GUIConf.ServerAddr, typed);
    EXPECT_EQ(page->edtGUIServerAddr->text(), typed);
  } else {
    EXPECT_EQ(boxes.Take(), std::vector<TShownMessage>({kBadAddress}));
    EXPECT_EQ(GUIConf.ServerAddr, "10.1.1.1");
    EXPECT_EQ(page->edtGUIServerAddr->text(), "10.1.1.1");
  }
  EXPECT_TRUE(link.Lines.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, OptionsPageAddress,
                         ::testing::Values(TAddressCase{" 127.0.0.1 ", true},
                                           TAddressCase{"1..2.3.4", true},
                                           TAddressCase{"192.168.0.200", true},
                                           TAddressCase{"localhost", false},
                                           TAddressCase{"1.2.3.256", false},
                                           TAddressCase{"", false}));

TEST_F(OptionsPage, LongStoredAddressIsShownWhole) {
  GUIConf.ServerAddr = QStringLiteral("  192.168.100.200 ");
  page->LoadClientSettings();
  EXPECT_EQ(page->edtGUIServerAddr->text(), GUIConf.ServerAddr);
  page->edtGUIServerAddr->setFocus();
  Leave();
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(GUIConf.ServerAddr, "  192.168.100.200 ");

  page->edtGUIServerAddr->setFocus();
  page->edtGUIServerAddr->end(false);
  QTest::keyClick(page->edtGUIServerAddr, Qt::Key_Backspace);
  QTest::keyClick(page->edtGUIServerAddr, Qt::Key_Backspace);
  QTest::keyClicks(page->edtGUIServerAddr, "99");
  EXPECT_EQ(page->edtGUIServerAddr->text(), "  192.168.100.20");
}

TEST_F(OptionsPage, StoredBadPortIsReportedOnEveryFocusLoss) {
  GUIConf.GUIPort = 80;
  page->LoadClientSettings();
  EXPECT_EQ(page->edtServerGUIPort->MaskedText(), "80   ");
  for (int round = 0; round < 2; ++round) {
    page->edtServerGUIPort->setFocus(Qt::TabFocusReason);
    Leave();
    EXPECT_EQ(boxes.Take(), std::vector<TShownMessage>({kBadGuiPort})) << round;
    EXPECT_EQ(page->edtServerGUIPort->MaskedText(), "80   ");
  }
  Type(page->edtServerGUIPort, "2000");
  Leave();
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(GUIConf.GUIPort, 2000);
  EXPECT_TRUE(link.Lines.isEmpty());
}

TEST_F(OptionsPage, WindowLosingActivationIsNotLeavingTheBox) {
  GUIConf.GUIPort = 80;
  page->LoadClientSettings();
  page->edtServerGUIPort->setFocus();
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QApplication::setActiveWindow(page.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(OptionsPage, FocusMovingWhileAMessageIsUpStartsNoSecondCheck) {
  GUIConf.GUIPort = 80;
  page->LoadClientSettings();
  // The "message box" moves the focus on, as a dialog and the user's clicks may.
  TMessageBoxCapture focusTaking([this] { page->edtOptReqBufLen->setFocus(Qt::OtherFocusReason); });
  Type(page->edtGUIServerAddr, "bad");
  QTest::keyClick(page->edtGUIServerAddr, Qt::Key_Tab);
  EXPECT_EQ(focusTaking.Take(), std::vector<TShownMessage>({kBadAddress}));
  // Leaving the port box now is checked again as usual.
  page->edtServerGUIPort->setFocus();
  Leave();
  EXPECT_EQ(focusTaking.Take(), std::vector<TShownMessage>({kBadGuiPort}));
}

TEST_F(OptionsPage, StayOnTopTakesEffectAtOnce) {
  QSignalSpy spy(page.get(), &TOptionsPage::alwaysOnTopChanged);
  GUIConf.OnTop = true;
  page->LoadClientSettings();
  EXPECT_TRUE(page->chbAlwaysOnTop->isChecked());
  EXPECT_EQ(spy.count(), 0);
  Click(page->chbAlwaysOnTop);
  Click(page->chbAlwaysOnTop);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(0).toBool(), false);
  EXPECT_EQ(spy.at(1).at(0).toBool(), true);
  EXPECT_TRUE(GUIConf.OnTop);
  Click(page->chbAlwaysOnTop);
  EXPECT_FALSE(GUIConf.OnTop);
  EXPECT_TRUE(link.Lines.isEmpty());
}

TEST_F(OptionsPage, ListLengthBoxReportsEveryExit) {
  GUIConf.ReqBufLen = 1234;
  page->LoadClientSettings();
  EXPECT_EQ(page->edtOptReqBufLen->text(), "1234");
  QSignalSpy spy(page.get(), &TOptionsPage::reqBufLenChanged);
  page->edtOptReqBufLen->setFocus();
  Leave();
  Type(page->edtOptReqBufLen, "x 99");
  Leave();
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 1234);
  EXPECT_EQ(spy.at(1).at(0).toInt(), 100);  // no number: the least bound
  EXPECT_EQ(GUIConf.ReqBufLen, 100);
  EXPECT_EQ(page->edtOptReqBufLen->text(), "x 99");  // the box keeps what was typed
}

}  // namespace
