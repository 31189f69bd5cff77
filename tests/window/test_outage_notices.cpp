// SPDX-License-Identifier: GPL-3.0-or-later
// The outage notices and the tray's state against a fake clock: the link's ups and downs go
// through the live feed, one tick a second, as in the window; a fake desktop answers the notices.
#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog_files.h"
#include "live/live_feed.h"
#include "localization/gnugettext.h"
#include "window/outage_notices.h"
#include "window/tray_status.h"

namespace {

const QString kServer = QStringLiteral("127.0.0.1:1025");

// How the desktop answers a notice with its id.
enum class TDesktop {
  Answers,      // at once; a replacing notice keeps the id it replaces
  AnswersLate,  // only once the link is back
  Fails,        // no notification service
};

std::string Describe(qint64 nowMs, const TOutageNotice& notice) {
  return std::to_string(nowMs / 1000) + "s " +
         (notice.Kind == TOutageNoticeKind::NotAnswering ? "down" : "back") + " \"" +
         notice.Text.toStdString() + "\" replaces " + std::to_string(notice.ReplacesId);
}

// Plays link, one character a second from 0 s ('U' up, 'D' down, 'x' down with the notices
// switched off from then on), and returns what was sent to the desktop.
std::vector<std::string> Play(const std::string& link, TDesktop desktop = TDesktop::Answers,
                              bool enabled = true) {
  qint64 now = 0;
  TLiveFeed feed([&now] { return now; });
  TOutageNotices notices(kServer);
  notices.SetEnabled(enabled);
  std::vector<std::string> sent;
  std::uint32_t nextId = 1;
  std::vector<TOutageNotice> unanswered;

  std::function<void(const std::optional<TOutageNotice>&)> send;
  const auto answer = [&](const TOutageNotice& notice) {
    if (desktop == TDesktop::Fails) return send(notices.HandleNoticeShown(notice.Serial, {}));
    const std::uint32_t id = notice.ReplacesId != 0 ? notice.ReplacesId : nextId++;
    send(notices.HandleNoticeShown(notice.Serial, id));
  };
  send = [&](const std::optional<TOutageNotice>& notice) {
    if (!notice) return;
    sent.push_back(Describe(now, *notice));
    if (desktop == TDesktop::AnswersLate)
      unanswered.push_back(*notice);
    else
      answer(*notice);
  };
  feed.AddLinkListener(
      [&](const TLinkChange& change) { send(notices.HandleLinkChange(change, now)); });
  feed.AddTickHandler([&](qint64 nowMs) { send(notices.HandleTick(nowMs)); });

  for (char c : link) {
    if (c == 'x') notices.SetEnabled(false);
    feed.HandleTick(c == 'U', 0, TServerStat{});
    if (c == 'U')
      for (const TOutageNotice& notice : std::exchange(unanswered, {})) answer(notice);
    now += 1000;
  }
  return sent;
}

std::string Repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

const std::string kDown = "\"Vantorix at 127.0.0.1:1025 is not answering\" replaces 0";
std::string Back(const char* after, int replaces) {
  return std::string("\"Vantorix at 127.0.0.1:1025 is back after ") + after + "\" replaces " +
         std::to_string(replaces);
}

struct TCase {
  const char* Name;
  std::string Link;
  TDesktop Desktop;
  bool Enabled;
  std::vector<std::string> Sent;
};

class OutageNotices : public testing::TestWithParam<TCase> {};

TEST_P(OutageNotices, SendsWhatTheRulesSay) {
  const TCase& c = GetParam();
  EXPECT_EQ(Play(c.Link, c.Desktop, c.Enabled), c.Sent);
}

// Outages start at the first 'D' after a 'U'; a notice is due 5 s after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutageNotices,
    testing::Values(
        TCase{"ConnectedFromTheStart", "UUUUUU", TDesktop::Answers, true, {}},
        // Nothing for the first connection, however long it took to come.
        TCase{"FirstConnectionAfterTwentySeconds",
              Repeat("D", 20) + "UUU",
              TDesktop::Answers,
              true,
              {}},
        TCase{"DownForFourSeconds", "UUDDDDUU", TDesktop::Answers, true, {}},
        TCase{"BackJustBeforeTheNoticeIsDue", "UUDDDDDUU", TDesktop::Answers, true, {}},
        TCase{"DownForFiveSeconds",
              "UUDDDDDDUU",
              TDesktop::Answers,
              true,
              {"7s down " + kDown, "8s back " + Back("6 s", 1)}},
        TCase{"DownForTwoMinutes",
              "UU" + Repeat("D", 133) + "UU",
              TDesktop::Answers,
              true,
              {"7s down " + kDown, "135s back " + Back("2 min 13 s", 1)}},
        TCase{"StillDown", "UU" + Repeat("D", 300), TDesktop::Answers, true, {"7s down " + kDown}},
        // Flapping every second: never down for 5 s.
        TCase{"FlappingEverySecond", "U" + Repeat("DU", 90), TDesktop::Answers, true, {}},
        // Down 6 s, up 1 s, for three minutes: one pair a minute, each with its own id.
        TCase{"FlappingSlowly",
              "U" + Repeat("DDDDDDU", 26),
              TDesktop::Answers,
              true,
              {"6s down " + kDown, "7s back " + Back("6 s", 1), "69s down " + kDown,
               "70s back " + Back("6 s", 2), "132s down " + kDown, "133s back " + Back("6 s", 3)}},
        // An outage that begins too soon after a told one is told once a minute has passed.
        TCase{"SecondOutageToldAMinuteAfterTheFirst",
              "UU" + Repeat("D", 6) + Repeat("U", 20) + Repeat("D", 120) + "UU",
              TDesktop::Answers,
              true,
              {"7s down " + kDown, "8s back " + Back("6 s", 1), "67s down " + kDown,
               "148s back " + Back("2 min 0 s", 2)}},
        // The id comes after the link is back: the "back" waits for it and replaces the notice.
        TCase{"IdComesAfterTheLinkIsBack",
              "UUDDDDDDUU",
              TDesktop::AnswersLate,
              true,
              {"7s down " + kDown, "8s back " + Back("6 s", 1)}},
        // A notice the desktop could not show has no "back".
        TCase{"NoService", "UUDDDDDDUU", TDesktop::Fails, true, {"7s down " + kDown}},
        TCase{"SwitchedOff", "UU" + Repeat("D", 30) + "UU", TDesktop::Answers, false, {}},
        TCase{"SwitchedOffDuringAToldOutage",
              "UUDDDDDDDxDDUU" + Repeat("D", 30) + "UU",
              TDesktop::Answers,
              true,
              {"7s down " + kDown}}),
    [](const testing::TestParamInfo<TCase>& info) {
      std::string name = info.param.Name;
      std::erase(name, ' ');
      return name;
    });

