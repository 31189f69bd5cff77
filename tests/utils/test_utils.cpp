// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringList>
#include <QTemporaryDir>

#include <climits>
#include <csignal>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "message_box_capture.h"
#include "utils/atomic_file.h"
#include "utils/utils.h"

namespace {

// ---------------------------------------------------------------- trimming and conversion

TEST(TrimText, RemovesBlanksAndControlCharactersAtBothEnds) {
  // Inner blanks stay, as "a b" shows; only the ends are cut. In the literals, a hex escape runs
  // on for as long as hex digits follow, so "\x7fx" works because x is no hex digit; a letter from
  // a to f in its place would become part of the escape.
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

// One input and its result, where nullopt means the text must be refused.
struct TConversionCase {
  const char* Text;
  std::optional<std::int32_t> Value;
};

// The accepted form is spaces, at most one sign, an optional hex prefix ($, x or 0x in either
// case), then digits up to the very end. The sign stands before the prefix, so "-$10" is -16 and
// "$-1" is refused. The range is checked on the signed result: "-$80000000" is the smallest 32-bit
// value and passes, while "$80000000" is one above the largest and fails.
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
  // The quotes in the failure text make leading and trailing blanks visible.
  for (const auto& c : cases) {
    EXPECT_EQ(TextToInt(QString::fromUtf8(c.Text)), c.Value) << '"' << c.Text << '"';
  }
}

// Qt's own character tests count these as digits and as a space, so a parser built on
// QChar::isDigit() or QString::trimmed() would read numbers here.
TEST(TextToInt, RejectsDigitsOutsideAscii) {
  EXPECT_EQ(TextToInt(QString::fromUtf16(u"\u0661\u0662")), std::nullopt);  // Arabic-Indic 1 2
  EXPECT_EQ(TextToInt(QString::fromUtf16(u"\uff11")), std::nullopt);        // full-width 1
  EXPECT_EQ(TextToInt(QString::fromUtf16(u"\u00a012")), std::nullopt);  // no-break space in front
}

// A parsed zero is a result, not a failure: "0" with default 99 gives 0. Words such as "true" have
// no numeric meaning and yield the default.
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

// With one side a std::string, EXPECT_EQ compares characters rather than pointers, and a mismatch
// prints as plain text.
void ExpectByteCounts(const QLocale& locale, const std::vector<TByteCountCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(FormatByteCount(c.Count, locale).toStdString(), c.Text) << c.Count;
  }
}

// The 64-bit type carries through the whole chain; kEb is 2 to the power of 60 and would overflow
// 32-bit arithmetic.
constexpr std::int64_t kKb = 1024;
constexpr std::int64_t kMb = kKb * 1024;
constexpr std::int64_t kGb = kMb * 1024;
constexpr std::int64_t kTb = kGb * 1024;
constexpr std::int64_t kPb = kTb * 1024;
constexpr std::int64_t kEb = kPb * 1024;

// The unit comes from the exact count and rounding follows. 1,048,575 is below kMb, so it is
// divided by 1024, giving 1023.999, which prints as 1,024.00 Kb. The largest 64-bit value is one
// byte short of 8 * kEb and rounds to 8.00 Eb. A negative count stays in bytes at six significant
// digits: -1234567 becomes -1,234,570.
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

// Only the separators follow the locale, the point grouping and the comma marking decimals; the
// unit names stay the same.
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
  // Grouping has to hold on the divided path with decimals as well as for plain bytes.
  EXPECT_EQ(FormatByteCount(kMb - 1, QLocale::c()), "1,024.00 Kb");
}

// ---------------------------------------------------------------- checks with a message box

class Check : public ::testing::Test {
 protected:
  // The translator is set through a free function and outlives the fixture object. Without this
  // reset, a test that installs one would change the messages later tests compare. gtest runs
  // TearDown after a failed ASSERT too.
  void TearDown() override { SetUtilsTranslator(nullptr); }

