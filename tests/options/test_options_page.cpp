// SPDX-License-Identifier: GPL-3.0-or-later
// The Options page offscreen: its controls, and what the user's keys and clicks send and store.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "link_recorder.h"
#include "message_box_capture.h"
#include "options/options_page.h"
#include "sample_config.h"
#include "server_link/wire/wire_records.h"
#include "settings_sandbox.h"
#include "theme/theme_rules.h"

namespace {

// Messages are compared whole, text and title, so these must match the page's wording to the
// character. The quoted names are the captions of the labels beside the boxes, colon included.
const TShownMessage kBadServerPort{
    QStringLiteral("Incorrect Port number value for \"Vantorix HTTP(S) Port:\"."),
    QStringLiteral("Incorrect value")};
const TShownMessage kBadGuiPort{
    QStringLiteral("Incorrect Port number value for \"Vantorix GUI Port:\"."),
    QStringLiteral("Incorrect value")};
const TShownMessage kBadAddress{QStringLiteral("Incorrect IP adress value for \"Vantorix IP:\"."),
                                QStringLiteral("Incorrect value")};

// Runs the real page against a recorder in place of a server link, with message boxes captured and
// time held in FNow. A test fills the page, acts on its widgets as a user would, and then compares
// the recorded commands, the captured messages and GUIConf.
class OptionsPage : public ::testing::Test {
 protected:
  // The page has to be the active window before a test begins: Qt delivers focus changes to the
  // widgets of an active window, and the checks on leaving a box hang on those.
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    // The clock is a callback that reads FNow at the time of the call, so a test moves the page's
    // time by assigning FNow, without waiting.
    FPage = std::make_unique<TOptionsPage>(&FLink, nullptr, [this] { return FNow; });
    FPage->resize(700, 560);
    FPage->show();
    QApplication::setActiveWindow(FPage.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(FPage.get()));
  }
  // The page holds a pointer to FLink and a callback into this fixture, so it goes first, while
  // both still exist.
  void TearDown() override { FPage.reset(); }

  // The window's start and a received OPTIONS event, as the tick then enables the group.
  void Start(const TServerConfig& config = SampleConfig()) {
    // The client's settings and the server's report are filled in before the group is enabled, so
    // a test starts from a page whose boxes hold known values and accept input.
    FPage->LoadClientSettings();
    FPage->HandleOptions(&config);
    FPage->SetServerGroupEnabled(true);
  }

