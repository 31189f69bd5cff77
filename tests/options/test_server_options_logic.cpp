// The server settings group without widgets: what an OPTIONS event shows, and what each change
// sends, in which order.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <climits>
#include <string>

#include "link_recorder.h"
#include "message_box_capture.h"
#include "sample_config.h"
#include "options/server_options_logic.h"

namespace {

class ServerOptionsLogic : public ::testing::Test {
 protected:
  void Fill(const TServerConfig& config) { logic.HandleOptions(config); }

  TLinkRecorder link;
  TServerOptionsLogic logic{&link};
};

TEST_F(ServerOptionsLogic, ShowsTheReceivedSettings) {
  Fill(SampleConfig());
  const TServerOptionsControls& c = logic.Controls();
  EXPECT_EQ(c.ServerPort, "8080");
  EXPECT_EQ(c.GuiPort, "1025");
  EXPECT_FALSE(c.CacheOnly);
  EXPECT_FALSE(c.DontUpdateRoot);
  EXPECT_TRUE(c.DontUpdateRootEnabled);
  EXPECT_TRUE(c.AnyVersion);
  EXPECT_EQ(c.MaxZoom, 7);
  EXPECT_EQ(c.MaxZoomLabel, "z7");
  EXPECT_EQ(c.TileCachePath, "/var/cache/tiles");
  EXPECT_EQ(c.FileCachePath, "/var/cache/web");
  EXPECT_TRUE(c.TestTiles);
  EXPECT_EQ(logic.ServerConfig(), SampleConfig());
}

TEST_F(ServerOptionsLogic, FillingSendsNothingAndKeepsTheFlags) {
  Fill(SampleConfig());
  logic.EditSetChangeFlag(TServerTextBox::TileCachePath, "/x");
  logic.MaxZoomChange(9);
  ASSERT_TRUE(logic.EditChanged());
  ASSERT_TRUE(logic.MaxZoomPending());

  TServerConfig other = SampleConfig();
  other.CacheOnly = 1;
  other.MaxZoom = 40;
  Fill(other);
  EXPECT_TRUE(link.Lines.isEmpty());
  EXPECT_TRUE(logic.EditChanged());
  EXPECT_TRUE(logic.MaxZoomPending());
  EXPECT_FALSE(logic.Updating());

  TServerOptionsLogic fresh(&link);
  fresh.HandleOptions(other);
  EXPECT_FALSE(fresh.EditChanged());
  EXPECT_FALSE(fresh.MaxZoomPending());
  EXPECT_TRUE(link.Lines.isEmpty());
}

struct TMaxZoomCase {
  std::int32_t maxZoom;
  std::uint8_t anyVersion;
  int shownLevel;
  const char* label;
  bool anyVersionShown;
};

class ServerOptionsMaxZoom : public ServerOptionsLogic,
                             public ::testing::WithParamInterface<TMaxZoomCase> {};

TEST_P(ServerOptionsMaxZoom, ClampsAndCorrectsTheMirror) {
  const TMaxZoomCase& p = GetParam();
  TServerConfig config = SampleConfig();
  config.MaxZoom = p.maxZoom;
  config.AnyVersion = p.anyVersion;
  Fill(config);
  EXPECT_EQ(logic.Controls().MaxZoom, p.shownLevel);
  EXPECT_EQ(logic.Controls().MaxZoomLabel, QString::fromLatin1(p.label));
  EXPECT_EQ(logic.Controls().AnyVersion, p.anyVersionShown);
  EXPECT_EQ(logic.ServerConfig().MaxZoom, p.shownLevel);
  EXPECT_EQ(logic.ServerConfig().AnyVersion != 0, p.anyVersionShown);
  EXPECT_TRUE(link.Lines.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ServerOptionsMaxZoom,
    ::testing::Values(TMaxZoomCase{0, 1, 0, "off", false}, TMaxZoomCase{-1, 1, 0, "off", false},
                      TMaxZoomCase{INT_MIN, 1, 0, "off", false},
                      TMaxZoomCase{33, 1, 0, "off", false},
                      TMaxZoomCase{INT_MAX, 0, 0, "off", false},
                      TMaxZoomCase{1, 1, 1, "z1", true}, TMaxZoomCase{12, 0, 12, "z12", false},
                      TMaxZoomCase{32, 1, 32, "z32", true}));

struct TUpdateRootCase {
  std::uint8_t cacheOnly;
  std::uint8_t updateRoot;
  bool ticked;
  bool enabled;
  std::uint8_t mirrorUpdateRoot;
};

class ServerOptionsUpdateRoot : public ServerOptionsLogic,
                                public ::testing::WithParamInterface<TUpdateRootCase> {};

TEST_P(ServerOptionsUpdateRoot, BoxShowsTheInverseAndCacheOnlyWins) {
  const TUpdateRootCase& p = GetParam();
  TServerConfig config = SampleConfig();
  config.CacheOnly = p.cacheOnly;
  config.UpdateRoot = p.updateRoot;
  Fill(config);
  EXPECT_EQ(logic.Controls().CacheOnly, p.cacheOnly != 0);
  EXPECT_EQ(logic.Controls().DontUpdateRoot, p.ticked);
  EXPECT_EQ(logic.Controls().DontUpdateRootEnabled, p.enabled);
  EXPECT_EQ(logic.ServerConfig().UpdateRoot, p.mirrorUpdateRoot);
  EXPECT_TRUE(link.Lines.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(States, ServerOptionsUpdateRoot,
                         ::testing::Values(TUpdateRootCase{1, 1, true, false, 0},
                                           TUpdateRootCase{1, 0, true, false, 0},
                                           TUpdateRootCase{0, 1, false, true, 1},
                                           TUpdateRootCase{0, 0, true, true, 0}));

TEST_F(ServerOptionsLogic, CacheOnlySendsItsTwoCommandsInOrderEachTime) {
  TServerConfig config = SampleConfig();
  config.UpdateRoot = 0;  // "Dont update dbRoot" ticked before cache-only
  Fill(config);

  logic.CheckOptionChanged(TServerCheckBox::CacheOnly, true);
  EXPECT_EQ(link.Take(), QStringList({"SET_CHECK_OPTION OPT_CACHEONLY 1",
                                      "SET_CHECK_OPTION OPT_UPDATEROOT 0"}));
  EXPECT_TRUE(logic.Controls().DontUpdateRoot);
  EXPECT_FALSE(logic.Controls().DontUpdateRootEnabled);

  logic.CheckOptionChanged(TServerCheckBox::CacheOnly, false);
  EXPECT_EQ(link.Take(), QStringList({"SET_CHECK_OPTION OPT_CACHEONLY 0",
                                      "SET_CHECK_OPTION OPT_UPDATEROOT 1"}));
  EXPECT_FALSE(logic.Controls().DontUpdateRoot);
  EXPECT_TRUE(logic.Controls().DontUpdateRootEnabled);
  EXPECT_EQ(logic.ServerConfig().UpdateRoot, 1);
  EXPECT_EQ(logic.ServerConfig().CacheOnly, 0);
  EXPECT_FALSE(logic.Updating());
}

TEST_F(ServerOptionsLogic, UpdateRootSendsTheInverseOfTheBox) {
  Fill(SampleConfig());
  logic.CheckOptionChanged(TServerCheckBox::UpdateRoot, true);
  logic.CheckOptionChanged(TServerCheckBox::UpdateRoot, false);
  EXPECT_EQ(link.Take(), QStringList({"SET_CHECK_OPTION OPT_UPDATEROOT 0",
                                      "SET_CHECK_OPTION OPT_UPDATEROOT 1"}));
  EXPECT_EQ(logic.ServerConfig().UpdateRoot, 1);
}

TEST_F(ServerOptionsLogic, TestTilesSendsTheBox) {
  Fill(SampleConfig());
  logic.CheckOptionChanged(TServerCheckBox::TestTiles, false);
  EXPECT_EQ(link.Take(), QStringList({"SET_CHECK_OPTION OPT_TESTTILES 0"}));
  EXPECT_EQ(logic.ServerConfig().TestTiles, 0);
}

struct TAnyVersionCase {
  int levelBefore;
  bool tick;
  QStringList sent;
  int levelAfter;
  const char* label;
};

class ServerOptionsAnyVersion : public ServerOptionsLogic,
                                public ::testing::WithParamInterface<TAnyVersionCase> {};

TEST_P(ServerOptionsAnyVersion, SendsMaxZoomOnlyWhenNeeded) {
  const TAnyVersionCase& p = GetParam();
  TServerConfig config = SampleConfig();
  config.MaxZoom = p.levelBefore;
  config.AnyVersion = !p.tick;
  Fill(config);
  logic.CheckOptionChanged(TServerCheckBox::AnyVersion, p.tick);
  EXPECT_EQ(link.Take(), p.sent);
  EXPECT_EQ(logic.Controls().AnyVersion, p.tick);
  EXPECT_EQ(logic.Controls().MaxZoom, p.levelAfter);
  EXPECT_EQ(logic.Controls().MaxZoomLabel, QString::fromLatin1(p.label));
  EXPECT_EQ(logic.ServerConfig().MaxZoom, p.levelAfter);
  EXPECT_FALSE(logic.MaxZoomPending());
  logic.CommitPendingMaxZoom();
  EXPECT_TRUE(link.Lines.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ServerOptionsAnyVersion,
    ::testing::Values(
        TAnyVersionCase{7, false,
                        {"SET_CHECK_OPTION OPT_ANYVER 0", "SET_TEXT_OPTION OPT_MAXZOOM \"0\""},
                        0, "off"},
        TAnyVersionCase{0, true,
                        {"SET_CHECK_OPTION OPT_ANYVER 1", "SET_TEXT_OPTION OPT_MAXZOOM \"1\""},
                        1, "z1"},
        TAnyVersionCase{5, true, {"SET_CHECK_OPTION OPT_ANYVER 1"}, 5, "z5"}));

TEST_F(ServerOptionsLogic, TrackBarMovesBecomeOnePairAtTheNextCommit) {
  TServerConfig config = SampleConfig();
  config.MaxZoom = 0;
  Fill(config);
  for (int position : {1, 4, 8, 9}) logic.MaxZoomChange(position);
  EXPECT_TRUE(link.Lines.isEmpty());
  EXPECT_TRUE(logic.Controls().AnyVersion);
  EXPECT_EQ(logic.Controls().MaxZoomLabel, "z9");
  EXPECT_TRUE(logic.MaxZoomPending());

  logic.CommitPendingMaxZoom();
  EXPECT_EQ(link.Take(), QStringList({"SET_CHECK_OPTION OPT_ANYVER 1",
                                      "SET_TEXT_OPTION OPT_MAXZOOM \"9\""}));
  logic.CommitPendingMaxZoom();
  EXPECT_TRUE(link.Lines.isEmpty());

  logic.MaxZoomChange(3);
  logic.MaxZoomChange(0);
  EXPECT_FALSE(logic.Controls().AnyVersion);
  EXPECT_EQ(logic.Controls().MaxZoomLabel, "off");
  logic.CommitPendingMaxZoom();
  EXPECT_EQ(link.Take(), QStringList({"SET_CHECK_OPTION OPT_ANYVER 0",
                                      "SET_TEXT_OPTION OPT_MAXZOOM \"0\""}));
  EXPECT_EQ(logic.ServerConfig().MaxZoom, 0);
  EXPECT_EQ(logic.ServerConfig().AnyVersion, 0);
}

TEST_F(ServerOptionsLogic, PendingMaxZoomWaitsForTheCommit) {
  // The window commits only while connected: until then the change stays pending, also across
  // a refill, and goes out with what the controls show at the commit.
  Fill(SampleConfig());
  logic.MaxZoomChange(20);
  TServerConfig refill = SampleConfig();
  refill.MaxZoom = 11;
  Fill(refill);
  EXPECT_TRUE(logic.MaxZoomPending());
  EXPECT_TRUE(link.Lines.isEmpty());
  logic.CommitPendingMaxZoom();
  EXPECT_EQ(link.Take(), QStringList({"SET_CHECK_OPTION OPT_ANYVER 1",
                                      "SET_TEXT_OPTION OPT_MAXZOOM \"11\""}));
}

TEST_F(ServerOptionsLogic, HandlersDoNothingWhileUpdating) {
  Fill(SampleConfig());
  {
    TServerOptionsLogic::TUpdatingScope updating(logic);
    logic.EditSetChangeFlag(TServerTextBox::ServerPort, "9999 ");
    logic.CheckOptionChanged(TServerCheckBox::CacheOnly, true);
    logic.MaxZoomChange(30);
  }
  EXPECT_TRUE(link.Lines.isEmpty());
  EXPECT_FALSE(logic.EditChanged());
  EXPECT_FALSE(logic.MaxZoomPending());
  EXPECT_FALSE(logic.Updating());
  EXPECT_EQ(logic.ServerConfig(), SampleConfig());
}

struct TTextCase {
  TServerTextBox box;
  const char* caption;
  QString typed;
  QString sent;       // empty: rejected
  QString shownAfter;
  const char* message;
};

class ServerOptionsText : public ServerOptionsLogic,
                          public ::testing::WithParamInterface<TTextCase> {};

TEST_P(ServerOptionsText, CommitsOnFocusLossAfterAnEdit) {
  const TTextCase& p = GetParam();
  TMessageBoxCapture boxes;
  Fill(SampleConfig());
  logic.EditSetChangeFlag(p.box, p.typed);
  logic.EditOptionChanged(p.box, p.typed, QString::fromUtf8(p.caption));
  EXPECT_FALSE(logic.EditChanged());
  EXPECT_EQ(link.Take(), p.sent.isEmpty() ? QStringList() : QStringList{p.sent});
  if (p.message) {
    EXPECT_EQ(boxes.Take(), std::vector<TShownMessage>(
                                {{QString::fromUtf8(p.message), QStringLiteral("Incorrect value")}}));
  } else {
    EXPECT_TRUE(boxes.Shown.empty());
  }
  const TServerOptionsControls& c = logic.Controls();
  const QString shown = p.box == TServerTextBox::ServerPort      ? c.ServerPort
                        : p.box == TServerTextBox::GuiPort       ? c.GuiPort
                        : p.box == TServerTextBox::TileCachePath ? c.TileCachePath
                                                                 : c.FileCachePath;
  EXPECT_EQ(shown, p.shownAfter);
}

const QString kLongName(300, QLatin1Char('n'));

INSTANTIATE_TEST_SUITE_P(
    Boxes, ServerOptionsText,
    ::testing::Values(
        TTextCase{TServerTextBox::ServerPort, "Vantorix HTTP(S) Port:", "1024 ", {}, "8080",
                  "Incorrect Port number value for \"Vantorix HTTP(S) Port:\"."},
        TTextCase{TServerTextBox::ServerPort, "Vantorix HTTP(S) Port:", "1025 ",
                  "SET_TEXT_OPTION OPT_SERVERPORT \"1025 \"", "1025 ", nullptr},
        TTextCase{TServerTextBox::ServerPort, "Vantorix HTTP(S) Port:", "65535",
                  "SET_TEXT_OPTION OPT_SERVERPORT \"65535\"", "65535", nullptr},
        TTextCase{TServerTextBox::ServerPort, "Vantorix HTTP(S) Port:", "8080 ",
                  "SET_TEXT_OPTION OPT_SERVERPORT \"8080 \"", "8080 ", nullptr},
        TTextCase{TServerTextBox::GuiPort, "Vantorix GUI Port:", "12 34", {}, "1025",
                  "Incorrect Port number value for \"Vantorix GUI Port:\"."},
        TTextCase{TServerTextBox::GuiPort, "Vantorix GUI Port:", "     ", {}, "1025",
                  "Incorrect Port number value for \"Vantorix GUI Port:\"."},
        TTextCase{TServerTextBox::GuiPort, "Vantorix GUI Port:", "2000 ",
                  "SET_TEXT_OPTION OPT_GUIPORT \"2000 \"", "2000 ", nullptr},
        TTextCase{TServerTextBox::TileCachePath, "Tile cache path:", " /srv/tiles ",
                  "SET_TEXT_OPTION OPT_TILE_PATH \" /srv/tiles \"", " /srv/tiles ", nullptr},
        TTextCase{TServerTextBox::TileCachePath, "Tile cache path:", "/srv/" + kLongName, {},
                  "/var/cache/tiles", "Incorrect Path value for \"Tile cache path:\"."},
        TTextCase{TServerTextBox::FileCachePath, "Web cache path:", "/srv/web",
                  "SET_TEXT_OPTION OPT_FILE_PATH \"/srv/web\"", "/srv/web", nullptr},
        TTextCase{TServerTextBox::FileCachePath, "Web cache path:", kLongName + "/web", {},
                  "/var/cache/web", "Incorrect Path value for \"Web cache path:\"."}));

TEST_F(ServerOptionsLogic, AcceptedValuesGoIntoTheMirror) {
  Fill(SampleConfig());
  logic.EditSetChangeFlag(TServerTextBox::ServerPort, " 8443");
  logic.EditOptionChanged(TServerTextBox::ServerPort, " 8443", "Vantorix HTTP(S) Port:");
  logic.EditSetChangeFlag(TServerTextBox::GuiPort, "65535");
  logic.EditOptionChanged(TServerTextBox::GuiPort, "65535", "Vantorix GUI Port:");
  logic.EditSetChangeFlag(TServerTextBox::TileCachePath, " /t ");
  logic.EditOptionChanged(TServerTextBox::TileCachePath, " /t ", "Tile cache path:");
  EXPECT_EQ(logic.ServerConfig().ServerPort, 8443);
  EXPECT_EQ(logic.ServerConfig().GuiPort, 65535);
  EXPECT_EQ(logic.ServerConfig().TileCachePath, " /t ");
}

TEST_F(ServerOptionsLogic, RejectedValueLeavesTheMirror) {
  TMessageBoxCapture boxes;
  Fill(SampleConfig());
  logic.EditSetChangeFlag(TServerTextBox::ServerPort, "80   ");
  logic.EditOptionChanged(TServerTextBox::ServerPort, "80   ", "Vantorix HTTP(S) Port:");
  EXPECT_EQ(logic.ServerConfig(), SampleConfig());
  EXPECT_EQ(boxes.Shown.size(), 1u);
}

TEST_F(ServerOptionsLogic, FocusLossWithoutAnEditChecksNothing) {
  TMessageBoxCapture boxes;
  Fill(SampleConfig());
  for (TServerTextBox box : {TServerTextBox::ServerPort, TServerTextBox::GuiPort,
                             TServerTextBox::TileCachePath, TServerTextBox::FileCachePath})
    logic.EditOptionChanged(box, "1", "Field:");
  EXPECT_TRUE(link.Lines.isEmpty());
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(ServerOptionsLogic, OneEditFlagServesAllBoxes) {
  // An edit in one box followed by a focus loss of another commits that other box's text.
  Fill(SampleConfig());
  logic.EditSetChangeFlag(TServerTextBox::TileCachePath, "/a");
  logic.EditOptionChanged(TServerTextBox::FileCachePath, "/var/cache/web", "Web cache path:");
  logic.EditOptionChanged(TServerTextBox::TileCachePath, "/a", "Tile cache path:");
  EXPECT_EQ(link.Take(), QStringList({"SET_TEXT_OPTION OPT_FILE_PATH \"/var/cache/web\""}));
}

TEST_F(ServerOptionsLogic, SentTextIsUtf8) {
  Fill(SampleConfig());
  const QString path = QString::fromUtf8("/кэш/tiles");
  logic.EditSetChangeFlag(TServerTextBox::TileCachePath, path);
  logic.EditOptionChanged(TServerTextBox::TileCachePath, path, "Tile cache path:");
  EXPECT_EQ(link.Take(), QStringList({"SET_TEXT_OPTION OPT_TILE_PATH \"/кэш/tiles\""}));
  EXPECT_EQ(logic.ServerConfig().TileCachePath, "/кэш/tiles");
}

TEST_F(ServerOptionsLogic, ReloadClearsOptionsReceivedThenAsks) {
  logic.Reload();
  EXPECT_EQ(link.Take(), QStringList({"clear OptionsReceived", "GET_OPTIONS"}));
}

}  // namespace