  // Runs one check and verifies that a message box appears exactly for a rejection.
  void Expect(bool (*check)(const QString&, const QString&), const QString& field,
              const QString& text, bool accepted, const QString& message) {
    // Tests call this helper once per table row, so boxes from earlier rows must go before the
    // count of exactly one means anything.
    FBoxes.Shown.clear();
    // Some path cases run to thousands of characters. The text is cut to 60 and the full size
    // added, so that long cases can still be told apart.
    const std::string shownText =
        '"' + text.left(60).toStdString() + "\" (" + std::to_string(text.size()) + ")";
    EXPECT_EQ(check(field, text), accepted) << shownText;
    if (accepted) {
      EXPECT_TRUE(FBoxes.Shown.empty()) << shownText;
    } else {
      // A fatal assertion leaves only this helper, which protects the Shown[0] accesses below; the
      // caller's loop goes on with its next case.
      ASSERT_EQ(FBoxes.Shown.size(), 1u) << shownText;
      EXPECT_EQ(FBoxes.Shown[0].Text, message);
      EXPECT_EQ(FBoxes.Shown[0].Title, "Incorrect value");
      EXPECT_EQ(FBoxes.Shown[0].Kind, TMessageKind::Plain);  // the box shows no icon
    }
  }

  TMessageBoxCapture FBoxes;
};

// The text is a QString because some cases hold a NUL, a lone surrogate or a name built at run
// time, which a plain C string could not carry.
struct TAcceptCase {
  QString Text;
  bool Accepted;
};

// Accepted ports run from 1025 to 65535 after trimming, with hex allowed: $401 is 1025 and $400 is
// 1024. Two cases guard against narrowing before the range check: cut to 16 bits, -64511 would
// turn into 1025 and 4294967295 into 65535, both acceptable ports.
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

// Empty parts between dots are skipped and exactly four numbers from 0 to 255 must remain, so
// ".1.2.3.4." passes and "...." does not. Each part follows the TextToInt rules, which skip
// leading spaces but refuse trailing ones; that is why a blank may follow a dot but not precede
// it, and why $7F counts as 127.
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
  // The silent test shares the whole table, padded addresses included, so it trims as CheckIP
  // does.
  for (const auto& c : cases) EXPECT_EQ(IsValidIP(c.Text), c.Accepted) << c.Text.toStdString();
}