TEST(OutageNoticesSwitch, SwitchedOnDuringAnOutageTellsItThen) {
  qint64 now = 0;
  TOutageNotices notices(kServer);
  notices.SetEnabled(false);
  TLinkChange up;
  up.Up = true;
  up.First = true;
  EXPECT_FALSE(notices.HandleLinkChange(up, now));
  EXPECT_FALSE(notices.HandleLinkChange(TLinkChange{}, now = 1000));
  EXPECT_FALSE(notices.HandleTick(now = 20000));
  notices.SetEnabled(true);
  const std::optional<TOutageNotice> down = notices.HandleTick(now = 21000);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->Kind, TOutageNoticeKind::NotAnswering);
  // An answer for another notice, or a second one for this, changes nothing.
  EXPECT_FALSE(notices.HandleNoticeShown(down->Serial + 1, 9));
  EXPECT_FALSE(notices.HandleNoticeShown(down->Serial, 7));
  EXPECT_FALSE(notices.HandleNoticeShown(down->Serial, 8));
  up.First = false;
  up.DownForMs = 21000;
  const std::optional<TOutageNotice> back = notices.HandleLinkChange(up, now = 22000);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ReplacesId, 7u);
  EXPECT_EQ(back->Text, "Vantorix at 127.0.0.1:1025 is back after 21 s");
}

