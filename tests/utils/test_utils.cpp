// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QStringList>

#include <climits>
#include <limits>
#include <utility>
#include <vector>

#include "message_box_capture.h"
#include "utils/utils.h"

namespace {

// ---------------------------------------------------------------- trimming and conversion

TEST(TrimText, RemovesBlanksAndControlCharactersAtBothEnds) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"", ""},
      {"   ", ""},
      {"abc", "abc"},
      {"  a b  ", "a b"},
      {"\t\r\n x \x01\x1f", "x"},
      {QString::fromUtf16(u"\u00a0x\u00a0"),
       QString::fromUtf16(u"\u00a0x\u00a0")},                        // no-break space is no blank
      {QString::fromUtf16(u"\x7fx"), QString::fromUtf16(u"\x7fx")},  // DEL is above the blank
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TrimText(in), out) << in.toStdString();
}

struct TConversionCase {
  const char* Text;
  std::optional<std::int32_t> Value;
};

TEST(TextToInt, FollowsTheProgramWideRules) {
  const std::vector<TConversionCase> cases = {
      {"0", 0},
      {"12", 12},
      {" 12", 12},
      {"   +12", 12},
      {"-12", -12},
      {"007", 7},
      {"$1F", 31},
      {"$1f", 31},
      {"x1F", 31},
      {"X1F", 31},
      {"0x1F", 31},
      {"0X1F", 31},
      {"-$10", -16},
      {"+0x10", 16},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"$7FFFFFFF", 2147483647},
      {"-$80000000", std::numeric_limits<std::int32_t>::min()},
      {"00000000000000000000042", 42},
      // rejected
      {"", std::nullopt},
      {" ", std::nullopt},
      {"12 ", std::nullopt},
      {"1 2", std::nullopt},
      {"\t12", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"x", std::nullopt},
      {"- 1", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"$-1", std::nullopt},
      {"0x$1", std::nullopt},
      {"$$1", std::nullopt},
      {"1F", std::nullopt},
      {"$1G", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$80000000", std::nullopt},  // no wrap-round to a negative number
      {"$FFFFFFFF", std::nullopt},
      {"$100000000", std::nullopt},
      {"-$80000001", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToInt(QString::fromUtf8(c.Text)), c.Value) << '"' << c.Text << '"';
  }
}

TEST(TextToInt, RejectsDigitsOutsideAscii) {
  EXPECT_EQ(TextToInt(QString::fromUtf16(u"\u0661\u0662")), std::nullopt);  // Arabic-Indic 1 2
  EXPECT_EQ(TextToInt(QString::fromUtf16(u"\uff11")), std::nullopt);        // full-width 1
  EXPECT_EQ(TextToInt(QString::fromUtf16(u"\u00a012")), std::nullopt);  // no-break space in front
}

TEST(TextToInt, DefaultIsUsedOnlyWhenConversionFails) {
  EXPECT_EQ(TextToIntDef("17", -1), 17);
  EXPECT_EQ(TextToIntDef("0", 99), 0);
  EXPECT_EQ(TextToIntDef("true", 5), 5);
  EXPECT_EQ(TextToIntDef("", -1), -1);
}

// ---------------------------------------------------------------- byte counts

struct TByteCountCase {
  std::int64_t Count;
  const char* Text;
};

void ExpectByteCounts(const QLocale& locale, const std::vector<TByteCountCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(FormatByteCount(c.Count, locale).toStdString(), c.Text) << c.Count;
  }
}

constexpr std::int64_t kKb = 1024;
constexpr std::int64_t kMb = kKb * 1024;
constexpr std::int64_t kGb = kMb * 1024;
constexpr std::int64_t kTb = kGb * 1024;
constexpr std::int64_t kPb = kTb * 1024;
constexpr std::int64_t kEb = kPb * 1024;

TEST(FormatByteCount, EnglishSeparators) {
  ExpectByteCounts(QLocale(QLocale::English, QLocale::UnitedStates),
                   {
                       {0, "0 b"},
                       {1, "1 b"},
                       {1023, "1,023 b"},
                       {1024, "1.00 Kb"},
                       {1536, "1.50 Kb"},
                       {kKb + 512 + 1, "1.50 Kb"},
                       {10 * kKb + 5, "10.00 Kb"},
                       {kMb - 1, "1,024.00 Kb"},  // unit chosen before rounding
                       {kMb, "1.00 Mb"},
                       {kGb - 1, "1,024.00 Mb"},
                       {5 * kGb, "5.00 Gb"},
                       {1023 * kGb, "1,023.00 Gb"},
                       {kTb, "1.00 Tb"},
                       {1023 * kTb, "1,023.00 Tb"},
                       {kPb, "1.00 Pb"},
                       {kEb, "1.00 Eb"},
                       {std::numeric_limits<std::int64_t>::max(), "8.00 Eb"},
                       // negative counts are never divided; six significant digits at most
                       {-1, "-1 b"},
                       {-5000, "-5,000 b"},
                       {-123456, "-123,456 b"},
                       {-1234567, "-1,234,570 b"},
                       {-1234564, "-1,234,560 b"},
                       {std::numeric_limits<std::int64_t>::min(), "-9,223,370,000,000,000,000 b"},
                   });
}