// The check concerns form, not existence: a missing directory, a relative path and an empty text
// all pass. What fails is a component over NAME_MAX bytes, a whole path over PATH_MAX - 1 bytes,
// an embedded NUL, or text that has no valid encoding.
TEST_F(Check, Path) {
  const QString field = "Tile cache path:";
  const QString message = "Incorrect Path value for \"Tile cache path:\".";
  const QString longest(NAME_MAX, u'n');
  const QString tooLong(NAME_MAX + 1, u'n');
  // The NUL is added as a QChar because one inside the literal would end the C string there.
  const QString withNul = QString("/tmp/a") + QChar(u'\0') + "b";
  // 128 two-byte characters: short in characters, too long in bytes.
  const QString tooLongInBytes(NAME_MAX / 2 + 1, QChar(u'\u00e9'));
  // PATH_MAX - 1 bytes in components of 200 bytes: the longest path Linux takes.
  QString nearMax;
  while (nearMax.size() + 201 < PATH_MAX) nearMax += u'/' + QString(200, u'a');
  // The 2 leaves room for the slash added here and for the terminating NUL. With PATH_MAX at 4096
  // the loop stops at 20 * 201 = 4020 characters, so 74 letters follow and the total is 4095.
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
  // The verdict depends on the characters: Cyrillic letters and the numero sign pass, while
  // Chinese characters and é do not. A NUL at the end is trimmed away before the path rules, so it
  // gets this message; a NUL in the middle breaks the path rules and gets the "Incorrect Path"
  // one.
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

// A port alone binds to loopback, and 0 is valid here although CheckPort refuses it. Address parts
// follow the number rules and come back in plain decimal, so "10.000.0.$a" becomes 10.0.0.10. The
// port is stricter and takes decimal digits only, without sign or hex prefix.
TEST(ParseListenAddress, AddressDefaultsToLoopbackAndIsWrittenPlainly) {
  const struct {
    const char* Text;
    std::optional<TListenAddress> Expected;
  } cases[] = {
      {"9187", TListenAddress{"127.0.0.1", 9187}},
      {" 0 ", TListenAddress{"127.0.0.1", 0}},
      {"0.0.0.0:9187", TListenAddress{"0.0.0.0", 9187}},
      {"10.000.0.$a:65535", TListenAddress{"10.0.0.10", 65535}},
      {"65536", std::nullopt},
      {"", std::nullopt},
      {"10.0.0.1:", std::nullopt},
      {"localhost:9187", std::nullopt},
      {"10.0.0.256:9187", std::nullopt},
      {"[::1]:9187", std::nullopt},
      {"+9187", std::nullopt},
      {"$2000", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseListenAddress(QString::fromUtf8(c.Text)), c.Expected) << c.Text;
}

TEST(IsValidPath, DoesNotTrim) {
  // CheckPath trims; the silent test takes the text as it is.
  EXPECT_TRUE(IsValidPath("/tmp/" + QString(NAME_MAX, u'x')));
  // The trailing blank makes the component NAME_MAX + 1 bytes long; trimming would bring it back
  // to the limit and hide the difference.
  EXPECT_FALSE(IsValidPath("/tmp/" + QString(NAME_MAX, u'x') + " "));
}

TEST_F(Check, FieldNameGoesInUnchanged) {
  // The percent signs in the name must survive, so the name may be inserted into the message but
  // never used as a format itself.
  Expect(CheckPort, "  50% done %s:", "1", false,
         "Incorrect Port number value for \"  50% done %s:\".");
}

TEST_F(Check, MessagesAndTitleGoThroughTheInstalledTranslator) {
  // The lookup key is the English text with its %s still in place, so translation has to come
  // before the field name is inserted. Unknown texts get a "?" in front, which proves further down
  // that the IP message was looked up as well.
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
  // This is a plain TEST without the fixture, so no box capture stands in the way. The check still
  // returns false when there is only stderr to report to.
  SetMessageBoxFunc(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CheckPort("Port:", "1"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Incorrect value: Incorrect Port number value for \"Port:\".\n");
}

// ---------------------------------------------------------------- the atomic writer

class AtomicFile : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so no test works without its
  // folder.
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
  QString PathOf(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }
  // A file that cannot be opened reads as empty, so compare only with non-empty content to notice
  // a missing one.
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // ASSERT_TRUE needs a function returning void. The data reaches the disk when the QFile is
  // destroyed at the end.
  static void Write(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }
  // lstat describes a link itself rather than its target. The result holds file type and
  // permission bits together, and 0 means the path could not be examined.
  static unsigned ModeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
  }
  // Open, write, commit: false and the reason at the first step that fails.
  static bool Save(const QString& path, const QByteArray& data, QString* why) {
    // The chain stops at the first failure, so a short or failed write never gets as far as
    // Commit().
    TAtomicFile file(path);
    const bool ok = file.Open() && file.Device().write(data) == data.size() && file.Commit();
    *why = file.ErrorString();
    return ok;
  }
  // System brings in FIFOs and sockets, and Hidden shows temporary files with a leading dot, so
  // leftovers of a save cannot go unnoticed. QDir sorts by name by default, hence the alphabetical
  // order in the expected lists.
  QStringList Entries() const {
    return QDir(FDir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }

  QTemporaryDir FDir;
};

// A FIFO, a folder, a socket or a link to one of them stays what it is: nothing is written
// into it, nor put in its place.
TEST_F(AtomicFile, RefusesATargetThatIsNoRegularFile) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf("fifo")).constData(), 0644), 0);
  ASSERT_TRUE(QDir().mkdir(PathOf("folder")));
  ASSERT_TRUE(QFile::link(PathOf("fifo"), PathOf("link")));
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray socketPath = QFile::encodeName(PathOf("socket"));
  std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
  // Binding creates the socket's file, which stays in the folder after the descriptor is closed.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(listener);

  for (const char* name : {"fifo", "folder", "link", "socket"}) {
    SCOPED_TRACE(name);
    // Type and permissions are taken before the attempt, so the comparison afterwards catches both
    // a replaced entry and a changed mode.
    const unsigned mode = ModeOf(PathOf(name));
    QString why;
    EXPECT_FALSE(Save(PathOf(name), "data", &why));
    EXPECT_EQ(why, "not a regular file");
    EXPECT_EQ(ModeOf(PathOf(name)), mode);
  }
  EXPECT_EQ(Entries(), (QStringList{"fifo", "folder", "link", "socket"}));
}

