// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "qt_print.h"
#include "window/window_rules.h"

namespace {

// Checks the window's decisions and texts by calling free functions with plain values, so no
// window, server or event loop takes part. The tests share no fixture and can run in any order;
// many walk a table of cases and print the failing case's input or label. Number formatting goes
// through this one fixed locale, since the expected texts hold English digit grouping and decimal
// points that would otherwise vary with the machine.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(PollTickPlan, ConnectedAsksForWhatHasNotArrived) {
  struct TCase {
    // Filled by position: the link first, then what has arrived, in the same order as the three
    // expected requests below. A flag that is set drops just its own request, so {true, true,
    // false, false} still starts the monitor and asks for options.
    TLinkSnapshot Link;
    bool Version, Monitor, Options;
  } cases[] = {
      {{true, false, false, false}, true, true, true},
      {{true, true, false, false}, false, true, true},
      {{true, true, true, false}, false, false, true},
      {{true, true, true, true}, false, false, false},
  };
  for (const auto& c : cases) {
    const TTickPlan plan = PlanPollTick(c.Link);
    // Statistics are asked for on every connected tick, even in the last row, where everything
    // else has arrived.
    EXPECT_TRUE(plan.RequestStat);
    EXPECT_EQ(plan.RequestVersion, c.Version);
    EXPECT_EQ(plan.StartMonitor, c.Monitor);
    EXPECT_EQ(plan.RequestOptions, c.Options);
    EXPECT_TRUE(plan.CommitMaxZoom);
    EXPECT_FALSE(plan.ClearVersion);
    EXPECT_FALSE(plan.ResetCaption);
  }
}

TEST(PollTickPlan, DisconnectedAsksNothingAndResets) {
  // Flags left over from the lost connection must not stop the reset.
  const TTickPlan plan = PlanPollTick({false, true, true, true});
  // One joined check: a single request left on while the link is down fails it.
  EXPECT_FALSE(plan.RequestStat || plan.RequestVersion || plan.StartMonitor ||
               plan.RequestOptions || plan.CommitMaxZoom);
  EXPECT_TRUE(plan.ClearVersion);
  EXPECT_TRUE(plan.ResetCaption);
}

TEST(ServerGroup, EnabledOnlyWhileConnectedWithOptions) {
  EXPECT_TRUE(ServerGroupEnabled(true, true));
  EXPECT_FALSE(ServerGroupEnabled(true, false));
  // Options that arrived before the link dropped must not keep the group usable.
  EXPECT_FALSE(ServerGroupEnabled(false, true));
}

// Why the group is disabled, said outside it; nothing while it is usable.
TEST(ServerGroup, NoteSaysWhyItIsDisabled) {
  const QString notConnected =
      "Not connected to Vantorix: its settings are shown once it is connected.";
  // The link is looked at before the options, so both disconnected cases give the same note.
  EXPECT_EQ(ServerGroupNote(false, false), notConnected);
  EXPECT_EQ(ServerGroupNote(false, true), notConnected);  // what came before the loss is stale
  EXPECT_EQ(ServerGroupNote(true, false), "Waiting for Vantorix to send its settings…");
  EXPECT_EQ(ServerGroupNote(true, true), "");
}