TEST(FormatByteCount, GermanSeparators) {
  ExpectByteCounts(QLocale(QLocale::German, QLocale::Germany), {
                                                                   {0, "0 b"},
                                                                   {1023, "1.023 b"},
                                                                   {1536, "1,50 Kb"},
                                                                   {kMb - 1, "1.024,00 Kb"},
                                                                   {5 * kGb, "5,00 Gb"},
                                                                   {-1234567, "-1.234.570 b"},
                                                               });
}

TEST(FormatByteCount, GroupsEvenWhereTheLocaleOmitsSeparatorsByDefault) {
  // The C locale leaves out group separators unless asked; the status bar always groups.
  EXPECT_EQ(FormatByteCount(1023, QLocale::c()), "1,023 b");
  EXPECT_EQ(FormatByteCount(kMb - 1, QLocale::c()), "1,024.00 Kb");
}

// ---------------------------------------------------------------- checks with a message box

class Check : public ::testing::Test {
 protected:
  void TearDown() override { SetUtilsTranslator(nullptr); }

  // Runs one check and verifies that a message box appears exactly for a rejection.
  void Expect(bool (*check)(const QString&, const QString&), const QString& field,
              const QString& text, bool accepted, const QString& message) {
    FBoxes.Shown.clear();
    const std::string shownText =
        '"' + text.left(60).toStdString() + "\" (" + std::to_string(text.size()) + ")";
    EXPECT_EQ(check(field, text), accepted) << shownText;
    if (accepted) {
      EXPECT_TRUE(FBoxes.Shown.empty()) << shownText;
    } else {
      ASSERT_EQ(FBoxes.Shown.size(), 1u) << shownText;
      EXPECT_EQ(FBoxes.Shown[0].Text, message);
      EXPECT_EQ(FBoxes.Shown[0].Title, "Incorrect value");
      EXPECT_EQ(FBoxes.Shown[0].Kind, TMessageKind::Plain);  // the box shows no icon
    }
  }

  TMessageBoxCapture FBoxes;
};

struct TAcceptCase {
  QString Text;
  bool Accepted;
};

TEST_F(Check, Port) {
  const QString field = "Vantorix GUI Port:";
  const QString message = "Incorrect Port number value for \"Vantorix GUI Port:\".";
  const std::vector<TAcceptCase> cases = {
      {"1024", false},   {"1025", true},        {"65535", true},      {"65536", false},
      {"99999", false},  {" 8080 ", true},      {"\t8080\r\n", true}, {"", false},
      {"     ", false},  {"80 80", false},      {"0", false},         {"-1", false},
      {"-64511", false}, {"$401", true},        {"$400", false},      {"0xFFFF", true},
      {"8080a", false},  {"4294967295", false},
  };
  for (const auto& c : cases) Expect(CheckPort, field, c.Text, c.Accepted, message);
}

TEST_F(Check, IP) {
  const QString field = "Server address:";
  const QString message = "Incorrect IP adress value for \"Server address:\".";
  const std::vector<TAcceptCase> cases = {
      {"127.0.0.1", true},    {"  127.0.0.1  ", true},
      {"0.0.0.0", true},      {"255.255.255.255", true},
      {"256.1.1.1", false},   {"1.2.3", false},
      {"1.2.3.4.5", false},   {"1.2.3.a", false},
      {"-1.2.3.4", false},    {"1..2.3.4", true},
      {".1.2.3.4.", true},    {"1. 2.3.4", true},  // blank just after a dot
      {"1 .2.3.4", false},                         // blank just before a dot
      {"\"1.2.3.4\"", false}, {"'1.2.3.4'", false},
      {"1.2.3.4'", false},    {"", false},
      {"   ", false},         {"....", false},
      {"$7F.0.0.1", true},    {"1.2.3.4 5", false},
      {"localhost", false},
  };
  for (const auto& c : cases) Expect(CheckIP, field, c.Text, c.Accepted, message);
  for (const auto& c : cases) EXPECT_EQ(IsValidIP(c.Text), c.Accepted) << c.Text.toStdString();
}