  // Replaces the text of a box by keystrokes. Taking the focus also makes the box that had it lose
  // it, so several calls in a row check and send the earlier boxes on the way; the last one still
  // needs Leave.
  static void Type(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    // An empty string has no keys to press, so Delete removes the selected text instead.
    if (text.isEmpty())
      QTest::keyClick(box, Qt::Key_Delete);
    else
      QTest::keyClicks(box, text);
  }
  // A check box takes a click only on its mark or its text, not on the rest of its row.
  static void Click(QCheckBox* box) {
    // Half the height in both directions lands on the mark at the left end: in a box 20 pixels
    // high the click goes to (10, 10), however wide the row is.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  }
  // Moves the focus to a check box that has no text to check and no command to send, so what is
  // recorded afterwards comes from the box that was left.
  void Leave() { FPage->chbAlwaysOnTop->setFocus(Qt::TabFocusReason); }

  // Each marker of the server group with the control it tells of.
  std::vector<std::pair<QLabel*, QWidget*>> Markers() const {
    // The tests that walk over all markers use this list. A server setting added to the page needs
    // its pair here too, or its marker's name, text and description go unchecked.
    return {
        {FPage->mrkServerPort, FPage->edtServerPort},
        {FPage->mrkGUIPort, FPage->edtGUIPort},
        {FPage->mrkCacheOnly, FPage->chbCacheOnly},
        {FPage->mrkAnyVer, FPage->chbAnyVer},
        {FPage->mrkMaxZoom, FPage->trMaxZoom},
        {FPage->mrkUpdateRoot, FPage->chbUpdateRoot},
        {FPage->mrkTileCachePath, FPage->edtTileCachePath},
        {FPage->mrkFileCachePath, FPage->edtFileCachePath},
        {FPage->mrkTestTiles, FPage->chbTestTiles},
    };
  }

  TSettingsSandbox FSettings;
  // Lines holds the commands in the order the page gave them. Take returns them and empties the
  // list, so a later Take shows just what came after it.
  TLinkRecorder FLink;
  TMessageBoxCapture FBoxes;
  qint64 FNow = 0;  // the page's clock for the fates of sent changes
  std::unique_ptr<TOptionsPage> FPage;
};

// Looks at the page as constructed, before any settings are loaded: the port boxes are blank, the
// zoom is off and the server group is disabled until a report has come.
TEST_F(OptionsPage, ControlsAsDesigned) {
  EXPECT_EQ(FPage->objectName(), "tsOptions");
  EXPECT_EQ(FPage->gbInterface->title(), " Vantoview settings ");
  EXPECT_EQ(FPage->gbServerOptions->title(), " Vantorix settings ");
  EXPECT_TRUE(FPage->gbInterface->isEnabled());
  EXPECT_FALSE(FPage->gbServerOptions->isEnabled());
  // Fifteen characters are the longest dotted address: four groups of three digits and three dots.
  EXPECT_EQ(FPage->edtGUIServerAddr->maxLength(), 15);
  // Without a mask this box accepts any text; what it means as a number is decided when the box is
  // left.
  EXPECT_EQ(FPage->edtOptReqBufLen->inputMask(), "");
  EXPECT_EQ(FPage->btnReload->text(), "Reload");
  EXPECT_EQ(FPage->btnReload->toolTip(), "Get Vantorix settings");
  EXPECT_FALSE(FPage->btnReload->icon().isNull());
  EXPECT_EQ(FPage->lblMaxZoom->text(), "off");
  EXPECT_EQ(FPage->trMaxZoom->minimum(), 0);
  // The slider ends at 32, and 0 stands for off. A reported zoom outside this range is shown as
  // off, as the filling test does with 33.
  EXPECT_EQ(FPage->trMaxZoom->maximum(), 32);
  EXPECT_EQ(FPage->trMaxZoom->pageStep(), 8);
  EXPECT_EQ(FPage->trMaxZoom->value(), 0);
  for (TMaskedEdit* box : {FPage->edtServerGUIPort, FPage->edtServerPort, FPage->edtGUIPort}) {
    // An empty box still reads as five blanks, since MaskedText keeps a place for each position of
    // the mask.
    EXPECT_EQ(box->MaskedText(), "     ") << box->objectName().toStdString();
    EXPECT_EQ(box->maxLength(), 5);
    EXPECT_EQ(box->inputMask(), "00000");  // five optional digits, the blank stands for none
  }

  // Label and control are checked together, because the buddy link ties them: through it a control
  // without a name of its own gets one for screen readers.
  const struct {
    QLabel* Label;
    const char* Name;
    const char* Text;
    QWidget* Box;
    const char* BoxName;
  } pairs[] = {
      {FPage->Label26, "Label26", "Vantorix IP:", FPage->edtGUIServerAddr, "edtGUIServerAddr"},
      {FPage->Label27, "Label27", "Vantorix GUI Port:", FPage->edtServerGUIPort,
       "edtServerGUIPort"},
      {FPage->lblOptReqBufLen, "lblOptReqBufLen",
       "Max lines count in Monitor:", FPage->edtOptReqBufLen, "edtOptReqBufLen"},
      {FPage->Label11, "Label11", "Vantorix HTTP(S) Port:", FPage->edtServerPort, "edtServerPort"},
      {FPage->Label15, "Label15", "Vantorix GUI Port:", FPage->edtGUIPort, "edtGUIPort"},
      {FPage->Label21, "Label21", "to zoom level", FPage->trMaxZoom, "trMaxZoom"},
      {FPage->Label23, "Label23", "Tile cache path:", FPage->edtTileCachePath, "edtTileCachePath"},
      {FPage->Label24, "Label24", "Web cache path:", FPage->edtFileCachePath, "edtFileCachePath"},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(p.Label->objectName(), p.Name);
    EXPECT_EQ(p.Label->text(), p.Text);
    EXPECT_EQ(p.Label->buddy(), p.Box) << p.Name;
    EXPECT_EQ(p.Box->objectName(), p.BoxName);
  }
  const struct {
    QCheckBox* Box;
    const char* Name;
    const char* Text;
  } checks[] = {
      {FPage->chbAlwaysOnTop, "chbAlwaysOnTop", "Stay on top"},
      {FPage->chbCloseToTray, "chbCloseToTray", "Close to tray"},
      {FPage->chbNotifications, "chbNotifications", "Notify when Vantorix stops answering"},
      {FPage->chbCacheOnly, "chbCacheOnly", "From Cache Only"},
      {FPage->chbAnyVer, "chbAnyVer", "Any version [HDD]"},
      {FPage->chbUpdateRoot, "chbUpdateRoot", "Dont update dbRoot"},
      {FPage->chbTestTiles, "chbTestTiles", "Test tiles content"}};
  for (const auto& c : checks) {
    EXPECT_EQ(c.Box->objectName(), c.Name);
    EXPECT_EQ(c.Box->text(), c.Text);
  }
  // These two switches also carry an accessible name equal to their text and a tool tip.
  for (QCheckBox* box : {FPage->chbCloseToTray, FPage->chbNotifications}) {
    EXPECT_EQ(box->parentWidget(), FPage->gbInterface);
    EXPECT_EQ(box->accessibleName(), box->text());
    EXPECT_FALSE(box->toolTip().isEmpty());
  }
  EXPECT_EQ(FPage->Label28->text(),
            "Settings in this group are applied only after restarting Vantorix");
  for (QLabel* caption : {FPage->lblConnection, FPage->lblRetrievingData, FPage->lblCache})
    EXPECT_TRUE(caption->font().bold());
  EXPECT_EQ(FPage->lblConnection->text(), "Connection");
  EXPECT_EQ(FPage->lblRetrievingData->text(), "Retrieving data");
  EXPECT_EQ(FPage->lblCache->text(), "Cache");
}

// A blank inside the mask is a position of its own, so digits stay where they were typed and the
// text is not closed up.
TEST_F(OptionsPage, MaskedBoxKeepsItsFivePositions) {
  FPage->edtServerGUIPort->setFocus();
  FPage->edtServerGUIPort->setCursorPosition(0);
  QTest::keyClicks(FPage->edtServerGUIPort, "8080");
  EXPECT_EQ(FPage->edtServerGUIPort->MaskedText(), "8080 ");
  FPage->edtServerGUIPort->setText(QString());
  FPage->edtServerGUIPort->setCursorPosition(0);
  QTest::keyClicks(FPage->edtServerGUIPort, "12");
  // "12" fills positions 0 and 1. Starting again at 3 leaves position 2 blank, which gives "12 34"
  // and not "1234 ".
  FPage->edtServerGUIPort->setCursorPosition(3);
  QTest::keyClicks(FPage->edtServerGUIPort, "34");
  EXPECT_EQ(FPage->edtServerGUIPort->MaskedText(), "12 34");
  // A letter does not fit the digit mask, so the text must stay as it was.
  QTest::keyClicks(FPage->edtServerGUIPort, "x");
  EXPECT_EQ(FPage->edtServerGUIPort->MaskedText(), "12 34");
}

// Setting widgets from a report raises the same kind of changes as a user's edit. The page has to
// tell them apart, or it would send the server's own values back to it.
TEST_F(OptionsPage, FillingShowsTheSettingsAndSendsNothing) {
  Start();
  EXPECT_EQ(FPage->edtServerPort->MaskedText(), "8080 ");
  EXPECT_EQ(FPage->edtGUIPort->MaskedText(), "1025 ");
  EXPECT_FALSE(FPage->chbCacheOnly->isChecked());
  // The box says "Dont update dbRoot", the opposite of the field: UpdateRoot 1 in the sample shows
  // as unchecked.
  EXPECT_FALSE(FPage->chbUpdateRoot->isChecked());
  EXPECT_TRUE(FPage->chbUpdateRoot->isEnabled());
  EXPECT_TRUE(FPage->chbAnyVer->isChecked());
  EXPECT_EQ(FPage->trMaxZoom->value(), 7);
  EXPECT_EQ(FPage->lblMaxZoom->text(), "z7");
  EXPECT_EQ(FPage->edtTileCachePath->text(), "/var/cache/tiles");
  EXPECT_EQ(FPage->edtFileCachePath->text(), "/var/cache/web");
  EXPECT_TRUE(FPage->chbTestTiles->isChecked());

  // UpdateRoot and AnyVersion are still 1 in this report. CacheOnly alone ticks and locks the
  // dbRoot box, and the zoom of 33, beyond the slider's 32, shows as off and clears the version
  // box.
  TServerConfig other = SampleConfig();
  other.CacheOnly = 1;
  other.MaxZoom = 33;
  other.TestTiles = 0;
  other.TileCachePath = "/other";
  FPage->HandleOptions(&other);
  EXPECT_TRUE(FPage->chbUpdateRoot->isChecked());
  EXPECT_FALSE(FPage->chbUpdateRoot->isEnabled());
  EXPECT_FALSE(FPage->chbAnyVer->isChecked());
  EXPECT_EQ(FPage->trMaxZoom->value(), 0);
  EXPECT_EQ(FPage->lblMaxZoom->text(), "off");
  EXPECT_EQ(FPage->edtTileCachePath->text(), "/other");

  // Filling moved the slider from 7 to 0. Had that counted as a pending change, this commit would
  // send it.
  FPage->CommitPendingMaxZoom();
  EXPECT_TRUE(FLink.Lines.isEmpty());
  EXPECT_FALSE(FPage->ServerOptions().EditChanged());
  EXPECT_FALSE(FPage->ServerOptions().MaxZoomPending());
  EXPECT_TRUE(FBoxes.Shown.empty());
}

// Leaving a box runs its check even when nothing was typed; with valid, unchanged text that must
// neither send a command nor open a message.
TEST_F(OptionsPage, TabbingThroughUntouchedBoxesSendsNothing) {
  Start();
  FPage->edtGUIServerAddr->setFocus(Qt::TabFocusReason);
  // The tab order: the client's own settings first, then Reload and the server's settings. A
  // control added to the page belongs here at its place in the order.
  const QList<QWidget*> expected = {
      FPage->edtServerGUIPort, FPage->edtOptReqBufLen,  FPage->chbAlwaysOnTop,
      FPage->cbbTheme,         FPage->chbCloseToTray,   FPage->chbNotifications,
      FPage->btnReload,        FPage->edtServerPort,    FPage->edtGUIPort,
      FPage->chbCacheOnly,     FPage->chbAnyVer,        FPage->trMaxZoom,
      FPage->chbUpdateRoot,    FPage->edtTileCachePath, FPage->edtFileCachePath,
      FPage->chbTestTiles};
  for (QWidget* next : expected) {
    // The key goes to whatever has the focus now, so one wrong stop would spoil the steps after
    // it; the ASSERT below ends the walk at the first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
  FPage->CommitPendingMaxZoom();
  EXPECT_TRUE(FLink.Lines.isEmpty());
  EXPECT_TRUE(FBoxes.Shown.empty());
  EXPECT_EQ(GUIConf.ServerAddr, "127.0.0.1");
  EXPECT_EQ(GUIConf.GUIPort, 1025);
}

// The theme is chosen on the page and applied at once: the application's palette turns, the
// page's own coloured captions with it, and the choice is what the settings keep. Filling the
// page shows the stored choice and applies nothing (the window does that at start).
TEST_F(OptionsPage, ThemeChoiceIsAppliedAtOnce) {
  EXPECT_EQ(FPage->cbbTheme->objectName(), "cbbTheme");
  EXPECT_EQ(FPage->cbbTheme->accessibleName(), "Theme:");
  ASSERT_EQ(FPage->cbbTheme->count(), 3);
  const QColor lightCaption =
      FPage->lblCache->palette().color(QPalette::Active, QPalette::WindowText);
  // The caption's light colour is kept as the reference for the return from dark, so the test
  // relies on starting in a light theme.
  EXPECT_EQ(lightCaption, QColor(0, 0, 128));

  GUIConf.Theme = TTheme::Dark;
  Start();
  // The list's order is fixed by the indexes used here: 0 is System, 1 is Light and 2 is Dark.
  EXPECT_EQ(FPage->cbbTheme->currentIndex(), 2);
  EXPECT_FALSE(DarkThemeInUse());  // filled, not applied

  // The list already stands at 2, and setting the same index again emits no change signal. Going
  // through 0 makes the step to 2 a real choice.
  FPage->cbbTheme->setCurrentIndex(0);
  FPage->cbbTheme->setCurrentIndex(2);
  EXPECT_EQ(GUIConf.Theme, TTheme::Dark);
  EXPECT_TRUE(DarkThemeInUse());
  // Lets queued events run, so that the page's own captions have taken their new colours before
  // they are read.
  QCoreApplication::processEvents();
  const QPalette page = FPage->palette();
  // Both captions have colours of their own, which do not follow the palette by themselves. A
  // ratio of 4.5 is the usual minimum for readable body text.
  for (QLabel* text : {FPage->lblCache, FPage->Label28})
    EXPECT_GE(ContrastRatio(text->palette().color(QPalette::Active, QPalette::WindowText),
                            page.color(QPalette::Active, QPalette::Window)),
              4.5)
        << text->objectName().toStdString();

  FPage->cbbTheme->setCurrentIndex(1);
  EXPECT_EQ(GUIConf.Theme, TTheme::Light);
  EXPECT_FALSE(DarkThemeInUse());
  QCoreApplication::processEvents();
  EXPECT_EQ(FPage->lblCache->palette().color(QPalette::Active, QPalette::WindowText), lightCaption);
  EXPECT_EQ(FPage->Label28->palette().color(QPalette::Active, QPalette::WindowText),
            QColor(Qt::red));
  // Only the stored choice is checked for System, since the look it gives depends on the desktop
  // the test runs on.
  FPage->cbbTheme->setCurrentIndex(0);
  EXPECT_EQ(GUIConf.Theme, TTheme::System);
  EXPECT_TRUE(FLink.Lines.isEmpty());
}

// The mouse press takes the focus from the path box, which sends the path, before the release
// toggles the check box. Test tiles is on in the sample, so the click sends 0.
TEST_F(OptionsPage, PathEditThenCheckBoxClickSendsThePathFirst) {
  Start();
  Type(FPage->edtTileCachePath, "/srv/tiles");
  Click(FPage->chbTestTiles);
  EXPECT_EQ(FLink.Take(), QStringList({"SET_TEXT_OPTION OPT_TILE_PATH \"/srv/tiles\"",
                                       "SET_CHECK_OPTION OPT_TESTTILES 0"}));
}

// Covers the edges of the range: 1024 is refused, the box goes back to the 8080 last reported and
// nothing is sent, while 1025 and 65535 are accepted.
TEST_F(OptionsPage, RejectedPortIsReportedAndRestored) {
  Start();
  Type(FPage->edtServerPort, "1024");
  Leave();
  EXPECT_EQ(FBoxes.Take(), std::vector<TShownMessage>({kBadServerPort}));
  EXPECT_TRUE(FLink.Lines.isEmpty());
  EXPECT_EQ(FPage->edtServerPort->MaskedText(), "8080 ");

  for (const char* port : {"1025", "65535"}) {
    Type(FPage->edtServerPort, port);
    Leave();
  }
  // The text goes out with all its mask positions, so a port of four digits carries a trailing
  // blank inside the quotes.
  EXPECT_EQ(FLink.Take(), QStringList({"SET_TEXT_OPTION OPT_SERVERPORT \"1025 \"",
                                       "SET_TEXT_OPTION OPT_SERVERPORT \"65535\""}));
  EXPECT_TRUE(FBoxes.Shown.empty());
  // The page's own copy of the settings takes an accepted port at once, without a report from the
  // server.
  EXPECT_EQ(FPage->ServerOptions().ServerConfig().ServerPort, 65535);
}

// Some boxes pull others along. Ticking cache only also ticks and locks the dbRoot box, and
// clearing it undoes both, so each of these clicks sends two commands; clearing any version sets
// the zoom to 0.
TEST_F(OptionsPage, CheckBoxClicksSendTheirCommands) {
  Start();
  Click(FPage->chbCacheOnly);
  EXPECT_TRUE(FPage->chbUpdateRoot->isChecked());
  EXPECT_FALSE(FPage->chbUpdateRoot->isEnabled());
  Click(FPage->chbCacheOnly);
  EXPECT_FALSE(FPage->chbUpdateRoot->isChecked());
  EXPECT_TRUE(FPage->chbUpdateRoot->isEnabled());
  Click(FPage->chbUpdateRoot);
  Click(FPage->chbAnyVer);  // cleared at 7
  EXPECT_EQ(FPage->trMaxZoom->value(), 0);
  EXPECT_EQ(FPage->lblMaxZoom->text(), "off");
  // The commit is part of the list below, which holds a single OPT_MAXZOOM: the slider's fall from
  // 7 to 0 must not be sent twice.
  FPage->CommitPendingMaxZoom();
  EXPECT_EQ(FLink.Take(),
            QStringList({"SET_CHECK_OPTION OPT_CACHEONLY 1", "SET_CHECK_OPTION OPT_UPDATEROOT 0",
                         "SET_CHECK_OPTION OPT_CACHEONLY 0", "SET_CHECK_OPTION OPT_UPDATEROOT 1",
                         "SET_CHECK_OPTION OPT_UPDATEROOT 0", "SET_CHECK_OPTION OPT_ANYVER 0",
                         "SET_TEXT_OPTION OPT_MAXZOOM \"0\""}));
  // Zoom 0 means off, so ticking the box lifts the slider to 1. Both commands are there without a
  // commit in between, unlike a move of the slider itself.
  Click(FPage->chbAnyVer);  // ticked at 0
  EXPECT_EQ(FPage->trMaxZoom->value(), 1);
  EXPECT_EQ(FPage->lblMaxZoom->text(), "z1");
  EXPECT_EQ(FLink.Take(),
            QStringList({"SET_CHECK_OPTION OPT_ANYVER 1", "SET_TEXT_OPTION OPT_MAXZOOM \"1\""}));
}

// A slider passes through many values on its way. They are held back until CommitPendingMaxZoom,
// which sends the last one, with the state of the version box ahead of it.
TEST_F(OptionsPage, TrackBarChangeWaitsForTheTick) {
  TServerConfig config = SampleConfig();
  config.MaxZoom = 0;
  Start(config);
  FPage->trMaxZoom->setFocus();
  QTest::keyClick(FPage->trMaxZoom, Qt::Key_Right);
  // Right adds 1 and PageUp adds the page step of 8, so the slider ends at 0 + 1 + 8 = 9. The 1 on
  // the way is not sent.
  QTest::keyClick(FPage->trMaxZoom, Qt::Key_PageUp);
  EXPECT_TRUE(FPage->chbAnyVer->isChecked());
  EXPECT_EQ(FPage->lblMaxZoom->text(), "z9");
  EXPECT_TRUE(FLink.Lines.isEmpty());
  FPage->CommitPendingMaxZoom();
  // The second commit must add nothing, because the first one has cleared the pending change.
  FPage->CommitPendingMaxZoom();
  EXPECT_EQ(FLink.Take(),
            QStringList({"SET_CHECK_OPTION OPT_ANYVER 1", "SET_TEXT_OPTION OPT_MAXZOOM \"9\""}));
  // Home goes to 0, which is off, so the version box is cleared along with it.
  QTest::keyClick(FPage->trMaxZoom, Qt::Key_Home);
  EXPECT_FALSE(FPage->chbAnyVer->isChecked());
  EXPECT_EQ(FPage->lblMaxZoom->text(), "off");
  FPage->CommitPendingMaxZoom();
  EXPECT_EQ(FLink.Take(),
            QStringList({"SET_CHECK_OPTION OPT_ANYVER 0", "SET_TEXT_OPTION OPT_MAXZOOM \"0\""}));
}

TEST_F(OptionsPage, ReloadAsksAgainAndDisabledGroupTakesNoClicks) {
  Start();
  QTest::mouseClick(FPage->btnReload, Qt::LeftButton);
  // The flag is cleared before the request goes out. The other way round, the clearing could wipe
  // out the mark of an answer that had already come.
  EXPECT_EQ(FLink.Take(), QStringList({"clear OptionsReceived", "GET_OPTIONS"}));
  FPage->SetServerGroupEnabled(false);
  // Reload stops working along with the group, so neither this click nor the next one may leave a
  // command.
  QTest::mouseClick(FPage->btnReload, Qt::LeftButton);
  Click(FPage->chbCacheOnly);
  EXPECT_TRUE(FLink.Lines.isEmpty());
  EXPECT_FALSE(FPage->chbCacheOnly->isChecked());
}

// An address to type and whether the page takes it.
struct TAddressCase {
  const char* Typed;
  bool Accepted;
};

// The same page fixture, with an address case as the parameter of each run.
class OptionsPageAddress : public OptionsPage,
                           public ::testing::WithParamInterface<TAddressCase> {};

TEST_P(OptionsPageAddress, StoredAsTypedOrRestored) {
  // An address that differs from the default and from the cases below, so that a restored value
  // cannot be mistaken for another one.
  GUIConf.ServerAddr = QStringLiteral("10.1.1.1");
  FPage->LoadClientSettings();
  const QString typed = QString::fromLatin1(GetParam().Typed);
  Type(FPage->edtGUIServerAddr, typed);
  Leave();
  if (GetParam().Accepted) {
    EXPECT_TRUE(FBoxes.Shown.empty());
    // An accepted address is stored as it was typed, surrounding blanks included, not in a tidied
    // form.
    EXPECT_EQ(GUIConf.ServerAddr, typed);
    EXPECT_EQ(FPage->edtGUIServerAddr->text(), typed);
  } else {
    EXPECT_EQ(FBoxes.Take(), std::vector<TShownMessage>({kBadAddress}));
    EXPECT_EQ(GUIConf.ServerAddr, "10.1.1.1");
    EXPECT_EQ(FPage->edtGUIServerAddr->text(), "10.1.1.1");
  }
  EXPECT_TRUE(FLink.Lines.isEmpty());
}

// Blanks around the address and an empty group, as in "1..2.3.4", do not refuse it. A host name, a
// group above 255 and an empty text do.
INSTANTIATE_TEST_SUITE_P(
    Addresses, OptionsPageAddress,
    ::testing::Values(TAddressCase{" 127.0.0.1 ", true}, TAddressCase{"1..2.3.4", true},
                      TAddressCase{"192.168.0.200", true}, TAddressCase{"localhost", false},
                      TAddressCase{"1.2.3.256", false}, TAddressCase{"", false}));

// The stored text is 2 + 15 + 1 = 18 characters, over the box's limit of 15. It must not be cut
// when shown, or merely leaving the box would store a damaged address.
TEST_F(OptionsPage, LongStoredAddressIsShownWhole) {
  GUIConf.ServerAddr = QStringLiteral("  192.168.100.200 ");
  FPage->LoadClientSettings();
  EXPECT_EQ(FPage->edtGUIServerAddr->text(), GUIConf.ServerAddr);
  FPage->edtGUIServerAddr->setFocus();
  Leave();
  EXPECT_TRUE(FBoxes.Shown.empty());
  EXPECT_EQ(GUIConf.ServerAddr, "  192.168.100.200 ");

  // Two Backspaces leave 16 characters, still over 15, so "99" finds no room. The longer stored
  // text must not widen the limit for typing: with 18 allowed, both digits would fit.
  FPage->edtGUIServerAddr->setFocus();
  FPage->edtGUIServerAddr->end(false);
  QTest::keyClick(FPage->edtGUIServerAddr, Qt::Key_Backspace);
  QTest::keyClick(FPage->edtGUIServerAddr, Qt::Key_Backspace);
  QTest::keyClicks(FPage->edtGUIServerAddr, "99");
  EXPECT_EQ(FPage->edtGUIServerAddr->text(), "  192.168.100.20");
}

// Loading does not check the stored port; leaving the box does. The value put back is the stored
// 80 itself, so the message returns at each exit until a valid port is typed.
TEST_F(OptionsPage, StoredBadPortIsReportedOnEveryFocusLoss) {
  GUIConf.GUIPort = 80;
  FPage->LoadClientSettings();
  EXPECT_EQ(FPage->edtServerGUIPort->MaskedText(), "80   ");
  for (int round = 0; round < 2; ++round) {
    FPage->edtServerGUIPort->setFocus(Qt::TabFocusReason);
    Leave();
    EXPECT_EQ(FBoxes.Take(), std::vector<TShownMessage>({kBadGuiPort})) << round;
    EXPECT_EQ(FPage->edtServerGUIPort->MaskedText(), "80   ");
  }
  Type(FPage->edtServerGUIPort, "2000");
  Leave();
  EXPECT_TRUE(FBoxes.Shown.empty());
  EXPECT_EQ(GUIConf.GUIPort, 2000);
  EXPECT_TRUE(FLink.Lines.isEmpty());
}

// Switching to another window takes the focus from the box too. The stored port 80 would be
// reported if that counted as leaving, so an empty message list shows that it does not.
TEST_F(OptionsPage, WindowLosingActivationIsNotLeavingTheBox) {
  GUIConf.GUIPort = 80;
  FPage->LoadClientSettings();
  FPage->edtServerGUIPort->setFocus();
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QApplication::setActiveWindow(FPage.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(FPage.get()));
  EXPECT_TRUE(FBoxes.Shown.empty());
}

// Focus changes caused by an open message must not start another check, or one bad value could
// bring up a chain of messages.
TEST_F(OptionsPage, FocusMovingWhileAMessageIsUpStartsNoSecondCheck) {
  GUIConf.GUIPort = 80;
  FPage->LoadClientSettings();
  // The "message box" moves the focus on, as a dialog and the user's clicks may.
  TMessageBoxCapture focusTaking(
      [this] { FPage->edtOptReqBufLen->setFocus(Qt::OtherFocusReason); });
  Type(FPage->edtGUIServerAddr, "bad");
  // Tab leads to the port box, which holds the bad 80. The capture then moves the focus on from
  // there while the address message is up, and that exit must stay unreported.
  QTest::keyClick(FPage->edtGUIServerAddr, Qt::Key_Tab);
  EXPECT_EQ(focusTaking.Take(), std::vector<TShownMessage>({kBadAddress}));
  // Leaving the port box now is checked again as usual.
  FPage->edtServerGUIPort->setFocus();
  // With the message closed, checking is back: the same port box now gets its report, and just
  // one, although the capture moves the focus again.
  Leave();
  EXPECT_EQ(focusTaking.Take(), std::vector<TShownMessage>({kBadGuiPort}));
}

// Loading shows the stored state without a signal, since nothing has changed for the window. The
// box starts ticked, so the clicks announce false, then true, and the setting follows.
TEST_F(OptionsPage, StayOnTopTakesEffectAtOnce) {
  QSignalSpy spy(FPage.get(), &TOptionsPage::alwaysOnTopChanged);
  GUIConf.OnTop = true;
  FPage->LoadClientSettings();
  EXPECT_TRUE(FPage->chbAlwaysOnTop->isChecked());
  EXPECT_EQ(spy.count(), 0);
  Click(FPage->chbAlwaysOnTop);
  Click(FPage->chbAlwaysOnTop);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(0).toBool(), false);
  EXPECT_EQ(spy.at(1).at(0).toBool(), true);
  EXPECT_TRUE(GUIConf.OnTop);
  Click(FPage->chbAlwaysOnTop);
  EXPECT_FALSE(GUIConf.OnTop);
  EXPECT_TRUE(FLink.Lines.isEmpty());
}

// The tray's and the notices' switches: shown from the settings without a word to anyone,
// stored at every click, the notices' one announced to the window.
TEST_F(OptionsPage, TrayAndNotificationSwitchesAreStored) {
  QSignalSpy spy(FPage.get(), &TOptionsPage::notificationsChanged);
  {
    // Marks the defaults must replace, not keep.
    const QSignalBlocker quietTray(FPage->chbCloseToTray);
    // With signals blocked, these marks change the look of the boxes without being stored or
    // announced as a user's choice.
    const QSignalBlocker quietNotices(FPage->chbNotifications);
    FPage->chbCloseToTray->setChecked(true);
    FPage->chbNotifications->setChecked(false);
  }
  FPage->LoadClientSettings();
  EXPECT_FALSE(FPage->chbCloseToTray->isChecked());
  EXPECT_TRUE(FPage->chbNotifications->isChecked());
  GUIConf.CloseToTray = true;
  GUIConf.Notifications = false;
  FPage->LoadClientSettings();
  EXPECT_TRUE(FPage->chbCloseToTray->isChecked());
  EXPECT_FALSE(FPage->chbNotifications->isChecked());
  // Neither of the two loads may be announced, although the second one changed both marks.
  EXPECT_EQ(spy.count(), 0);

  Click(FPage->chbCloseToTray);
  EXPECT_FALSE(GUIConf.CloseToTray);
  Click(FPage->chbNotifications);
  EXPECT_TRUE(GUIConf.Notifications);
  FPage->chbNotifications->toggle();  // as a screen reader's toggle does
  EXPECT_FALSE(GUIConf.Notifications);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_TRUE(spy.at(0).at(0).toBool());
  EXPECT_FALSE(spy.at(1).at(0).toBool());
  EXPECT_TRUE(FLink.Lines.isEmpty());
}

// The bound is announced on leaving the box even if the text is unchanged, so the first exit
// reports 1234 again.
TEST_F(OptionsPage, ListLengthBoxReportsEveryExit) {
  GUIConf.ReqBufLen = 1234;
  FPage->LoadClientSettings();
  EXPECT_EQ(FPage->edtOptReqBufLen->text(), "1234");
  QSignalSpy spy(FPage.get(), &TOptionsPage::reqBufLenChanged);
  FPage->edtOptReqBufLen->setFocus();
  Leave();
  Type(FPage->edtOptReqBufLen, "x 99");
  Leave();
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 1234);
  EXPECT_EQ(spy.at(1).at(0).toInt(), 100);  // no number: the least bound
  EXPECT_EQ(GUIConf.ReqBufLen, 100);
  EXPECT_EQ(FPage->edtOptReqBufLen->text(), "x 99");  // the box keeps what was typed
}

