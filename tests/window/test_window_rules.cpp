// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "window/window_rules.h"

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(PollTickPlan, ConnectedAsksForWhatHasNotArrived) {
  struct TCase {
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
  EXPECT_FALSE(plan.RequestStat || plan.RequestVersion || plan.StartMonitor ||
               plan.RequestOptions || plan.CommitMaxZoom);
  EXPECT_TRUE(plan.ClearVersion);
  EXPECT_TRUE(plan.ResetCaption);
}

TEST(ServerGroup, EnabledOnlyWhileConnectedWithOptions) {
  EXPECT_TRUE(ServerGroupEnabled(true, true));
  EXPECT_FALSE(ServerGroupEnabled(true, false));
  EXPECT_FALSE(ServerGroupEnabled(false, true));
}

TEST(Captions, DesignAndVersion) {
  EXPECT_EQ(DesignCaption(), "Vantoview");
  EXPECT_EQ(VersionCaption("3.1.4"), "Vantorix 3.1.4");
}

TEST(StatusBar, NoConnectionLeavesCountersEmpty) {
  TServerStat stat;
  stat.CounterD1 = 5000;
  const TStatusTexts t = StatusBarTexts(false, true, stat, "127.0.0.1", 1025, kEnglish);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(t[i].isEmpty()) << i;
  EXPECT_EQ(t[4], "no connection    ");
}

TEST(StatusBar, ConnectedBeforeFirstStatShowsOnlyTheAddress) {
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
  stat.CounterR = 5LL << 30;
  stat.CounterW = 1023;
  const TStatusTexts t = StatusBarTexts(true, true, stat, " 10.0.0.2", 4000, kEnglish);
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
  EXPECT_EQ(FitStoredGeometry(QRect(5, 5, 10, 10000), {}, QRect(), QSize(766, 544)),
            QRect(5, 5, 766, 10000));
}

}  // namespace