// Two neighbouring units at most, with the remainder cut off, not rounded: 7830000 ms is 2 h 10
// min 30 s and reads "2 h 10 min". Anything under a second is raised to "1 s". The LL in the last
// row is needed because 1234 hours in milliseconds does not fit a 32-bit int.
TEST(LinkBar, DurationsAsPeopleSayThem) {
  const struct {
    qint64 Ms;
    const char* Text;
  } cases[] = {
      {0, "1 s"},  // lost at this very tick
      {1999, "1 s"},
      {59999, "59 s"},
      {60000, "1 min 0 s"},
      {185000, "3 min 5 s"},
      {3599999, "59 min 59 s"},
      {3600000, "1 h 0 min"},
      {7830000, "2 h 10 min"},
      {1234LL * 3600000, "1,234 h 0 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.Ms, kEnglish), c.Text) << c.Ms;
}

TEST(LinkBar, ConnectingBeforeTheFirstLinkThenLostAfterIt) {
  const struct {
    const char* What;
    bool Up, EverUp;
    // How long the link has been in its present state. The "7 s" row adds 2000 to
    // kNoAnswerAfterMs, so its text must be adapted if that constant moves to another whole
    // second.
    qint64 ForMs;
    TLinkBarKind Kind;
    const char* Text;
  } cases[] = {
      {"up", true, true, 90000, TLinkBarKind::Hidden, ""},
      {"first connection at start", true, false, 0, TLinkBarKind::Hidden, ""},
      {"not yet connected", false, false, 1000, TLinkBarKind::Connecting,
       "Connecting to Vantorix at 127.0.0.1:1025…"},
      {"still not connected", false, false, kNoAnswerAfterMs + 2000, TLinkBarKind::Connecting,
       "Connecting to Vantorix at 127.0.0.1:1025… no answer for 7 s"},
      {"lost", false, true, 12000, TLinkBarKind::Lost,
       "Lost connection to 127.0.0.1:1025 12 s ago — reconnecting…"},
      {"lost long ago", false, true, 7830000, TLinkBarKind::Lost,
       "Lost connection to 127.0.0.1:1025 2 h 10 min ago — reconnecting…"},
  };
  for (const auto& c : cases) {
    // Up alone hides the bar; when the link is down, EverUp picks between Connecting and Lost.
    const TLinkBar bar = LinkBarFor(c.Up, c.EverUp, c.ForMs, "127.0.0.1", 1025, kEnglish);
    EXPECT_EQ(bar.Kind, c.Kind) << c.What;
    EXPECT_EQ(bar.Text, c.Text) << c.What;
  }
}

// At 150 % a 1280 × 800 screen is 853 × 533: the design's height would not fit.
TEST(MinimumSize, TheDesignWhereTheScreenHasRoomForIt) {
  const QSize design(766, 544);
  // An empty rectangle means no known screen, and the design size stands.
  EXPECT_EQ(MinimumWindowSize(QRect()), design);
  EXPECT_EQ(MinimumWindowSize(QRect(0, 0, 1920, 1040)), design);
  EXPECT_EQ(MinimumWindowSize(QRect(0, 0, 1280, 760)), design);  // 100 %, a panel below
  const QSize scaled = MinimumWindowSize(QRect(0, 0, 853, 533));
  // Width and height shrink independently: 853 has room for 766, while 533 is too low for 544.
  EXPECT_EQ(scaled.width(), 766);
  // Times 1.5 turns logical pixels into device pixels, so the height may be 493 at most.
  EXPECT_LE(scaled.height() * 1.5, 740);
  const QSize tiny = MinimumWindowSize(QRect(0, 0, 640, 480));
  EXPECT_LT(tiny.width(), 640);
  EXPECT_LT(tiny.height(), 480);
}

// The home folder becomes "~" only at a folder boundary, which is why /home/annex stays whole. A
// path that is still too long keeps just its last folder and file name after an ellipsis. Only a
// count of 1 takes the singular "row".
TEST(ExportNote, CountsTheRowsAndNamesWhereTheyWent) {
  const QString home = "/home/ann";
  const struct {
    qsizetype Rows;
    const char* Path;
    const char* Text;
  } cases[] = {
      {1694, "/home/ann/list.csv", "Saved 1,694 rows to ~/list.csv"},
      {1, "/tmp/one.har", "Saved 1 row to /tmp/one.har"},
      {0, "/tmp/none.csv", "Saved 0 rows to /tmp/none.csv"},
      {2, "/home/annex/two.csv", "Saved 2 rows to /home/annex/two.csv"},  // not the home folder
      {3, "/home/ann/maps/exports/list.csv", "Saved 3 rows to ~/maps/exports/list.csv"},
      {4, "/home/ann/projects/maps/vantorix/exports/2026/december/list.csv",
       "Saved 4 rows to …/december/list.csv"},
      {5, "/srv/a/very/long/path/that/nobody/wants/to/read/list.csv",
       "Saved 5 rows to …/read/list.csv"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExportSavedText(c.Rows, c.Path, home, kEnglish), c.Text) << c.Path;
  // With "/" as home, every absolute path would begin with it, so no "~" is put in.
  EXPECT_EQ(ExportSavedText(6, "/x.csv", "/", kEnglish), "Saved 6 rows to /x.csv");
}

TEST(Captions, DesignAndVersion) {
  EXPECT_EQ(DesignCaption(), "Vantoview");
  EXPECT_EQ(VersionCaption("3.1.4"), "Vantorix 3.1.4");
}

TEST(StatusBar, NoConnectionLeavesCountersEmpty) {
  TServerStat stat;
  // A figure left from before the loss; it would show up in the first panel if the link were not
  // checked first.
  stat.CounterD1 = 5000;
  const TStatusTexts t = StatusBarTexts(false, true, stat, "127.0.0.1", 1025, kEnglish);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(t[i].isEmpty()) << i;
  EXPECT_EQ(t[4], "no connection    ");
}

TEST(StatusBar, ConnectedBeforeFirstStatShowsOnlyTheAddress) {
  // Without a first answer the zeros of an empty TServerStat must not pass for real figures.
  const TStatusTexts t = StatusBarTexts(true, false, TServerStat{}, "127.0.0.1", 1025, kEnglish);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(t[i].isEmpty()) << i;
  EXPECT_EQ(t[4], "[127.0.0.1:1025]    ");
}

TEST(StatusBar, CountersAreSummedAndFormatted) {
  TServerStat stat;
  stat.CounterD1 = 1024;
  stat.CounterD2 = 512;
  stat.CounterU1 = 1;
  stat.CounterU2 = 2;
  // The LL keeps the shift in 64 bits, as 5 × 2^30 overflows a 32-bit int.
  stat.CounterR = 5LL << 30;
  stat.CounterW = 1023;
  const TStatusTexts t = StatusBarTexts(true, true, stat, " 10.0.0.2", 4000, kEnglish);
  // 1024 + 512 = 1536 bytes, divided by 1024 gives 1.50. Below 1024 the count stays in whole
  // bytes, as with 1,023.
  EXPECT_EQ(t[0], "D: 1.50 Kb");
  EXPECT_EQ(t[1], "U: 3 b");
  EXPECT_EQ(t[2], "R: 5.00 Gb");
  EXPECT_EQ(t[3], "W: 1,023 b");
  EXPECT_EQ(t[4], "[ 10.0.0.2:4000]    ");  // the address as the user typed it
}

}  // namespace

namespace {

// Screens are available areas; the minimum is the window's least size.
TEST(StoredGeometry, FitsTheScreenItLandsOn) {
  // Also passed as the fallback screen: a rectangle that touches neither screen moves to its top
  // left corner and keeps its size. Otherwise the position is kept and only the size is limited,
  // so the window at x = 2000 cut to 1280 wide still reaches past the right edge at 3200.
  const QRect left(0, 0, 1920, 1080);
  const QRect right(1920, 0, 1280, 1024);
  const QList<QRect> two = {left, right};
  const QSize minimum(766, 544);
  const struct TCase {
    const char* What;
    QRect Stored;
    QRect Fitted;
  } cases[] = {
      {"fits as it is", QRect(100, 50, 900, 700), QRect(100, 50, 900, 700)},
      {"too big for its screen", QRect(10, 10, 100000, 100000), QRect(10, 10, 1920, 1080)},
      {"mostly on the smaller screen", QRect(2000, 0, 3000, 3000), QRect(2000, 0, 1280, 1024)},
      {"below the minimum", QRect(10, 10, 100, 100), QRect(10, 10, 766, 544)},
      {"off every screen", QRect(9000, -5000, 800, 600), QRect(0, 0, 800, 600)},
      {"half off stays where it is", QRect(-400, 100, 800, 600), QRect(-400, 100, 800, 600)},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FitStoredGeometry(c.Stored, two, left, minimum), c.Fitted) << c.What;
}

TEST(StoredGeometry, WithoutScreensOnlyTheMinimumHolds) {
  // No screen means no upper limit: the width rises from 10 to 766, while the height of 10000 and
  // the position stay.
  EXPECT_EQ(FitStoredGeometry(QRect(5, 5, 10, 10000), {}, QRect(), QSize(766, 544)),
            QRect(5, 5, 766, 10000));
}

}  // namespace