// Why the group is grey is said beside it, where a disabled group cannot grey it out too.
TEST_F(OptionsPage, TheReasonTheGroupIsDisabledIsShownOutsideIt) {
  QLabel* note = FPage->lblServerOptionsState;
  EXPECT_FALSE(note->isVisible());
  FPage->SetServerGroupEnabled(false, "Not connected");
  EXPECT_FALSE(FPage->gbServerOptions->isEnabled());
  EXPECT_TRUE(note->isVisible());
  EXPECT_TRUE(note->isEnabled());
  EXPECT_EQ(note->text(), "Not connected");
  EXPECT_EQ(note->textFormat(), Qt::PlainText);
  EXPECT_FALSE(FPage->gbServerOptions->isAncestorOf(note));
  // Both corners are mapped into the page's coordinates, because positions inside different
  // parents cannot be compared. The note has to stand above the group.
  EXPECT_LT(note->mapTo(FPage.get(), QPoint()).y(),
            FPage->gbServerOptions->mapTo(FPage.get(), QPoint()).y());
  Start();  // enabled: nothing to explain, whatever the caller says
  EXPECT_FALSE(note->isVisible());
  FPage->SetServerGroupEnabled(true, "stale");
  EXPECT_FALSE(note->isVisible());
  // Disabled without a reason given: there is nothing to show, so the note stays hidden and does
  // not bring back an earlier text.
  FPage->SetServerGroupEnabled(false);
  EXPECT_FALSE(note->isVisible());
}