// A write that fails names the system's reason, wherever it fails: in the middle of the data
// or in the last piece flushed at the commit. A file size limit fails writes even for root,
// as a full disk would.
TEST_F(AtomicFile, FailedWriteGivesTheSystemsReason) {
  // In the first case the 100 bytes fit a buffer, so the write succeeds and the 16-byte limit is
  // met only at the flush. In the second, 4 MiB is far more than is held back, and the limit of
  // 300 KiB is hit during the write itself.
  const struct {
    const char* Name;
    rlim_t Limit;
    qsizetype Size;
  } cases[] = {
      {"at the commit", 16, 100},
      {"while writing", 300 * 1024, 4 * 1024 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = PathOf("target");
    // The old content must be in place before the limit drops, since the limit applies to the
    // whole process.
    Write(path, "old");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again.
    small.rlim_cur = c.Limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString why;
    // The result is kept and checked after the limit is restored, so that test output going to a
    // file is not cut off by it.
    const bool ok = Save(path, QByteArray(c.Size, 'x'), &why);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Entries(), QStringList{"target"});
  }
}

// Only the permission bits of the old file carry over; setuid, setgid and sticky do not.
TEST_F(AtomicFile, KeepsOnlyThePermissionBits) {
  const struct {
    unsigned Old;
    unsigned New;
  } cases[] = {{04750, 0750}, {02640, 0640}, {01777, 0777}, {0600, 0600}, {0444, 0444}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Old);
    const QString path = PathOf("target");
    Write(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.Old), 0);
    QString why;
    const bool ok = Save(path, "new", &why);
    // This skips the chmod that makes the file writable again, so a mode without owner write
    // belongs at the end of the table: for a normal user, Write() could not reopen the file in a
    // following round.
    if (::geteuid() != 0 && (c.Old & 0200) == 0) continue;  // only root replaces it
    ASSERT_TRUE(ok) << why.toStdString();
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(ModeOf(path) & 07777, c.New);
    ::chmod(QFile::encodeName(path).constData(), 0600);
  }
  // A new file: as any file the program makes, 0666 less the umask.
  const mode_t umask = ::umask(022);
  QString why;
  ASSERT_TRUE(Save(PathOf("fresh"), "new", &why)) << why.toStdString();
  ::umask(umask);
  // 0666 without the bits of 022 is 0644; setting the umask explicitly makes this independent of
  // the user's environment.
  EXPECT_EQ(ModeOf(PathOf("fresh")) & 07777, 0644u);
}

// A link at the target stays a link; the file it points at gets the new bytes.
TEST_F(AtomicFile, ALinkAtTheTargetStays) {
  Write(PathOf("real"), "old");
  ASSERT_TRUE(QFile::link(PathOf("real"), PathOf("link")));
  QString why;
  ASSERT_TRUE(Save(PathOf("link"), "new", &why)) << why.toStdString();
  // Renaming a new file onto the link's own name would have left a regular file here and the old
  // bytes in "real".
  EXPECT_TRUE(QFileInfo(PathOf("link")).isSymLink());
  EXPECT_EQ(Read(PathOf("real")), "new");
  EXPECT_EQ(Entries(), (QStringList{"link", "real"}));
}

}  // namespace
