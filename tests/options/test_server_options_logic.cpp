// SPDX-License-Identifier: GPL-3.0-or-later
// The server settings group without widgets: what an OPTIONS event shows, and what each change
// sends, in which order.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <climits>
#include <string>

#include "link_recorder.h"
#include "message_box_capture.h"
#include "options/server_options_logic.h"
#include "sample_config.h"

namespace {

// Pairs the logic with a recorder in place of the real link. The tests fill the logic the way an
// OPTIONS event does, then call the handlers a window would call. They compare three results:
// Controls() for what is shown, ServerConfig() for the mirror of the server's settings, and the
// recorder's lines for what was sent. Most faults show up as a disagreement between these three,
// so tests check more than one of them after a step.
class ServerOptionsLogic : public ::testing::Test {
 protected:
  void Fill(const TServerConfig& config) { FLogic.HandleOptions(config); }

  // Declared before FLogic, which is given its address, so the recorder is built first and
  // destroyed last. Take() hands out the recorded lines and leaves the list empty, so a later
  // check sees just what was sent since.
  TLinkRecorder FLink;
  TServerOptionsLogic FLogic{&FLink};
};

TEST_F(ServerOptionsLogic, ShowsTheReceivedSettings) {
  Fill(SampleConfig());
  const TServerOptionsControls& c = FLogic.Controls();
  EXPECT_EQ(c.ServerPort, "8080");
  EXPECT_EQ(c.GuiPort, "1025");
  EXPECT_FALSE(c.CacheOnly);
  // The box says "don't update" while the setting says "update", so an unticked box means
  // UpdateRoot is on in the sample.
  EXPECT_FALSE(c.DontUpdateRoot);
  EXPECT_TRUE(c.DontUpdateRootEnabled);
  EXPECT_TRUE(c.AnyVersion);
  EXPECT_EQ(c.MaxZoom, 7);
  EXPECT_EQ(c.MaxZoomLabel, "z7");
  EXPECT_EQ(c.TileCachePath, "/var/cache/tiles");
  EXPECT_EQ(c.FileCachePath, "/var/cache/web");
  EXPECT_TRUE(c.TestTiles);
  // The sample holds nothing the fill has to correct, so the mirror must equal it field by field.
  // Tests further down compare against SampleConfig() to prove that nothing changed.
  EXPECT_EQ(FLogic.ServerConfig(), SampleConfig());
}

// A refill must not look like user input: it sends nothing, raises no flag, and leaves flags
// raised by earlier edits alone.
TEST_F(ServerOptionsLogic, FillingSendsNothingAndKeepsTheFlags) {
  Fill(SampleConfig());
  FLogic.EditSetChangeFlag(TServerTextBox::TileCachePath, "/x");
  FLogic.MaxZoomChange(9);
  ASSERT_TRUE(FLogic.EditChanged());
  ASSERT_TRUE(FLogic.MaxZoomPending());

  // Both values force a correction while filling: cache-only overrides the dbRoot box, and level
  // 40 is above the highest level, 32, and falls back to 0. A fill that ran its corrections
  // through the normal handlers would record lines here.
  TServerConfig other = SampleConfig();
  other.CacheOnly = 1;
  other.MaxZoom = 40;
  Fill(other);
  EXPECT_TRUE(FLink.Lines.isEmpty());
  EXPECT_TRUE(FLogic.EditChanged());
  EXPECT_TRUE(FLogic.MaxZoomPending());
  // If the updating state stayed up after a fill, the handlers would ignore the user from then on.
  EXPECT_FALSE(FLogic.Updating());

  // The first object already had both flags raised, so it can't tell whether a fill raises them. A
  // second one without earlier edits can. It shares the recorder, so the final check covers both
  // objects.
  TServerOptionsLogic fresh(&FLink);
  fresh.HandleOptions(other);
  EXPECT_FALSE(fresh.EditChanged());
  EXPECT_FALSE(fresh.MaxZoomPending());
  EXPECT_TRUE(FLink.Lines.isEmpty());
}

// One received level with its AnyVersion setting, and what the controls and the mirror must hold
// afterwards.
struct TMaxZoomCase {
  std::int32_t MaxZoom;
  std::uint8_t AnyVersion;
  int ShownLevel;
  const char* Label;
  bool AnyVersionShown;
};

class ServerOptionsMaxZoom : public ServerOptionsLogic,
                             public ::testing::WithParamInterface<TMaxZoomCase> {};

// Levels 1 to 32 are kept; anything outside becomes 0, shown as "off", and also unticks
// AnyVersion. The mirror gets the same correction as the controls: 33 with AnyVersion 1 ends as 0
// and 0 in both. The server is not told about the correction.
TEST_P(ServerOptionsMaxZoom, ClampsAndCorrectsTheMirror) {
  const TMaxZoomCase& p = GetParam();
  TServerConfig config = SampleConfig();
  config.MaxZoom = p.MaxZoom;
  config.AnyVersion = p.AnyVersion;
  Fill(config);
  EXPECT_EQ(FLogic.Controls().MaxZoom, p.ShownLevel);
  EXPECT_EQ(FLogic.Controls().MaxZoomLabel, QString::fromLatin1(p.Label));
  EXPECT_EQ(FLogic.Controls().AnyVersion, p.AnyVersionShown);
  EXPECT_EQ(FLogic.ServerConfig().MaxZoom, p.ShownLevel);
  // The mirror keeps AnyVersion as a byte, so it is reduced to true or false before it is compared
  // with the box.
  EXPECT_EQ(FLogic.ServerConfig().AnyVersion != 0, p.AnyVersionShown);
  EXPECT_TRUE(FLink.Lines.isEmpty());
}

// 32 and 33 sit on either side of the upper limit, 0 and 1 on either side of the lower one. The
// INT_MIN and INT_MAX cases would expose a range check that overflows or narrows the value. The
// case with level 12 and AnyVersion 0 shows that a valid level doesn't tick the box by itself.
INSTANTIATE_TEST_SUITE_P(
    Levels, ServerOptionsMaxZoom,
    ::testing::Values(TMaxZoomCase{0, 1, 0, "off", false}, TMaxZoomCase{-1, 1, 0, "off", false},
                      TMaxZoomCase{INT_MIN, 1, 0, "off", false},
                      TMaxZoomCase{33, 1, 0, "off", false},
                      TMaxZoomCase{INT_MAX, 0, 0, "off", false}, TMaxZoomCase{1, 1, 1, "z1", true},
                      TMaxZoomCase{12, 0, 12, "z12", false}, TMaxZoomCase{32, 1, 32, "z32", true}));

// A received pair of cache-only and update-root settings, the state of the "don't update" box that
// follows, and the UpdateRoot the mirror must end with.
struct TUpdateRootCase {
  std::uint8_t CacheOnly;
  std::uint8_t UpdateRoot;
  bool Ticked;
  bool Enabled;
  std::uint8_t MirrorUpdateRoot;
};

class ServerOptionsUpdateRoot : public ServerOptionsLogic,
                                public ::testing::WithParamInterface<TUpdateRootCase> {};

// With cache-only off, the box is the inverse of UpdateRoot and can be changed. With cache-only
// on, it is ticked and disabled whatever UpdateRoot said, so the received pair 1, 1 becomes 1, 0
// in the mirror.
TEST_P(ServerOptionsUpdateRoot, BoxShowsTheInverseAndCacheOnlyWins) {
  const TUpdateRootCase& p = GetParam();
  TServerConfig config = SampleConfig();
  config.CacheOnly = p.CacheOnly;
  config.UpdateRoot = p.UpdateRoot;
  Fill(config);
  EXPECT_EQ(FLogic.Controls().CacheOnly, p.CacheOnly != 0);
  EXPECT_EQ(FLogic.Controls().DontUpdateRoot, p.Ticked);
  EXPECT_EQ(FLogic.Controls().DontUpdateRootEnabled, p.Enabled);
  EXPECT_EQ(FLogic.ServerConfig().UpdateRoot, p.MirrorUpdateRoot);
  EXPECT_TRUE(FLink.Lines.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(States, ServerOptionsUpdateRoot,
                         ::testing::Values(TUpdateRootCase{1, 1, true, false, 0},
                                           TUpdateRootCase{1, 0, true, false, 0},
                                           TUpdateRootCase{0, 1, false, true, 1},
                                           TUpdateRootCase{0, 0, true, true, 0}));

// Cache-only drives the dbRoot box too, so one click sends two commands, cache-only first. Both go
// out even when the second value is no change.
TEST_F(ServerOptionsLogic, CacheOnlySendsItsTwoCommandsInOrderEachTime) {
  TServerConfig config = SampleConfig();
  config.UpdateRoot = 0;  // "Dont update dbRoot" ticked before cache-only
  Fill(config);

  // UpdateRoot was already 0 before this click, yet the second command is still expected.
  FLogic.CheckOptionChanged(TServerCheckBox::CacheOnly, true);
  EXPECT_EQ(FLink.Take(),
            QStringList({"SET_CHECK_OPTION OPT_CACHEONLY 1", "SET_CHECK_OPTION OPT_UPDATEROOT 0"}));
  EXPECT_TRUE(FLogic.Controls().DontUpdateRoot);
  EXPECT_FALSE(FLogic.Controls().DontUpdateRootEnabled);

  // Unticking does not bring back the state from before cache-only. The box was ticked at the
  // start, but it ends unticked and enabled, and the server is told UpdateRoot 1.
  FLogic.CheckOptionChanged(TServerCheckBox::CacheOnly, false);
  EXPECT_EQ(FLink.Take(),
            QStringList({"SET_CHECK_OPTION OPT_CACHEONLY 0", "SET_CHECK_OPTION OPT_UPDATEROOT 1"}));
  EXPECT_FALSE(FLogic.Controls().DontUpdateRoot);
  EXPECT_TRUE(FLogic.Controls().DontUpdateRootEnabled);
  EXPECT_EQ(FLogic.ServerConfig().UpdateRoot, 1);
  EXPECT_EQ(FLogic.ServerConfig().CacheOnly, 0);
  // The handler changes a second box itself, so it must leave the updating state lowered when it
  // is done.
  EXPECT_FALSE(FLogic.Updating());
}

// The argument is the state of the "don't update" box, so a tick sends 0 and an untick sends 1.
// The mirror holds the value sent, not the state of the box.
TEST_F(ServerOptionsLogic, UpdateRootSendsTheInverseOfTheBox) {
  Fill(SampleConfig());
  FLogic.CheckOptionChanged(TServerCheckBox::UpdateRoot, true);
  FLogic.CheckOptionChanged(TServerCheckBox::UpdateRoot, false);
  EXPECT_EQ(FLink.Take(), QStringList({"SET_CHECK_OPTION OPT_UPDATEROOT 0",
                                       "SET_CHECK_OPTION OPT_UPDATEROOT 1"}));
  EXPECT_EQ(FLogic.ServerConfig().UpdateRoot, 1);
}

// Unlike the dbRoot box, this one is sent as it stands, and it drives no other control.
TEST_F(ServerOptionsLogic, TestTilesSendsTheBox) {
  Fill(SampleConfig());
  FLogic.CheckOptionChanged(TServerCheckBox::TestTiles, false);
  EXPECT_EQ(FLink.Take(), QStringList({"SET_CHECK_OPTION OPT_TESTTILES 0"}));
  EXPECT_EQ(FLogic.ServerConfig().TestTiles, 0);
}

// A click on the AnyVersion box at a given level: the lines it must send, and the level and label
// it must leave.
struct TAnyVersionCase {
  int LevelBefore;
  bool Tick;
  QStringList Sent;
  int LevelAfter;
  const char* Label;
};

class ServerOptionsAnyVersion : public ServerOptionsLogic,
                                public ::testing::WithParamInterface<TAnyVersionCase> {};

// The box and the level have to agree: a ticked box needs a level of at least 1, an unticked one
// means level 0. The level is sent along just when the click had to change it.
TEST_P(ServerOptionsAnyVersion, SendsMaxZoomOnlyWhenNeeded) {
  const TAnyVersionCase& p = GetParam();
  TServerConfig config = SampleConfig();
  config.MaxZoom = p.LevelBefore;
  // Starts the box in the opposite state, so that the click is a real change.
  config.AnyVersion = !p.Tick;
  Fill(config);
  FLogic.CheckOptionChanged(TServerCheckBox::AnyVersion, p.Tick);
  EXPECT_EQ(FLink.Take(), p.Sent);
  EXPECT_EQ(FLogic.Controls().AnyVersion, p.Tick);
  EXPECT_EQ(FLogic.Controls().MaxZoom, p.LevelAfter);
  EXPECT_EQ(FLogic.Controls().MaxZoomLabel, QString::fromLatin1(p.Label));
  EXPECT_EQ(FLogic.ServerConfig().MaxZoom, p.LevelAfter);
  EXPECT_FALSE(FLogic.MaxZoomPending());
  // The click has already sent the new level. A commit afterwards must add nothing, or the server
  // would get the level twice.
  FLogic.CommitPendingMaxZoom();
  EXPECT_TRUE(FLink.Lines.isEmpty());
}

// Unticking at level 7 drops the level to 0. Ticking at 0 lifts it to 1, the lowest level that
// isn't off. Ticking at 5 leaves a usable level alone, so a single command is enough.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ServerOptionsAnyVersion,
    ::testing::Values(
        TAnyVersionCase{7,
                        false,
                        {"SET_CHECK_OPTION OPT_ANYVER 0", "SET_TEXT_OPTION OPT_MAXZOOM \"0\""},
                        0,
                        "off"},
        TAnyVersionCase{0,
                        true,
                        {"SET_CHECK_OPTION OPT_ANYVER 1", "SET_TEXT_OPTION OPT_MAXZOOM \"1\""},
                        1,
                        "z1"},
        TAnyVersionCase{5, true, {"SET_CHECK_OPTION OPT_ANYVER 1"}, 5, "z5"}));

// Dragging the track bar passes through many positions. MaxZoomChange() updates the controls at
// once but just marks the level as pending; CommitPendingMaxZoom() sends AnyVersion and the level
// together.
TEST_F(ServerOptionsLogic, TrackBarMovesBecomeOnePairAtTheNextCommit) {
  TServerConfig config = SampleConfig();
  config.MaxZoom = 0;
  Fill(config);
  // Four positions come in and the last one counts: the label reads z9 and the later commit sends
  // "9" once. Leaving 0 also ticks AnyVersion, which the fill had left unticked.
  for (int position : {1, 4, 8, 9}) FLogic.MaxZoomChange(position);
  EXPECT_TRUE(FLink.Lines.isEmpty());
  EXPECT_TRUE(FLogic.Controls().AnyVersion);
  EXPECT_EQ(FLogic.Controls().MaxZoomLabel, "z9");
  EXPECT_TRUE(FLogic.MaxZoomPending());

  FLogic.CommitPendingMaxZoom();
  EXPECT_EQ(FLink.Take(),
            QStringList({"SET_CHECK_OPTION OPT_ANYVER 1", "SET_TEXT_OPTION OPT_MAXZOOM \"9\""}));
  // The first commit lowered the pending mark, so a second one has nothing to send.
  FLogic.CommitPendingMaxZoom();
  EXPECT_TRUE(FLink.Lines.isEmpty());

  // Passing through 3 leaves no trace. The commit sees the final position 0, so it sends
  // AnyVersion 0 and level "0".
  FLogic.MaxZoomChange(3);
  FLogic.MaxZoomChange(0);
  EXPECT_FALSE(FLogic.Controls().AnyVersion);
  EXPECT_EQ(FLogic.Controls().MaxZoomLabel, "off");
  FLogic.CommitPendingMaxZoom();
  EXPECT_EQ(FLink.Take(),
            QStringList({"SET_CHECK_OPTION OPT_ANYVER 0", "SET_TEXT_OPTION OPT_MAXZOOM \"0\""}));
  EXPECT_EQ(FLogic.ServerConfig().MaxZoom, 0);
  EXPECT_EQ(FLogic.ServerConfig().AnyVersion, 0);
}

TEST_F(ServerOptionsLogic, PendingMaxZoomWaitsForTheCommit) {
  // The window commits only while connected: until then the change stays pending, also across
  // a refill, and goes out with what the controls show at the commit.
  Fill(SampleConfig());
  // The pending state is a mark, not a stored level. The refill replaces 20 by 11 in the controls
  // and keeps the mark, so the commit sends "11".
  FLogic.MaxZoomChange(20);
  TServerConfig refill = SampleConfig();
  refill.MaxZoom = 11;
  Fill(refill);
  EXPECT_TRUE(FLogic.MaxZoomPending());
  EXPECT_TRUE(FLink.Lines.isEmpty());
  FLogic.CommitPendingMaxZoom();
  EXPECT_EQ(FLink.Take(),
            QStringList({"SET_CHECK_OPTION OPT_ANYVER 1", "SET_TEXT_OPTION OPT_MAXZOOM \"11\""}));
}

// Setting a widget from code can trigger the same change handlers as a user does. The updating
// scope tells these cases apart: inside it the handlers send nothing, raise no flag and leave the
// mirror alone.
TEST_F(ServerOptionsLogic, HandlersDoNothingWhileUpdating) {
  Fill(SampleConfig());
  {
    // The inner block ends the scope before the checks, so they also prove that leaving it lowers
    // the updating state.
    TServerOptionsLogic::TUpdatingScope updating(FLogic);
    FLogic.EditSetChangeFlag(TServerTextBox::ServerPort, "9999 ");
    FLogic.CheckOptionChanged(TServerCheckBox::CacheOnly, true);
    FLogic.MaxZoomChange(30);
  }
  EXPECT_TRUE(FLink.Lines.isEmpty());
  EXPECT_FALSE(FLogic.EditChanged());
  EXPECT_FALSE(FLogic.MaxZoomPending());
  EXPECT_FALSE(FLogic.Updating());
  EXPECT_EQ(FLogic.ServerConfig(), SampleConfig());
}

// Text typed into one box and what must follow: the line sent, the text shown afterwards and the
// message. Message is null when no message box may appear.
struct TTextCase {
  TServerTextBox Box;
  const char* Caption;
  QString Typed;
  QString Sent;  // empty: rejected
  QString ShownAfter;
  const char* Message;
};

class ServerOptionsText : public ServerOptionsLogic,
                          public ::testing::WithParamInterface<TTextCase> {};

// Runs one edit as a window would: the change raises the edit flag, then the focus loss checks the
// text and either sends it or shows a message.
TEST_P(ServerOptionsText, CommitsOnFocusLossAfterAnEdit) {
  const TTextCase& p = GetParam();
  TMessageBoxCapture boxes;
  Fill(SampleConfig());
  // Without the flag raised here, the next call would return without looking at the text.
  FLogic.EditSetChangeFlag(p.Box, p.Typed);
  FLogic.EditOptionChanged(p.Box, p.Typed, QString::fromUtf8(p.Caption));
  // The flag goes down for rejected text too, so the next focus loss does not repeat the message.
  EXPECT_FALSE(FLogic.EditChanged());
  EXPECT_EQ(FLink.Take(), p.Sent.isEmpty() ? QStringList() : QStringList{p.Sent});
  if (p.Message) {
    EXPECT_EQ(boxes.Take(), std::vector<TShownMessage>({{QString::fromUtf8(p.Message),
                                                         QStringLiteral("Incorrect value")}}));
  } else {
    EXPECT_TRUE(boxes.Shown.empty());
  }
  const TServerOptionsControls& c = FLogic.Controls();
  // A rejected text is replaced by the last good value: "1024 " in the server port box turns back
  // into "8080". An accepted text stays exactly as typed, blanks included.
  const QString shown = p.Box == TServerTextBox::ServerPort      ? c.ServerPort
                        : p.Box == TServerTextBox::GuiPort       ? c.GuiPort
                        : p.Box == TServerTextBox::TileCachePath ? c.TileCachePath
                                                                 : c.FileCachePath;
  EXPECT_EQ(shown, p.ShownAfter);
}

// Too long for a path even without the few characters the cases add to it, which make 305 and 304
// characters.
const QString kLongName(300, QLatin1Char('n'));

// Ports run from 1025 to 65535, so 1024 is turned down. Blanks around the digits are allowed and
// sent along, but a blank between digits or a blank field is not a number. "8080 " is sent
// although the number equals the current one, because the edit flag decides and not a comparison.
// Path texts keep their outer blanks and are rejected when too long. The message quotes the
// caption passed in.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ServerOptionsText,
    ::testing::Values(TTextCase{TServerTextBox::ServerPort,
                                "Vantorix HTTP(S) Port:",
                                "1024 ",
                                {},
                                "8080",
                                "Incorrect Port number value for \"Vantorix HTTP(S) Port:\"."},
                      TTextCase{TServerTextBox::ServerPort, "Vantorix HTTP(S) Port:", "1025 ",
                                "SET_TEXT_OPTION OPT_SERVERPORT \"1025 \"", "1025 ", nullptr},
                      TTextCase{TServerTextBox::ServerPort, "Vantorix HTTP(S) Port:", "65535",
                                "SET_TEXT_OPTION OPT_SERVERPORT \"65535\"", "65535", nullptr},
                      TTextCase{TServerTextBox::ServerPort, "Vantorix HTTP(S) Port:", "8080 ",
                                "SET_TEXT_OPTION OPT_SERVERPORT \"8080 \"", "8080 ", nullptr},
                      TTextCase{TServerTextBox::GuiPort,
                                "Vantorix GUI Port:",
                                "12 34",
                                {},
                                "1025",
                                "Incorrect Port number value for \"Vantorix GUI Port:\"."},
                      TTextCase{TServerTextBox::GuiPort,
                                "Vantorix GUI Port:",
                                "     ",
                                {},
                                "1025",
                                "Incorrect Port number value for \"Vantorix GUI Port:\"."},
                      TTextCase{TServerTextBox::GuiPort, "Vantorix GUI Port:", "2000 ",
                                "SET_TEXT_OPTION OPT_GUIPORT \"2000 \"", "2000 ", nullptr},
                      TTextCase{TServerTextBox::TileCachePath, "Tile cache path:", " /srv/tiles ",
                                "SET_TEXT_OPTION OPT_TILE_PATH \" /srv/tiles \"", " /srv/tiles ",
                                nullptr},
                      TTextCase{TServerTextBox::TileCachePath,
                                "Tile cache path:",
                                "/srv/" + kLongName,
                                {},
                                "/var/cache/tiles",
                                "Incorrect Path value for \"Tile cache path:\"."},
                      TTextCase{TServerTextBox::FileCachePath, "Web cache path:", "/srv/web",
                                "SET_TEXT_OPTION OPT_FILE_PATH \"/srv/web\"", "/srv/web", nullptr},
                      TTextCase{TServerTextBox::FileCachePath,
                                "Web cache path:",
                                kLongName + "/web",
                                {},
                                "/var/cache/web",
                                "Incorrect Path value for \"Web cache path:\"."}));

// The line sent keeps the typed text, while the mirror keeps the parsed number: " 8443" becomes
// 8443. 65535 would come out wrong if the port passed through a signed 16-bit value. A path goes
// into the mirror untrimmed.
TEST_F(ServerOptionsLogic, AcceptedValuesGoIntoTheMirror) {
  Fill(SampleConfig());
  FLogic.EditSetChangeFlag(TServerTextBox::ServerPort, " 8443");
  FLogic.EditOptionChanged(TServerTextBox::ServerPort, " 8443", "Vantorix HTTP(S) Port:");
  FLogic.EditSetChangeFlag(TServerTextBox::GuiPort, "65535");
  FLogic.EditOptionChanged(TServerTextBox::GuiPort, "65535", "Vantorix GUI Port:");
  FLogic.EditSetChangeFlag(TServerTextBox::TileCachePath, " /t ");
  FLogic.EditOptionChanged(TServerTextBox::TileCachePath, " /t ", "Tile cache path:");
  EXPECT_EQ(FLogic.ServerConfig().ServerPort, 8443);
  EXPECT_EQ(FLogic.ServerConfig().GuiPort, 65535);
  EXPECT_EQ(FLogic.ServerConfig().TileCachePath, " /t ");
}

// 80 parses as a number but lies below the port range. Comparing the whole mirror also catches a
// value written to the wrong field.
TEST_F(ServerOptionsLogic, RejectedValueLeavesTheMirror) {
  TMessageBoxCapture boxes;
  Fill(SampleConfig());
  FLogic.EditSetChangeFlag(TServerTextBox::ServerPort, "80   ");
  FLogic.EditOptionChanged(TServerTextBox::ServerPort, "80   ", "Vantorix HTTP(S) Port:");
  EXPECT_EQ(FLogic.ServerConfig(), SampleConfig());
  EXPECT_EQ(boxes.Shown.size(), 1u);
}

// "1" is not a valid port, so a check that ran without an edit would show a message for the port
// boxes. A path box that took the text would record a line.
TEST_F(ServerOptionsLogic, FocusLossWithoutAnEditChecksNothing) {
  TMessageBoxCapture boxes;
  Fill(SampleConfig());
  for (TServerTextBox box : {TServerTextBox::ServerPort, TServerTextBox::GuiPort,
                             TServerTextBox::TileCachePath, TServerTextBox::FileCachePath})
    FLogic.EditOptionChanged(box, "1", "Field:");
  EXPECT_TRUE(FLink.Lines.isEmpty());
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(ServerOptionsLogic, OneEditFlagServesAllBoxes) {
  // An edit in one box followed by a focus loss of another commits that other box's text.
  Fill(SampleConfig());
  FLogic.EditSetChangeFlag(TServerTextBox::TileCachePath, "/a");
  FLogic.EditOptionChanged(TServerTextBox::FileCachePath, "/var/cache/web", "Web cache path:");
  // The focus loss before this one used up the shared flag, so this call returns early and a
  // single line is recorded.
  FLogic.EditOptionChanged(TServerTextBox::TileCachePath, "/a", "Tile cache path:");
  EXPECT_EQ(FLink.Take(), QStringList({"SET_TEXT_OPTION OPT_FILE_PATH \"/var/cache/web\""}));
}

// Non-ASCII letters must survive both ways out: in the line sent, and as UTF-8 bytes in the
// mirror's path.
TEST_F(ServerOptionsLogic, SentTextIsUtf8) {
  Fill(SampleConfig());
  const QString path = QString::fromUtf8("/кэш/tiles");
  FLogic.EditSetChangeFlag(TServerTextBox::TileCachePath, path);
  FLogic.EditOptionChanged(TServerTextBox::TileCachePath, path, "Tile cache path:");
  EXPECT_EQ(FLink.Take(), QStringList({"SET_TEXT_OPTION OPT_TILE_PATH \"/кэш/tiles\""}));
  EXPECT_EQ(FLogic.ServerConfig().TileCachePath, "/кэш/tiles");
}

// The recorder notes the clearing of the flag in the same list as the commands, so the order can
// be checked. Clearing it after the request could wipe out the flag set by a quick answer.
TEST_F(ServerOptionsLogic, ReloadClearsOptionsReceivedThenAsks) {
  FLogic.Reload();
  EXPECT_EQ(FLink.Take(), QStringList({"clear OptionsReceived", "GET_OPTIONS"}));
}

}  // namespace