// The window's tick disables the server group after every reconnect and "OK": a box being typed
// in loses the focus then, but the user has not left it.
TEST_F(OptionsPage, DisablingTheGroupUnderTheUsersHandsChecksAndSendsNothing) {
  Start();
  FPage->edtTileCachePath->setFocus(Qt::MouseFocusReason);
  FPage->edtTileCachePath->end(false);
  QTest::keyClicks(FPage->edtTileCachePath, "/half");
  // Qt takes the focus from a widget that becomes disabled, so the box sees a focus loss here just
  // as it does when the user leaves it.
  FPage->SetServerGroupEnabled(false);
  EXPECT_TRUE(FLink.Lines.isEmpty());
  EXPECT_EQ(FPage->edtTileCachePath->text(), "/var/cache/tiles/half");

  // The half-typed path still counts as edited after the interruption, so the real exit sends it
  // once and whole.
  FPage->SetServerGroupEnabled(true);
  FPage->edtTileCachePath->setFocus(Qt::MouseFocusReason);
  Leave();  // now the user leaves it
  EXPECT_EQ(FLink.Take(), QStringList{"SET_TEXT_OPTION OPT_TILE_PATH \"/var/cache/tiles/half\""});

  // The same with a value that would be refused: the message must wait for the user's own exit,
  // and the text stays as typed until then.
  Type(FPage->edtServerPort, "80");
  FPage->SetServerGroupEnabled(false);
  EXPECT_TRUE(FBoxes.Shown.empty());  // no box opened from inside the tick
  EXPECT_EQ(FPage->edtServerPort->MaskedText(), "80   ");
  FPage->SetServerGroupEnabled(true);
  FPage->edtServerPort->setFocus(Qt::MouseFocusReason);
  Leave();
  EXPECT_EQ(FBoxes.Take(), std::vector<TShownMessage>{kBadServerPort});
  EXPECT_TRUE(FLink.Lines.isEmpty());
}

