// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "monitor/url_row_rules.h"
#include "qt_print.h"
#include "theme/theme_rules.h"
#include "url_events.h"

namespace {

// Checks the plain functions that decide how a row of the request list reads and looks: its result
// text, byte counts, time and colours. Most checks are tables of cases, where a struct carries the
// inputs with the expected results and one parameterized test runs them. For colours the path has
// two steps: RowLook picks a look from a request's flags, and that look indexes the table built by
// MakeRowColorTable. The last tests judge the dark colours by contrast, hue and difference instead
// of fixed values. The tests share no changing state, so their order does not matter.
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// Name becomes part of the test's name through the lambda at the end of the suite, so it must be
// unique in the table and made of letters, digits and underscores.
struct TOutcomeCase {
  const char* Name;
  std::uint16_t Http;
  std::uint32_t Error;
  const char* Response;
  bool IsError;
  const char* ResponseText;
};

class Outcome : public ::testing::TestWithParam<TOutcomeCase> {};

TEST_P(Outcome, ErrorAndResponseText) {
  const TOutcomeCase& c = GetParam();
  const TUrlData data = FinishEvent(1, c.Http, c.Error, c.Response);
  EXPECT_EQ(IsError(data), c.IsError);
  // The expected text is read as UTF-8 because one case holds multi-byte characters; reading it as
  // Latin-1 would turn each byte into a character of its own.
  EXPECT_EQ(ResponseText(data), QString::fromUtf8(c.ResponseText));
}

// The cases fix an order of precedence. An HTTP code from 400 up wins over a socket error, so 500
// with 10054 reads as the 500. Below 400 the socket error wins, so 200 with 10054 is a failure.
// Then comes a plain code, then the text alone, then "Unknown error". With no code and no socket
// error the request still counts as failed. The error number is printed signed, so 0xFFFFFFFF
// shows as -1.
INSTANTIATE_TEST_SUITE_P(
    Codes, Outcome,
    ::testing::Values(
        TOutcomeCase{"Ok", 200, 0, "OK", false, "200 OK"},
        TOutcomeCase{"OkEmptyText", 200, 0, "", false, "200 "},
        TOutcomeCase{"Below400", 399, 0, "Odd", false, "399 Odd"},
        TOutcomeCase{"NotFound", 404, 0, "Not Found", true, "404 Not Found"},
        TOutcomeCase{"At400", 400, 0, "Bad Request", true, "400 Bad Request"},
        TOutcomeCase{"Aborted", 0, 10053, "", true, "Connection aborted"},
        TOutcomeCase{"TimedOut", 0, 10060, "", true, "WinSock error #10060"},
        TOutcomeCase{"SocketErrorWinsOver200", 200, 10054, "OK", true, "WinSock error #10054"},
        TOutcomeCase{"AbortedWinsOver200", 200, 10053, "OK", true, "Connection aborted"},
        TOutcomeCase{"CodeWinsFrom400", 500, 10054, "Internal Server Error", true,
                     "500 Internal Server Error"},
        TOutcomeCase{"ErrorCodeReadSigned", 0, 0xFFFFFFFFu, "", true, "WinSock error #-1"},
        TOutcomeCase{"NothingKnown", 0, 0, "", true, "Unknown error"},
        TOutcomeCase{"TextAlone", 0, 0, "Host not found", true, "Host not found"},
        TOutcomeCase{"Utf8Text", 0, 0, "\xd0\x9e\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0", true,
                     "\xd0\x9e\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The expected values are texts because a total can need 65 bits, which no field of the struct
// could hold as a number.
struct TBytesCase {
  std::uint64_t Inet;
  std::uint64_t Cache;
  const char* InetText;
  const char* CacheText;
  const char* TotalText;
};

class Bytes : public ::testing::TestWithParam<TBytesCase> {};

// The counts show all 64 bits and the total is the true sum, also past 2^64.
TEST_P(Bytes, FullCountsAndTrueTotal) {
  const TBytesCase& c = GetParam();
  EXPECT_EQ(ByteCountText(c.Inet), QString::fromLatin1(c.InetText));
  EXPECT_EQ(ByteCountText(c.Cache), QString::fromLatin1(c.CacheText));
  EXPECT_EQ(TotalBytesText(c.Inet, c.Cache), QString::fromLatin1(c.TotalText));
  // Swapping the counts must give the same total, so a carry has to be noticed whichever operand
  // is the large one.
  EXPECT_EQ(TotalBytesText(c.Cache, c.Inet), QString::fromLatin1(c.TotalText));
}

// The values sit around the integer limits: 2147483647 + 1 leaves signed 32 bits, and
// 9223372036854775813 is 5 above 2^63, so a signed reading would turn negative. The largest count
// plus 1 would wrap to 0 in 64 bits but must read 18446744073709551616; twice the largest gives
// 2^65 - 2.
INSTANTIATE_TEST_SUITE_P(
    Counts, Bytes,
    ::testing::Values(TBytesCase{0, 0, "0", "0", "0"},
                      TBytesCase{3000000000u, 0, "3000000000", "0", "3000000000"},
                      TBytesCase{5000000000u, 7, "5000000000", "7", "5000000007"},
                      TBytesCase{2147483647u, 1, "2147483647", "1", "2147483648"},
                      TBytesCase{9223372036854775813u, 3000000000u, "9223372036854775813",
                                 "3000000000", "9223372039854775813"},
                      TBytesCase{kMax64, 1, "18446744073709551615", "1", "18446744073709551616"},
                      TBytesCase{kMax64, kMax64, "18446744073709551615", "18446744073709551615",
                                 "36893488147419103230"}));

// The first argument stands for bytes from the network, the second for bytes from the cache. The
// same four colours return below as the backgrounds of the finished looks, so a change here needs
// one there.
TEST(RowColors, FinishedRowColorByOrigin) {
  EXPECT_EQ(FinishedRowColor(true, true), QColor(255, 236, 255));
  EXPECT_EQ(FinishedRowColor(true, false), QColor(236, 242, 255));
  EXPECT_EQ(FinishedRowColor(false, true), QColor(236, 255, 242));
  EXPECT_EQ(FinishedRowColor(false, false), QColor(236, 236, 236));
}

// With HasInfo false the test passes a null pointer, and the four request flags of that case have
// no effect.
struct TLookCase {
  const char* Name;
  bool HasInfo;
  bool IsError;
  bool Finished;
  bool FromInet;
  bool FromCache;
  bool Selected;
  TRowLook Look;
  QColor Text;
  QColor Background;
};

class Look : public ::testing::TestWithParam<TLookCase> {};

TEST_P(Look, FirstMatchingLineOfTheTable) {
  const TLookCase& c = GetParam();
  TURLDataInfo info;
  info.IsError = c.IsError;
  info.Finished = c.Finished;
  info.FromInet = c.FromInet;
  info.FromCache = c.FromCache;
  const TRowLook look = RowLook(c.HasInfo ? &info : nullptr, c.Selected);
  EXPECT_EQ(look, c.Look);
  // The base is slightly off white so that the Blank case can prove the given colour is used: a
  // table with a fixed white would fail there.
  const TRowColorTable table = MakeRowColorTable(QColor(250, 250, 250));
  // The look's number is the index into the table, so the order of the enum and the order of the
  // table's entries must stay in step.
  EXPECT_EQ(table[static_cast<int>(look)].Text, c.Text);
  EXPECT_EQ(table[static_cast<int>(look)].Background, c.Background);
}

const QColor kBlack(0, 0, 0);

// Cases with several flags set show which look wins. Selection beats failure and also the missing
// info of a blank row, and an error beats both origins: the Error case has finished, network and
// cache set as well. The origin matters just for a request that finished without error.
INSTANTIATE_TEST_SUITE_P(
    Rows, Look,
    ::testing::Values(TLookCase{"SelectedFailed", true, true, true, false, false, true,
                                TRowLook::Selected, QColor(0, 0, 255), QColor(166, 202, 240)},
                      TLookCase{"SelectedBlank", false, false, false, false, false, true,
                                TRowLook::Selected, QColor(0, 0, 255), QColor(166, 202, 240)},
                      TLookCase{"Blank", false, false, false, false, false, false, TRowLook::Blank,
                                kBlack, QColor(250, 250, 250)},
                      TLookCase{"Error", true, true, true, true, true, false, TRowLook::Error,
                                QColor(255, 0, 0), QColor(255, 236, 236)},
                      TLookCase{"Both", true, false, true, true, true, false,
                                TRowLook::FinishedBoth, kBlack, QColor(255, 236, 255)},
                      TLookCase{"Inet", true, false, true, true, false, false,
                                TRowLook::FinishedInet, kBlack, QColor(236, 242, 255)},
                      TLookCase{"Cache", true, false, true, false, true, false,
                                TRowLook::FinishedCache, kBlack, QColor(236, 255, 242)},
                      TLookCase{"Neither", true, false, true, false, false, false,
                                TRowLook::FinishedNone, kBlack, QColor(236, 236, 236)},
                      TLookCase{"InProgress", true, false, false, false, false, false,
                                TRowLook::InProgress, kBlack, QColor(255, 255, 236)}),
    [](const auto& info) { return std::string(info.param.Name); });

// The first argument counts seconds from midnight: 9 * 3600 + 5 * 60 + 7 = 32707 gives 09:05:07,
// and 86399 is the last second of a day.
TEST(TimeCell, TwoDigitsEachWithTheSeparator) {
  EXPECT_EQ(TimeText(0, QStringLiteral(":")), QStringLiteral("00:00:00"));
  EXPECT_EQ(TimeText(9 * 3600 + 5 * 60 + 7, QStringLiteral(":")), QStringLiteral("09:05:07"));
  EXPECT_EQ(TimeText(86399, QStringLiteral(".")), QStringLiteral("23.59.59"));
}

// The locales are named outright, so the result does not depend on the settings of the machine
// that runs the test.
TEST(TimeCell, SeparatorOfTheLocale) {
  EXPECT_EQ(TimeSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral(":"));
  EXPECT_EQ(TimeSeparator(QLocale(QLocale::Russian, QLocale::Russia)), QStringLiteral(":"));
  EXPECT_EQ(TimeSeparator(QLocale(QLocale::Finnish, QLocale::Finland)), QStringLiteral("."));
  EXPECT_EQ(TimeSeparator(QLocale::c()), QStringLiteral(":"));
}

}  // namespace

// The dark table: every look readable (WCAG AA for normal text) on the dark palette's list
// colour, deep rather than pale, and of the same hue as its light counterpart, so a colour
// means the same thing in both.
TEST(RowColors, DarkLooksAreReadableAndMeanTheSame) {
  const QColor base = ThemePalette(TTheme::Dark).color(QPalette::Base);
  const TRowColorTable dark = MakeRowColorTable(base, true);
  const TRowColorTable light = MakeRowColorTable(QColor(Qt::white), false);
  for (int i = 0; i < kRowLookCount; ++i) {
    SCOPED_TRACE(i);
    const TRowColors& d = dark[static_cast<std::size_t>(i)];
    const TRowColors& l = light[static_cast<std::size_t>(i)];
    EXPECT_GE(ContrastRatio(d.Text, d.Background), 4.5);
    EXPECT_TRUE(IsDarkColor(d.Background));
    // A contrast ratio is the same whichever colour is the lighter, so this line is what demands
    // light text on a dark ground.
    EXPECT_GT(RelativeLuminance(d.Text), RelativeLuminance(d.Background));
    const int lightHue = l.Background.hsvHue();
    const int darkHue = d.Background.hsvHue();
    // Qt gives hue -1 for a pure grey, and the hue of a nearly grey colour means little, so those
    // looks are compared by saturation. A pale tint such as (255, 236, 255) has saturation 19 and
    // goes on to the hue check.
    if (lightHue < 0 || l.Background.hsvSaturation() < 8) {
      EXPECT_LT(d.Background.hsvSaturation(), 24);  // grey stays grey
    } else {
      // Hue is a circle, so the shorter way round counts: 350 and 10 differ by 340, and 360 - 340
      // = 20 still passes.
      const int apart = std::abs(lightHue - darkHue) % 360;
      EXPECT_LE(std::min(apart, 360 - apart), 20) << lightHue << " vs " << darkHue;
    }
  }
  // Looks that differ in light differ in dark.
  for (int i = 0; i < kRowLookCount; ++i)
    for (int j = i + 1; j < kRowLookCount; ++j)
      if (light[static_cast<std::size_t>(i)].Background !=
          light[static_cast<std::size_t>(j)].Background)
        EXPECT_NE(dark[static_cast<std::size_t>(i)].Background,
                  dark[static_cast<std::size_t>(j)].Background)
            << i << " " << j;
}

// The bar over a lost or connecting link: the looks of a failed and of a running request, the
// light ones as they always were, the dark ones readable.
TEST(RowColors, LinkBarInBothThemes) {
  // The first argument tells lost from connecting, the second asks for the dark theme. The light
  // backgrounds equal those of the Error and InProgress looks, but the text of a lost link is a
  // darker red than that of a failed row.
  EXPECT_EQ(LinkBarColors(true, false).Text, QColor(128, 0, 0));
  EXPECT_EQ(LinkBarColors(true, false).Background, QColor(255, 236, 236));
  EXPECT_EQ(LinkBarColors(false, false).Text, QColor(0, 0, 0));
  EXPECT_EQ(LinkBarColors(false, false).Background, QColor(255, 255, 236));
  for (const bool lost : {true, false}) {
    const TRowColors dark = LinkBarColors(lost, true);
    EXPECT_TRUE(IsDarkColor(dark.Background));
    EXPECT_GE(ContrastRatio(dark.Text, dark.Background), 4.5);
  }
  // Lost and connecting must stay distinguishable in the dark theme too, which the contrast checks
  // above would not notice.
  EXPECT_NE(LinkBarColors(true, true).Background, LinkBarColors(false, true).Background);
}