TEST_F(Check, Path) {
  const QString field = "Tile cache path:";
  const QString message = "Incorrect Path value for \"Tile cache path:\".";
  const QString longest(NAME_MAX, u'n');
  const QString tooLong(NAME_MAX + 1, u'n');
  const QString withNul = QString("/tmp/a") + QChar(u'\0') + "b";
  // 128 two-byte characters: short in characters, too long in bytes.
  const QString tooLongInBytes(NAME_MAX / 2 + 1, QChar(u'\u00e9'));
  // PATH_MAX - 1 bytes in components of 200 bytes: the longest path Linux takes.
  QString nearMax;
  while (nearMax.size() + 201 < PATH_MAX) nearMax += u'/' + QString(200, u'a');
  nearMax += u'/' + QString(PATH_MAX - 2 - nearMax.size(), u'a');
  ASSERT_EQ(nearMax.toUtf8().size(), PATH_MAX - 1);
  const std::vector<TAcceptCase> cases = {
      {"/nonexistent/vantoview/cache/dir", true},
      {"relative/cache", true},
      {"  /tmp/cache  ", true},  // trimmed
      {"", true},                // nothing the file system refuses
      {"/", true},
      {"cache?*:<>|", true},  // all fine on Linux
      {"C:\\cache\\tiles", true},
      {"/tmp/" + longest, true},
      {"/tmp/" + tooLong, false},
      {tooLong + "/tmp", false},          // wherever it stands
      {"C:\\" + tooLong + "\\x", false},  // backslash separates too
      {"/tmp/" + tooLongInBytes, false},
      {withNul, false},
      {nearMax, true},
      {nearMax + "b", false},                     // PATH_MAX bytes with the terminating NUL
      {QString("/tmp/") + QChar(0xD800), false},  // lone surrogate
  };
  for (const auto& c : cases) Expect(CheckPath, field, c.Text, c.Accepted, message);
}

// A path reaches the server in the wire's code page: one that would arrive changed is refused
// with a message of its own.
TEST_F(Check, PathThatTheWireCannotCarry) {
  const QString field = "Tile cache path:";
  const QString message =
      "The path for \"Tile cache path:\" holds characters that cannot be sent to Vantorix.";
  const std::vector<TAcceptCase> cases = {
      {QString::fromUtf8("/data/缓存/tiles"), false},
      {QString::fromUtf8("/home/andré/cache"), false},
      {QString("/tmp/a") + QChar(u'\0'), false},  // the box's text goes out untrimmed: as "?"
      {QString::fromUtf8("/кэш/тайлы/Ёж"), true},
      {QString::fromUtf8("C:\\Кэш\\tiles №1"), true},
      {"  /tmp/cache\t", true},
  };
  for (const auto& c : cases) Expect(CheckPath, field, c.Text, c.Accepted, message);
  for (const auto& c : cases)
    EXPECT_EQ(CanTravelOnWire(c.Text), c.Accepted) << c.Text.toStdString();
}

TEST(IsValidPath, DoesNotTrim) {
  // CheckPath trims; the silent test takes the text as it is.
  EXPECT_TRUE(IsValidPath("/tmp/" + QString(NAME_MAX, u'x')));
  EXPECT_FALSE(IsValidPath("/tmp/" + QString(NAME_MAX, u'x') + " "));
}

TEST_F(Check, FieldNameGoesInUnchanged) {
  Expect(CheckPort, "  50% done %s:", "1", false,
         "Incorrect Port number value for \"  50% done %s:\".");
}

TEST_F(Check, MessagesAndTitleGoThroughTheInstalledTranslator) {
  SetUtilsTranslator([](const char* english) -> QString {
    const QString s = QString::fromUtf8(english);
    if (s == "Incorrect value") return "Неверное значение";
    if (s == "Incorrect Path value for \"%s\".") return "Путь «%s» неверен.";
    return "?" + s;
  });
  FBoxes.Shown.clear();
  EXPECT_FALSE(CheckPath("Путь:", QString("a") + QChar(u'\0') + "b"));
  ASSERT_EQ(FBoxes.Shown.size(), 1u);
  EXPECT_EQ(FBoxes.Shown[0].Text, "Путь «Путь:» неверен.");
  EXPECT_EQ(FBoxes.Shown[0].Title, "Неверное значение");

  FBoxes.Shown.clear();
  EXPECT_FALSE(CheckIP("IP:", "x"));
  ASSERT_EQ(FBoxes.Shown.size(), 1u);
  EXPECT_EQ(FBoxes.Shown[0].Text, "?Incorrect IP adress value for \"IP:\".");
}

TEST(ShowMessageBox, WithoutAnInstalledFunctionWritesTitleAndTextToStderr) {
  SetMessageBoxFunc(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CheckPort("Port:", "1"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Incorrect value: Incorrect Port number value for \"Port:\".\n");
}

}  // namespace