// A screen reader's toggle action, a key, the mouse and the program each send once; filling
// from OPTIONS sends nothing.
TEST_F(OptionsPage, EveryWayOfTogglingACheckBoxSendsOnce) {
  Start();  // test tiles on
  // Goes through the interface a screen reader uses, which toggles the box without mouse or key
  // events; a page that listened to those alone would send nothing.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(FPage->chbTestTiles);
  ASSERT_NE(accessible, nullptr);
  ASSERT_NE(accessible->actionInterface(), nullptr);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_FALSE(FPage->chbTestTiles->isChecked());
  EXPECT_EQ(FLink.Take(), QStringList{"SET_CHECK_OPTION OPT_TESTTILES 0"});
  FPage->chbTestTiles->setFocus();
  QTest::keyClick(FPage->chbTestTiles, Qt::Key_Space);
  EXPECT_EQ(FLink.Take(), QStringList{"SET_CHECK_OPTION OPT_TESTTILES 1"});
  Click(FPage->chbTestTiles);
  EXPECT_EQ(FLink.Take(), QStringList{"SET_CHECK_OPTION OPT_TESTTILES 0"});
  // Test tiles starts on, so the four toggles send 0, 1, 0 and 1. Emptying the recorder after each
  // one shows that none sends twice.
  FPage->chbTestTiles->click();
  EXPECT_EQ(FLink.Take(), QStringList{"SET_CHECK_OPTION OPT_TESTTILES 1"});
  TServerConfig off = SampleConfig();
  off.TestTiles = 0;
  FPage->HandleOptions(&off);
  EXPECT_FALSE(FPage->chbTestTiles->isChecked());
  EXPECT_TRUE(FLink.Lines.isEmpty());
}

