// SPDX-License-Identifier: GPL-3.0-or-later
// What became of a sent change, without widgets and with a clock the test moves: the verdict
// against the server's next report, the time-outs, and which control each option marks.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "link_recorder.h"
#include "message_box_capture.h"
#include "options/server_option_fates.h"
#include "options/server_options_logic.h"
#include "sample_config.h"

namespace {

using TControl = TServerOptionControl;

// ---------------------------------------------------------------------------------------------
// The verdict, step by step, on one check box ("Test tiles content") that the server last
// reported cleared.

enum class TKind { Send, Ok, Down, Up, Report, Reload, After, Expect };

// One flat record serves the eight kinds of step, and the short builders below fill in just the
// fields their kind needs. The defaults let Ok() or Reload() be written with the kind alone. A
// step reads the fields of its own kind and ignores the rest.
struct TStep {
  TKind Kind;
  const char* Value = "";  // Send, Report: the value; Expect: the marker's text
  qint64 Ms = 0;           // After
  // Read by Expect alone. It is last because After and Expect pass the fields by position.
  TOptionFate Fate = TOptionFate::None;
};

TStep Send(const char* value) { return {TKind::Send, value}; }
TStep Ok() { return {TKind::Ok}; }  // taken in now, noticed at the next poll or report
TStep Down() { return {TKind::Down}; }
TStep Up() { return {TKind::Up}; }  // connected again, a new connection
TStep Report(const char* value) { return {TKind::Report, value}; }
TStep Reload() { return {TKind::Reload}; }
TStep After(qint64 ms) { return {TKind::After, "", ms}; }  // the clock moves, then a poll
TStep Expect(TOptionFate fate, const char* text) { return {TKind::Expect, text, 0, fate}; }

// Markers are compared as whole strings, so a change of wording in the code under test has to be
// repeated here.
const char* const kWaiting = "sent, waiting";
const char* const kApplied = "applied";
const char* const kRefusedOff = "not applied: the server reports off";
const char* const kRefusedOn = "not applied: the server reports on";

// The steps of a case start from a connected link and a server that has already reported "0". Name
// becomes part of the test's name, so it has to be unique in the list and made of letters and
// digits.
struct TFateCase {
  const char* Name;
  std::vector<TStep> Steps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TFateCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TFateCase& c, std::ostream* os) { *os << c.Name; }

class ServerOptionFates : public ::testing::TestWithParam<TFateCase> {};

// Plays the steps of one case against a single TServerOptionFates. Steps about the link change
// just the local record; the object under test sees them when that record is next passed to Sent,
// Poll or Reported. This is how a case can put an OK or a reconnection between two polls.
TEST_P(ServerOptionFates, FollowTheServersAnswers) {
  qint64 now = 1000;
  // The clock is captured by reference, so moving now is enough to move time for the object, and
  // nothing in the test has to sleep.
  TServerOptionFates fates([&] { return now; });
  TLinkSession link{true, 1, 0};
  // Fills in the one option under test. The other entries keep their default, which does not
  // matter here because no other control is ever sent.
  const auto report = [&](const char* value) {
    TServerOptionValues values;
    values[static_cast<std::size_t>(TControl::TestTiles)] = QString::fromLatin1(value);
    fates.Reported(values, link);
  };
  // The starting value is needed by the time-out cases: NoOptionsWithinFiveSecondsOfTheOk has no
  // report among its steps, yet its marker says that the server reports off. That value comes from
  // here.
  report("0");
  // Counts from 1 at the first step of the case, leaving out the report above, so the number in a
  // failure message can be counted off in the list.
  int step = 0;
  for (const TStep& s : GetParam().Steps) {
    ++step;
    switch (s.Kind) {
      // The link goes along so that OKs counted before this change can be told from later ones. In
      // ChangedAgainBeforeTheAnswerAnOldOkCountsNot the OK for "1" is already counted when "0" is
      // sent, so the report of "1" leaves "0" waiting until one more OK arrives.
      case TKind::Send: fates.Sent(TControl::TestTiles, QString::fromLatin1(s.Value), link); break;
      case TKind::Ok:
        ++link.Oks;
        // The OK carries its own time, because the poll that notices it may come later and the
        // five seconds must not start there.
        link.LastOkMs = now;
        break;
      case TKind::Down: link.Connected = false; break;
      case TKind::Up:
        link.Connected = true;
        // A reconnection raises the count as well as setting the flag. In SentWhileTheLinkIsDown
        // no OK ever comes, so the refusal after Up rests on the new connection alone.
        ++link.Connects;
        break;
      case TKind::Report: report(s.Value); break;
      // Gets neither the link nor a time. ReloadStartsTheTimeOut shows that the five seconds then
      // run from this call by the object's own clock: reloaded at 1000, still waiting at 5999,
      // refused at 6000. No OK is needed for it.
      case TKind::Reload: fates.Reloaded(); break;
      case TKind::After:
        // The clock moves before the poll, so a time-out that falls due exactly at the new time is
        // acted on in this step. However long the jump, there is one poll at its end and none on
        // the way.
        now += s.Ms;
        fates.Poll(link);
        break;
      case TKind::Expect:
        // Both are checked because the fate alone does not tell which value the server reported.
        // The checks do not stop the case, so later steps still run after a failure.
        EXPECT_EQ(fates.Fate(TControl::TestTiles), s.Fate) << "step " << step;
        EXPECT_EQ(fates.Text(TControl::TestTiles), QString::fromLatin1(s.Value)) << "step " << step;
        break;
    }
  }
}

// The pairs of waits ending in After(1) pin each limit to the millisecond. Applied: reported at
// 1300, still shown at 3299, gone at 3300. Time-out: OK at 11000, noticed at 11240, waiting at
// 15999, refused at 16000. After a reconnection the count starts at the poll that notices it, as
// no OK gives a time: up at 605000, polled at 605250, waiting at 610249, refused at 610250.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerOptionFates,
    ::testing::Values(
        TFateCase{
            "AppliedShowsForTwoSeconds",
            {Expect(TOptionFate::None, ""), Send("1"), Expect(TOptionFate::Waiting, kWaiting), Ok(),
             After(300), Report("1"), Expect(TOptionFate::Applied, kApplied), After(1999),
             Expect(TOptionFate::Applied, kApplied), After(1), Expect(TOptionFate::None, "")}},
        TFateCase{
            "RefusedStaysUntilTheNextChange",
            {Send("1"), Ok(), After(300), Report("0"), Expect(TOptionFate::NotApplied, kRefusedOff),
             After(600000), Report("0"), Expect(TOptionFate::NotApplied, kRefusedOff), Send("1"),
             Expect(TOptionFate::Waiting, kWaiting)}},
        // Five seconds from the OK itself, not from the poll that noticed it.
        TFateCase{"NoOptionsWithinFiveSecondsOfTheOk",
                  {Send("1"), After(10000), Expect(TOptionFate::Waiting, kWaiting), Ok(),
                   After(240), After(4759), Expect(TOptionFate::Waiting, kWaiting), After(1),
                   Expect(TOptionFate::NotApplied, kRefusedOff)}},
        // A report asked for before the command, such as by the tick that sends the zoom pair,
        // comes before the server's OK: it cannot refuse what the server has not read yet.
        TFateCase{"AReportBeforeTheOkDoesNotRefuse",
                  {Send("1"), Report("0"), Expect(TOptionFate::Waiting, kWaiting), After(600000),
                   Expect(TOptionFate::Waiting, kWaiting), Ok(), Report("1"),
                   Expect(TOptionFate::Applied, kApplied)}},
        TFateCase{"AReportBeforeTheOkWithTheSentValueIsApplied",
                  {Send("1"), Report("1"), Expect(TOptionFate::Applied, kApplied)}},
        TFateCase{"ReloadAsksBehindTheCommand",
                  {Send("1"), Reload(), Report("0"), Expect(TOptionFate::NotApplied, kRefusedOff)}},
        TFateCase{"ReloadStartsTheTimeOut",
                  {Send("1"), Reload(), After(4999), Expect(TOptionFate::Waiting, kWaiting),
                   After(1), Expect(TOptionFate::NotApplied, kRefusedOff)}},
        TFateCase{"ChangedAgainBeforeTheAnswerAnOldOkCountsNot",
                  {Send("1"), Ok(), Send("0"), After(10000), Report("1"),
                   Expect(TOptionFate::Waiting, kWaiting), Ok(), Report("0"),
                   Expect(TOptionFate::Applied, kApplied)}},
        TFateCase{"ChangedAgainBeforeTheAnswerTheLastValueIsJudged",
                  {Send("1"), Send("0"), Send("1"), Ok(), Ok(), Ok(), Report("0"),
                   Expect(TOptionFate::NotApplied, kRefusedOff)}},
        // A report that crossed the command made the verdict; the next one holds the sent value.
        TFateCase{"ALaterReportWithTheSentValueTakesTheRefusalBack",
                  {Send("1"), Ok(), Report("0"), Expect(TOptionFate::NotApplied, kRefusedOff),
                   After(60000), Report("1"), Expect(TOptionFate::Applied, kApplied), After(2000),
                   Expect(TOptionFate::None, "")}},
        TFateCase{"ChangedAgainAfterARefusal",
                  {Send("1"), Ok(), Report("0"), Send("0"), Expect(TOptionFate::Waiting, kWaiting),
                   Ok(), Report("0"), Expect(TOptionFate::Applied, kApplied)}},
        // Queued while the link was down: the link drops it when it connects, and the server's
        // next report has the old value.
        TFateCase{"SentWhileTheLinkIsDown",
                  {Down(), Send("1"), After(600000), Expect(TOptionFate::Waiting, kWaiting), Up(),
                   Report("0"), Expect(TOptionFate::NotApplied, kRefusedOff)}},
        TFateCase{"TheTimeOutWaitsForTheLink",
                  {Send("1"), Ok(), After(4000), Down(), After(600000),
                   Expect(TOptionFate::Waiting, kWaiting), Up(), After(250), After(4999),
                   Expect(TOptionFate::Waiting, kWaiting), After(1),
                   Expect(TOptionFate::NotApplied, kRefusedOff)}},
        TFateCase{"TakenBeforeTheLinkDropped",
                  {Send("1"), Down(), Up(), Report("1"), Expect(TOptionFate::Applied, kApplied)}},
        TFateCase{"RefusedAsOn",
                  {Report("1"), Send("0"), Ok(), Report("1"),
                   Expect(TOptionFate::NotApplied, kRefusedOn)}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Three changes wait at once and one report settles them: the port and the tile box are refused,
// the cache-only box is applied.
TEST(ServerOptionFatesReport, TellsEachRefusalOnceInOrder) {
  qint64 now = 0;
  TServerOptionFates fates([&] { return now; });
  TLinkSession link{true, 1, 0};
  fates.Sent(TControl::TestTiles, "1", link);
  fates.Sent(TControl::ServerPort, "8443", link);
  fates.Sent(TControl::CacheOnly, "1", link);
  // One OK counted after the three sends is enough for the report to judge all three.
  ++link.Oks;
  TServerOptionValues values;
  values[static_cast<std::size_t>(TControl::ServerPort)] = "8008";
  values[static_cast<std::size_t>(TControl::TestTiles)] = "0";
  values[static_cast<std::size_t>(TControl::CacheOnly)] = "1";
  fates.Reported(values, link);
  // The order is not that of sending: the tile box was sent first and comes second. Taking the
  // list also empties it, which the second call checks.
  EXPECT_EQ(fates.TakeNewlyNotApplied(),
            (std::vector<TControl>{TControl::ServerPort, TControl::TestTiles}));
  EXPECT_TRUE(fates.TakeNewlyNotApplied().empty());
  // The status line puts the label given by the caller in brackets, since away from the control
  // the marker alone would not tell which option is meant.
  EXPECT_EQ(fates.StatusText(TControl::ServerPort, "Vantorix HTTP(S) Port"),
            "Not applied (Vantorix HTTP(S) Port): the server reports 8008");
  EXPECT_TRUE(fates.Running());  // the cache-only box shows "applied" for a while
  now += kFateAppliedMs;
  // Moving the clock does not end the "applied" marker by itself; the poll does.
  fates.Poll(link);
  // The two refusals still stand at this point but do not count as running. They have no due time,
  // so a timer driven by Running can stop while their markers stay.
  EXPECT_FALSE(fates.Running());

  // A refusal tells what the server reports now, and is not told again.
  values[static_cast<std::size_t>(TControl::ServerPort)] = "9000";
  fates.Reported(values, link);
  EXPECT_EQ(fates.Text(TControl::ServerPort), "not applied: the server reports 9000");
  EXPECT_TRUE(fates.TakeNewlyNotApplied().empty());
}

// The page's timer runs Poll when a time-out is due, or after kFatePollMs to notice an OK.
TEST(ServerOptionFatesReport, NextPollMeetsTheDueTimes) {
  // Follows one change from sending to time-out, then a second to the end of its "applied" marker,
  // asking at each stage how long the timer may sleep.
  qint64 now = 1000;
  TServerOptionFates fates([&] { return now; });
  TLinkSession link{true, 1, 0, 0};
  fates.Sent(TControl::TestTiles, "1", link);
  // Without an OK there is no due time yet, so the wait is the plain polling interval.
  EXPECT_EQ(fates.MsToNextPoll(), kFatePollMs);
  ++link.Oks;
  // The OK is stamped 100 ms after the sending and 200 ms before the poll that notices it, so a
  // time-out counted from either of those would give a different result below.
  link.LastOkMs = now + 100;
  now += 300;
  fates.Poll(link);
  // The due time is known now but further off than one interval, so the interval still caps the
  // wait.
  EXPECT_EQ(fates.MsToNextPoll(), kFatePollMs);
  // The due time is 1100 + kFateAnswerMs, counted from the OK's stamp. At 40 ms before it, the
  // wait shrinks from the polling interval to those 40 ms.
  now = 1100 + kFateAnswerMs - 40;
  EXPECT_EQ(fates.MsToNextPoll(), 40);
  // The clock is now 60 ms past the due time. The wait must come out as 0 and not as -60, which
  // would be no use as a timer interval.
  now += 100;  // a late timer
  EXPECT_EQ(fates.MsToNextPoll(), 0);
  fates.Poll(link);
  EXPECT_EQ(fates.Fate(TControl::TestTiles), TOptionFate::NotApplied);
  EXPECT_FALSE(fates.Running());

  // The same object is used again after the refusal. The report matches the sent value, so the
  // change is applied without a further OK and the wait now runs to the end of that marker.
  fates.Sent(TControl::CacheOnly, "1", link);
  TServerOptionValues values;
  values[static_cast<std::size_t>(TControl::CacheOnly)] = "1";
  fates.Reported(values, link);
  now += kFateAppliedMs - 30;
  EXPECT_EQ(fates.MsToNextPoll(), 30);
}

// Ports are shown bare, switches as on or off, zoom levels with a z, and paths in quotes so that
// an empty one can still be seen. Zoom 0 reads "off" like a cleared box. Control characters in a
// path become U+FFFD, which keeps the text on one line, while markup is left as it is.
TEST(ShownOptionValue, AsTheControlShowsIt) {
  // Matched by index with the list below. The loop takes its count from this array alone, so both
  // must have the same length. The \x7f has to end its literal, since \x takes in every hex digit
  // that follows.
  const std::pair<TControl, QString> plain[] = {
      {TControl::ServerPort, "8080"},
      {TControl::TestTiles, "1"},
      {TControl::UpdateRoot, "0"},
      {TControl::MaxZoom, "0"},
      {TControl::MaxZoom, "12"},
      {TControl::TileCachePath, "/srv/tiles"},
      {TControl::FileCachePath, ""},
      {TControl::TileCachePath, "<b>x</b>"},
      {TControl::TileCachePath, "a\nb\tc\x7f"},
  };
  const QString shown[] = {"8080", "on",           "off",
                           "off",  "z12",          "\"/srv/tiles\"",
                           "\"\"", "\"<b>x</b>\"", QString::fromUtf8("\"a\uFFFDb\uFFFDc\uFFFD\"")};
  for (std::size_t i = 0; i < std::size(plain); ++i)
    EXPECT_EQ(ShownOptionValue(plain[i].first, plain[i].second), shown[i]) << i;
}

// Each emoji is a surrogate pair, and a cut between its halves would leave invalid UTF-16. The 0
// to 3 leading letters shift the pairs against a fixed cut position, so that it falls both between
// pairs and inside one.
TEST(ShownOptionValue, ALongPathIsShortenedInTheMiddleWithoutCuttingAPair) {
  const QString emoji = QString::fromUtf8("\U0001F5FA");  // two UTF-16 units
  for (int lead = 0; lead < 4; ++lead) {
    const QString path = QString(lead, u'a') + emoji.repeated(200) + QStringLiteral("/end");
    const QString shown = ShownOptionValue(TControl::TileCachePath, path);
    // The limit covers the whole shown text, with its quotes and the ellipsis. The path itself has
    // at least 404 units, so it is shortened in each round.
    EXPECT_LE(shown.size(), 50) << lead;
    EXPECT_TRUE(shown.isValidUtf16()) << lead;
    // The end of the path survives the cut, closing quote included.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/end\""))) << lead;
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << lead;
  }
}

// ---------------------------------------------------------------------------------------------
// Which controls a change marks, and what each is judged on: the server's report as the
// controls then show it.

struct TMarkCase {
  const char* Name;
  // Runs on a page that already shows the sample configuration, and must send at least one line.
  std::function<void(TServerOptionsLogic&)> Change;
  std::vector<TControl> Waiting;               // every other control has no marker
  // Gets a fresh sample and changes just what the server accepted. An empty function therefore
  // means that the server kept everything as it was.
  std::function<void(TServerConfig&)> Server;  // what the server then reports, from the sample
  // A control left out here must have no marker text after the report, even if it was waiting
  // before.
  std::vector<std::pair<TControl, const char*>> Texts;  // the markers after the report
};

void PrintTo(const TMarkCase& c, std::ostream* os) { *os << c.Name; }

class ServerOptionsMarks : public ::testing::TestWithParam<TMarkCase> {};

// Makes a change through the page's logic, checks which controls wait, then feeds one report and
// checks the markers. Both passes go over every control, so a stray marker on an unrelated one
// fails the case.
TEST_P(ServerOptionsMarks, OnTheControlsThatShowTheSentOptions) {
  const TMarkCase& p = GetParam();
  TMessageBoxCapture boxes;
  TLinkRecorder link;
  qint64 now = 0;
  TServerOptionsLogic logic(&link, [&] { return now; });
  // Gives the page its starting values. The changes and the server's later report are both
  // relative to this sample.
  logic.HandleOptions(SampleConfig());
  p.Change(logic);
  // Stops here if nothing was sent, since the checks that follow would then say nothing about a
  // sent option.
  ASSERT_FALSE(link.Lines.isEmpty());
  EXPECT_TRUE(boxes.Shown.empty());
  for (std::size_t i = 0; i < kServerOptionControlCount; ++i) {
    const auto control = static_cast<TControl>(i);
    const bool waiting = std::find(p.Waiting.begin(), p.Waiting.end(), control) != p.Waiting.end();
    EXPECT_EQ(logic.Fates().Fate(control), waiting ? TOptionFate::Waiting : TOptionFate::None)
        << "control " << i;
  }

  // Without an OK, a report with the old value would leave the change waiting and the refusal
  // cases could not be told. One is enough even where the change sent several commands.
  ++link.Link.Oks;
  TServerConfig server = SampleConfig();
  p.Server(server);
  logic.HandleOptions(server);
  for (std::size_t i = 0; i < kServerOptionControlCount; ++i) {
    const auto control = static_cast<TControl>(i);
    const auto text = std::find_if(p.Texts.begin(), p.Texts.end(),
                                   [&](const auto& t) { return t.first == control; });
    // A null QString compares equal to an empty one, so this asks for no text whichever of the two
    // Text returns.
    EXPECT_EQ(logic.Fates().Text(control),
              text == p.Texts.end() ? QString() : QString::fromUtf8(text->second))
        << "control " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerOptionsMarks,
    ::testing::Values(
        // The box sends its five positions; the server reports the number.
        TMarkCase{"PortAppliedAsANumber",
                  [](TServerOptionsLogic& l) {
                    // The trailing blank fills the fifth position. The report holds the number
                    // 8443, so "applied" is reached only if the blank does not count in the
                    // comparison.
                    l.EditSetChangeFlag(TServerTextBox::ServerPort, "8443 ");
                    l.EditOptionChanged(TServerTextBox::ServerPort, "8443 ", "Port:");
                  },
                  {TControl::ServerPort},
                  [](TServerConfig& c) { c.ServerPort = 8443; },
                  {{TControl::ServerPort, "applied"}}},
        TMarkCase{"PortRefused",
                  [](TServerOptionsLogic& l) {
                    // The marker names the port the server kept, 1025 from the sample, and not the
                    // 2025 that was sent.
                    l.EditSetChangeFlag(TServerTextBox::GuiPort, "2025 ");
                    l.EditOptionChanged(TServerTextBox::GuiPort, "2025 ", "Port:");
                  },
                  {TControl::GuiPort},
                  [](TServerConfig&) {},
                  {{TControl::GuiPort, "not applied: the server reports 1025"}}},
        TMarkCase{
            "PathRefused",
            [](TServerOptionsLogic& l) {
              // A path comes back in quotes in the marker, in the form the ShownOptionValue tests
              // describe.
              l.EditSetChangeFlag(TServerTextBox::FileCachePath, "/srv/web");
              l.EditOptionChanged(TServerTextBox::FileCachePath, "/srv/web", "Path:");
            },
            {TControl::FileCachePath},
            [](TServerConfig&) {},
            {{TControl::FileCachePath, "not applied: the server reports \"/var/cache/web\""}}},
        // Two options, each marked on the box that shows it.
        TMarkCase{
            "CacheOnlyMarksBothBoxes",
            [](TServerOptionsLogic& l) { l.CheckOptionChanged(TServerCheckBox::CacheOnly, true); },
            {TControl::CacheOnly, TControl::UpdateRoot},
            [](TServerConfig& c) {
              c.CacheOnly = 1;
              // The box is the inverse of this field: 0 here shows as the box ticked, which is
              // also what UpdateRootShowsTheInverse relies on.
              c.UpdateRoot = 0;
            },
            {{TControl::CacheOnly, "applied"}, {TControl::UpdateRoot, "applied"}}},
        // With cache-only on the page shows dbRoot as not updated, whatever the server keeps.
        TMarkCase{
            "CacheOnlyJudgedAsShown",
            [](TServerOptionsLogic& l) { l.CheckOptionChanged(TServerCheckBox::CacheOnly, true); },
            {TControl::CacheOnly, TControl::UpdateRoot},
            [](TServerConfig& c) { c.CacheOnly = 1; },
            {{TControl::CacheOnly, "applied"}, {TControl::UpdateRoot, "applied"}}},
        TMarkCase{"CacheOnlyClearedWithDbRootRefused",
                  [](TServerOptionsLogic& l) {
                    // Two changes go out before any answer, and the last values are judged. The
                    // sample has cache-only off, which matches the second change. UpdateRoot at 0
                    // is what the first change asked for, so that box still shows on and is
                    // refused.
                    l.CheckOptionChanged(TServerCheckBox::CacheOnly, true);
                    l.CheckOptionChanged(TServerCheckBox::CacheOnly, false);
                  },
                  {TControl::CacheOnly, TControl::UpdateRoot},
                  [](TServerConfig& c) { c.UpdateRoot = 0; },
                  {{TControl::CacheOnly, "applied"},
                   {TControl::UpdateRoot, "not applied: the server reports on"}}},
        TMarkCase{
            "UpdateRootShowsTheInverse",
            [](TServerOptionsLogic& l) { l.CheckOptionChanged(TServerCheckBox::UpdateRoot, true); },
            {TControl::UpdateRoot},
            [](TServerConfig& c) { c.UpdateRoot = 0; },
            {{TControl::UpdateRoot, "applied"}}},
        TMarkCase{"AnyVersionClearedSendsAPair",
                  [](TServerOptionsLogic& l) {
                    // Clearing the box also takes the zoom level to 0. A report of level 0 then
                    // shows both controls as off, which is what was sent for each.
                    l.CheckOptionChanged(TServerCheckBox::AnyVersion, false);
                  },
                  {TControl::AnyVersion, TControl::MaxZoom},
                  [](TServerConfig& c) { c.MaxZoom = 0; },  // any-version kept, shown off
                  {{TControl::AnyVersion, "applied"}, {TControl::MaxZoom, "applied"}}},
        TMarkCase{"AnyVersionTickedAtZeroSendsAPair",
                  [](TServerOptionsLogic& l) {
                    // Brings the level to 0 and sends that first, so the tick starts from zero. A
                    // report of 0 then counts as a refusal of the level, which shows that the tick
                    // sends a level other than 0 along with the box.
                    l.MaxZoomChange(0);
                    l.CommitPendingMaxZoom();
                    l.CheckOptionChanged(TServerCheckBox::AnyVersion, true);
                  },
                  {TControl::AnyVersion, TControl::MaxZoom},
                  [](TServerConfig& c) { c.MaxZoom = 0; },  // the level refused
                  {{TControl::AnyVersion, "not applied: the server reports off"},
                   {TControl::MaxZoom, "not applied: the server reports off"}}},
        // Nothing is sent by the move itself: the pair goes out at the tick.
        TMarkCase{"TrackBarPairAtTheTick",
                  [](TServerOptionsLogic& l) {
                    // The sample's level is 7. The server keeps it, so the level 9 is refused,
                    // while the any-version box was sent as on and is shown as on, hence applied.
                    l.MaxZoomChange(9);
                    EXPECT_EQ(l.Fates().Fate(TControl::MaxZoom), TOptionFate::None);
                    l.CommitPendingMaxZoom();
                  },
                  {TControl::AnyVersion, TControl::MaxZoom},
                  [](TServerConfig&) {},
                  {{TControl::AnyVersion, "applied"},
                   {TControl::MaxZoom, "not applied: the server reports z7"}}},
        TMarkCase{
            "TestTilesRefused",
            [](TServerOptionsLogic& l) { l.CheckOptionChanged(TServerCheckBox::TestTiles, false); },
            {TControl::TestTiles},
            [](TServerConfig&) {},
            {{TControl::TestTiles, "not applied: the server reports on"}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A rejected value sends nothing, so it marks nothing; a reload judges what was sent before it.
TEST(ServerOptionsMarksReload, RejectedMarksNothingAndReloadJudges) {
  // No OK is counted anywhere in this test, so the verdict at the end can come from the reload
  // alone.
  TMessageBoxCapture boxes;
  TLinkRecorder link;
  qint64 now = 0;
  TServerOptionsLogic logic(&link, [&] { return now; });
  logic.HandleOptions(SampleConfig());
  // The value is turned down with one message box. The control must not be marked, because no
  // answer would ever come to settle it.
  logic.EditSetChangeFlag(TServerTextBox::ServerPort, "1024 ");
  logic.EditOptionChanged(TServerTextBox::ServerPort, "1024 ", "Port:");
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(logic.Fates().Fate(TControl::ServerPort), TOptionFate::None);

  logic.CheckOptionChanged(TServerCheckBox::TestTiles, false);
  logic.HandleOptions(SampleConfig());  // asked for before: no verdict
  EXPECT_EQ(logic.Fates().Fate(TControl::TestTiles), TOptionFate::Waiting);
  // Empties the recorder, so that the next Take holds just what the reload sends.
  link.Take();
  logic.Reload();
  // The received flag is cleared before the options are asked for, and the order of the two lines
  // is part of the check.
  EXPECT_EQ(link.Take(), QStringList({"clear OptionsReceived", "GET_OPTIONS"}));
  // This is the same report that gave no verdict above. The reload in between is what makes it
  // count as an answer.
  logic.HandleOptions(SampleConfig());
  EXPECT_EQ(logic.Fates().Fate(TControl::TestTiles), TOptionFate::NotApplied);
  EXPECT_EQ(logic.TakeNewlyNotApplied(), std::vector<TControl>{TControl::TestTiles});
}

}  // namespace