TEST(OutageDuration, WholeSecondsMinutesAndHours) {
  const struct {
    qint64 Ms;
    const char* Text;
  } cases[] = {
      {-5, "0 s"},
      {0, "0 s"},
      {499, "0 s"},
      {500, "1 s"},
      {59'499, "59 s"},
      {59'500, "1 min 0 s"},
      {133'000, "2 min 13 s"},
      {3'599'499, "59 min 59 s"},
      {3'599'500, "1 h 0 min"},
      {3'661'000, "1 h 1 min"},
      {90'061'000, "25 h 1 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatOutageDuration(c.Ms), c.Text) << c.Ms;
}

// The notices speak the language in use, durations included: the shipped Russian catalog.
TEST(OutageDuration, InTheLanguageInUse) {
  // English again for the tests after this one, whatever stops it.
  struct TEnglishAfter {
    ~TEnglishAfter() {
      SetLanguage(QStringLiteral("en"));
      ResetTranslationLayer();
    }
  } englishAfter;
  ResetTranslationLayer();
  BindDomainToDirectory(QStringLiteral("Vantoview"), QStringLiteral(VV_BINARY_DIR "/locale/"));
  SelectTextDomain(QStringLiteral("Vantoview"));
  SetLanguage(QStringLiteral("ru"));
  TOutageNotices notices(kServer);
  TLinkChange change;
  change.Up = true;
  change.First = true;
  notices.HandleLinkChange(change, 0);
  notices.HandleLinkChange(TLinkChange{}, 1000);
  const std::optional<TOutageNotice> down = notices.HandleTick(6000);
  ASSERT_TRUE(down);
  EXPECT_EQ(Std(down->Text), "Vantorix на 127.0.0.1:1025 не отвечает");
  notices.HandleNoticeShown(down->Serial, 3);
  change.First = false;
  change.DownForMs = 133'000;
  const std::optional<TOutageNotice> back = notices.HandleLinkChange(change, 134'000);
  ASSERT_TRUE(back);
  EXPECT_EQ(Std(back->Text), "Vantorix на 127.0.0.1:1025 снова отвечает спустя 2 мин 13 с");
  EXPECT_EQ(Std(FormatOutageDuration(3'661'000)), "1 ч 1 мин");
  EXPECT_EQ(Std(TrayToolTip(kServer, TTrayLinkState::NotAnswering, std::nullopt)),
            "Vantorix на 127.0.0.1:1025\nне отвечает");
}

TEST(TrayStatus, StateFromTheLinkAndHowLongItIsDown) {
  const struct {
    bool Up;
    qint64 SinceMs;
    qint64 NowMs;
    TTrayLinkState State;
  } cases[] = {
      {true, 0, 0, TTrayLinkState::Connected},
      {true, 0, 999'999, TTrayLinkState::Connected},
      {false, 0, 0, TTrayLinkState::Connecting},  // at start
      {false, 10'000, 14'999, TTrayLinkState::Connecting},
      {false, 10'000, 15'000, TTrayLinkState::NotAnswering},
      {false, 0, 3'600'000, TTrayLinkState::NotAnswering},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrayLinkState(c.Up, c.SinceMs, c.NowMs), c.State) << c.Up << " " << c.NowMs;
}

TEST(TrayStatus, ToolTipNamesTheServerTheStateAndTheRateWhenKnown) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  EXPECT_EQ(TrayToolTip(kServer, TTrayLinkState::Connected, 1234.0, english),
            "Vantorix at 127.0.0.1:1025\nconnected\n1,234 requests/s");
  EXPECT_EQ(TrayToolTip(kServer, TTrayLinkState::Connected, 0.0, english),
            "Vantorix at 127.0.0.1:1025\nconnected\n0 requests/s");
  EXPECT_EQ(TrayToolTip(kServer, TTrayLinkState::Connecting, std::nullopt, english),
            "Vantorix at 127.0.0.1:1025\nconnecting");
  EXPECT_EQ(TrayToolTip(kServer, TTrayLinkState::NotAnswering, std::nullopt, english),
            "Vantorix at 127.0.0.1:1025\nnot answering");
}

}  // namespace