// What became of a change: a marker beside the control, the same text in the control's
// accessible description, and a refusal told to the status bar.
TEST_F(OptionsPage, MarkersTellTheFateOfEachSentChange) {
  for (const auto& [marker, control] : Markers()) {
    ASSERT_NE(marker, nullptr);
    // The name from its first capital letter on: edtServerPort gives "ServerPort" and trMaxZoom
    // gives "MaxZoom". The marker has to be called "mrk" plus that.
    const QString role = control->objectName().mid(
        control->objectName().indexOf(QRegularExpression(QStringLiteral("[A-Z]"))));
    EXPECT_EQ(marker->objectName(), "mrk" + role);
    EXPECT_EQ(marker->parentWidget(), FPage->gbServerOptions);
    EXPECT_EQ(marker->textFormat(), Qt::PlainText);
    EXPECT_TRUE(marker->isHidden()) << role.toStdString();
  }
  Start();
  QSignalSpy status(FPage.get(), &TOptionsPage::serverOptionsMessage);
  // Reads the description the way a screen reader gets it, and not from the widget's property.
  const auto description = [](QWidget* control) {
    return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description);
  };

  Click(FPage->chbTestTiles);  // off; the server keeps it on
  Click(FPage->chbCacheOnly);  // on, and dbRoot not updated; the server takes both
  // Two clicks mark three settings, because ticking cache only changes the dbRoot setting as well.
  for (QLabel* marker : {FPage->mrkTestTiles, FPage->mrkCacheOnly, FPage->mrkUpdateRoot}) {
    EXPECT_TRUE(marker->isVisible()) << marker->objectName().toStdString();
    EXPECT_EQ(marker->text(), "sent, waiting");
  }
  EXPECT_EQ(description(FPage->chbTestTiles), "sent, waiting");
  EXPECT_TRUE(FPage->mrkAnyVer->isHidden());
  EXPECT_EQ(description(FPage->chbAnyVer), "");
  // Beside its control, on the same row.
  FPage->gbServerOptions->layout()->activate();
  // Both rectangles are in the coordinates of the group, so they compare directly: the marker
  // starts at or after the box's right edge and overlaps it in height.
  const QRect box = FPage->chbTestTiles->geometry();
  const QRect mark = FPage->mrkTestTiles->geometry();
  EXPECT_GE(mark.left(), box.right());
  EXPECT_LT(mark.top(), box.bottom());
  EXPECT_GT(mark.bottom(), box.top());

  // The server's OK comes ahead of its next report, as it does on a real link. One step of the
  // count is enough here for all the changes sent before it.
  ++FLink.Link.Oks;
  TServerConfig server = SampleConfig();
  server.CacheOnly = 1;
  // UpdateRoot 0 is what the ticked dbRoot box asked for, so that change counts as applied.
  server.UpdateRoot = 0;
  FPage->HandleOptions(&server);
  EXPECT_TRUE(FPage->chbTestTiles->isChecked());  // the page shows what the server kept
  EXPECT_EQ(FPage->mrkTestTiles->text(), "not applied: the server reports on");
  EXPECT_EQ(description(FPage->chbTestTiles), "not applied: the server reports on");
  EXPECT_EQ(FPage->mrkCacheOnly->text(), "applied");
  EXPECT_EQ(description(FPage->chbUpdateRoot), "applied");
  // A single message, for the refusal; the two applied changes are told by their markers alone.
  ASSERT_EQ(status.size(), 1);
  EXPECT_EQ(status[0][0].toString(), "Not applied (Test tiles content): the server reports on");

  // An "applied" marker stays for 2000 ms: it is still there at 1999 and gone one millisecond
  // later, description included.
  FNow += 1999;
  FPage->PollServerOptionFates();
  EXPECT_EQ(FPage->mrkCacheOnly->text(), "applied");
  FNow += 1;
  FPage->PollServerOptionFates();
  EXPECT_TRUE(FPage->mrkCacheOnly->isHidden());
  EXPECT_TRUE(FPage->mrkUpdateRoot->isHidden());
  EXPECT_EQ(description(FPage->chbCacheOnly), "");
  // A refusal has no such limit. Ten minutes later its marker still stands, and the status text
  // has not been repeated.
  FNow += 600000;
  FPage->PollServerOptionFates();
  EXPECT_EQ(FPage->mrkTestTiles->text(), "not applied: the server reports on");
  EXPECT_EQ(status.size(), 1);

  // The next change of the box takes the refusal back from the status bar.
  Click(FPage->chbTestTiles);
  EXPECT_EQ(FPage->mrkTestTiles->text(), "sent, waiting");
  ASSERT_EQ(status.size(), 2);
  // An empty message is how the page tells the window to clear the refusal.
  EXPECT_EQ(status[1][0].toString(), "");
}

// With no report within five seconds of the server's OK, the server's last reported value
// stands; a path from the server is shown as plain text on one line.
TEST_F(OptionsPage, NoAnswerInTimeIsNotApplied) {
  TServerConfig config = SampleConfig();
  // Markup and a line break in a reported path: the tags must appear as typed characters, and the
  // break as a replacement character.
  config.FileCachePath = "<b>/web</b>\n";
  Start(config);
  QSignalSpy status(FPage.get(), &TOptionsPage::serverOptionsMessage);
  Type(FPage->edtFileCachePath, "/srv/web");
  Leave();
  ASSERT_EQ(FLink.Take(), QStringList{"SET_TEXT_OPTION OPT_FILE_PATH \"/srv/web\""});
  FNow = 1000;
  ++FLink.Link.Oks;
  FLink.Link.LastOkMs = FNow;
  FNow += 200;  // the timer notices the OK
  FPage->PollServerOptionFates();
  // The time is now 1200 + 5000 - 201 = 5999, one millisecond short of five seconds after the OK
  // at 1000. The wait counts from LastOkMs and not from the poll at 1200 that noticed the OK.
  FNow += kFateAnswerMs - 201;
  FPage->PollServerOptionFates();
  EXPECT_EQ(FPage->mrkFileCachePath->text(), "sent, waiting");
  FNow += 1;
  FPage->PollServerOptionFates();
  const QString refused =
      QString::fromUtf8("not applied: the server reports \"<b>/web</b>\uFFFD\"");
  // No new report has come, so the refusal quotes the path from the first one.
  EXPECT_EQ(FPage->mrkFileCachePath->text(), refused);
  EXPECT_EQ(FPage->edtFileCachePath->accessibleDescription(), refused);
  ASSERT_EQ(status.size(), 1);
  EXPECT_EQ(
      status[0][0].toString(),
      QString::fromUtf8("Not applied (Web cache path): the server reports \"<b>/web</b>\uFFFD\""));
}

// Whatever a hostile server reports after a change of every kind, each marker, its control's
// description and the status text stay one short line of plain text.
TEST_F(OptionsPage, HostileReportsLeaveShortPlainMarkers) {
  // Runs through the byte values 1 to 255 again and again, leaving out zero, which gives control
  // characters and broken UTF-8 at great length.
  std::string everyByte;
  for (int i = 0; i < 200000; ++i) everyByte += static_cast<char>(1 + i % 255);
  TServerConfig first = SampleConfig();
  first.TileCachePath = everyByte;
  // An emoji, a surrogate half encoded alone, a terminal escape and a right-to-left override.
  first.FileCachePath = "\xf0\x9f\x97\xba\xed\xa0\x80\x1b[2J\xe2\x80\xae";
  // Far outside the slider's range, and the flags below use values other than 0 and 1, so the page
  // cannot count on well-formed numbers.
  first.MaxZoom = std::numeric_limits<std::int32_t>::min();
  first.TestTiles = 0xff;
  first.CacheOnly = 0x80;
  first.ServerPort = 0;
  // Starts as a copy, so what is not set below stays as hostile as in the first report.
  TServerConfig second = first;
  second.TileCachePath = std::string(100000, '\n');
  second.MaxZoom = std::numeric_limits<std::int32_t>::max();
  second.GuiPort = 65535;
  second.AnyVersion = 0x7f;

  Start();
  QSignalSpy status(FPage.get(), &TOptionsPage::serverOptionsMessage);
  int round = 0;
  for (const TServerConfig& report : {first, second}) {
    ++round;
    // The round number goes into each text, giving ports 8441 and 8442 for example, so the second
    // round changes the boxes again and does not repeat the first.
    Type(FPage->edtTileCachePath, QStringLiteral("/srv/tiles%1").arg(round));
    Type(FPage->edtFileCachePath, QStringLiteral("/srv/web%1").arg(round));
    Type(FPage->edtServerPort, QStringLiteral("844%1").arg(round));
    Type(FPage->edtGUIPort, QStringLiteral("202%1").arg(round));
    Leave();
    Click(FPage->chbTestTiles);
    // Moving the slider in code leaves a pending change just as a key does, and the commit sends
    // it. The values are 11 and 12, which neither report confirms.
    FPage->trMaxZoom->setValue(10 + round);
    FPage->CommitPendingMaxZoom();
    ASSERT_TRUE(FBoxes.Shown.empty());
    ++FLink.Link.Oks;
    FPage->HandleOptions(&report);

    EXPECT_TRUE(FPage->mrkTileCachePath->text().startsWith(
        QStringLiteral("not applied: the server reports \"")))
        << round;
    // Settings that were not changed here are in the list too; their text and description have to
    // agree as well.
    for (const auto& [marker, control] : Markers()) {
      const QString text = marker->text();
      const std::string name = marker->objectName().toStdString();
      EXPECT_LE(text.size(), 100) << name << " " << round;
      // Shortening a text in the middle of a surrogate pair would leave half a character, which
      // this catches.
      EXPECT_TRUE(text.isValidUtf16()) << name;
      EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f\\x{202e}]"))))
          << name;
      EXPECT_EQ(control->accessibleDescription(), text) << name;
    }
  }
  // Several refused at once: the status bar names them, their markers tell the values. The
  // first change of the second round took the first message back.
  ASSERT_EQ(status.size(), 3);
  // The names come in the page's order. The zoom setting joins the text of the version box and the
  // slider's label, because "to zoom level" says little alone.
  EXPECT_EQ(status[0][0].toString(),
            "Not applied: Vantorix HTTP(S) Port, Vantorix GUI Port, Any version [HDD], Any version "
            "[HDD] to zoom level, Tile cache path, Web cache path, Test tiles content");
  EXPECT_EQ(status[1][0].toString(), "");
  // Covers the clearing message as well as both refusals, so no reported byte reaches the status
  // bar unfiltered.
  for (const QList<QVariant>& message : status) {
    const QString text = message[0].toString();
    EXPECT_LE(text.size(), 400);
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f\\x{202e}]"))));
  }
}

}  // namespace
