// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: what each option takes, and a one-line message naming the option for a
// wrong value.
#include <gtest/gtest.h>

#include "qt_print.h"
#include "window/command_line.h"

namespace {

// Builds argument lists in place, runs ParseCommandLine on them and compares the TCommandLine that
// comes back: its action, exit code, output text and the values for this run. Parse is the one way
// in, so each test has the same program name and the same three languages. Tables of cases cover
// the refused values and the hand-over note; for the note, a command line that parsed as Run is
// passed on to HandOverNote.
const QStringList kLanguages = {"en", "ru", "pt_br"};

TCommandLine Parse(QStringList args) {
  // The list has to begin with the program name, as argv does; without it a test's first option
  // would stand in that place.
  args.prepend(QStringLiteral("vantoview"));
  return ParseCommandLine(args, kLanguages);
}

TEST(CommandLine, OptionsForThisRun) {
  const TCommandLine plain = Parse({});
  EXPECT_EQ(plain.Action, TCommandLine::TAction::Run);
  // Tested for having a value, not for what it is: an option that was not given stays unset, so
  // the stored setting can be told from a given one.
  EXPECT_FALSE(plain.ServerAddr || plain.ServerPort);

  const TCommandLine all =
      Parse({"--server", "10.0.0.2:4000", "--settings", "/tmp/x/v.ini", "--lang", "RU"});
  EXPECT_EQ(all.Action, TCommandLine::TAction::Run);
  EXPECT_EQ(all.ServerAddr, QStringLiteral("10.0.0.2"));
  EXPECT_EQ(all.ServerPort, 4000);
  EXPECT_EQ(all.SettingsFile, "/tmp/x/v.ini");
  // "RU" comes back as "ru": case does not matter in the input, and the result has the spelling of
  // kLanguages.
  EXPECT_EQ(all.Lang, "ru");
  EXPECT_FALSE(all.Metrics);
  EXPECT_FALSE(all.Headless);

  const TCommandLine headless = Parse({"--headless", "--metrics", "9187"});
  EXPECT_TRUE(headless.Headless);
  EXPECT_EQ(headless.Metrics, (TListenAddress{"127.0.0.1", 9187}));
  EXPECT_EQ(Parse({"--metrics=0.0.0.0:9100"}).Metrics, (TListenAddress{"0.0.0.0", 9100}));

  const TCommandLine address = Parse({"--server=127.0.0.1"});
  EXPECT_EQ(address.ServerAddr, QStringLiteral("127.0.0.1"));
  EXPECT_FALSE(address.ServerPort);  // the stored port stays

  // Qt's own options are the toolkit's, not errors.
  EXPECT_EQ(Parse({"-platform", "offscreen", "-style=fusion", "--reverse"}).Action,
            TCommandLine::TAction::Run);
}

TEST(CommandLine, HelpAndVersion) {
  const TCommandLine version = Parse({"--version"});
  EXPECT_EQ(version.Action, TCommandLine::TAction::Version);
  EXPECT_EQ(version.Output, QStringLiteral("Vantoview %1\n").arg(VV_VERSION));
  EXPECT_EQ(version.ExitCode, 0);
  const TCommandLine help = Parse({"--help"});
  EXPECT_EQ(help.Action, TCommandLine::TAction::Help);
  // "pt_br" is no option: finding it shows that the help lists the languages handed to the parser.
  for (const char* option : {"--server", "--settings", "--lang", "--metrics", "--headless",
                             "--version", "--help", "pt_br"})
    EXPECT_TRUE(help.Output.contains(QLatin1String(option))) << option;
}

TEST(CommandLine, WrongValuesNameTheirOption) {
  const struct {
    QStringList Args;
    // Text that the message must contain. Some cases have it without the dashes, so that the check
    // holds whether or not the message writes them.
    const char* Names;
  } cases[] = {
      {{"--server", "localhost"}, "--server"},
      {{"--server", "10.0.0.300"}, "--server"},
      {{"--server", "10.0.0.2:80"}, "--server"},  // ports below 1025 are refused, as on the page
      {{"--server", "10.0.0.2:70000"}, "--server"},
      {{"--server", "10.0.0.2:x"}, "--server"},
      {{"--lang", "de"}, "--lang"},
      {{"--settings", "/tmp"}, "--settings"},  // a folder
      {{"--settings"}, "settings"},            // no value
      {{"--metrics", "localhost:9187"}, "--metrics"},
      {{"--metrics", "70000"}, "--metrics"},
      {{"--metrics"}, "metrics"},
      {{"--headless=yes"}, "headless"},
      {{"--frobnicate"}, "frobnicate"},
      {{"stray"}, "stray"},
  };
  for (const auto& c : cases) {
    const TCommandLine result = Parse(c.Args);
    EXPECT_EQ(result.Action, TCommandLine::TAction::Error) << c.Args.join(' ').toStdString();
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_TRUE(result.Output.contains(QLatin1String(c.Names))) << result.Output.toStdString();
    // A line break at the end is allowed and trimmed off first; one inside would make the message
    // longer than one line.
    EXPECT_FALSE(result.Output.trimmed().contains(u'\n')) << result.Output.toStdString();
  }
}

// What the user reads for a value that is no address or port, word for word.
TEST(CommandLine, WrongServerMessagesReadAsSentences) {
  // Comparing the whole output also fixes that an error ends without a line break, while the
  // version text carries its own.
  EXPECT_EQ(Parse({"--server", "myhost"}).Output,
            "vantoview: --server: \"myhost\" is not an IPv4 address");
  EXPECT_EQ(Parse({"--server", "10.0.0.2:80"}).Output,
            "vantoview: --server: \"80\" is not a port from 1025 to 65535");
}

// A launch that handed over says so, and which of its options the running window did not take.
TEST(CommandLine, HandOverNoteNamesWhatWasNotApplied) {
  const QString start = "the window already open for /s/one.ini was brought to the front";
  const struct {
    QStringList Args;
    QString Note;
  } cases[] = {
      {{}, start},
      {{"--settings", "/s/one.ini"}, start},
      {{"--server", "10.0.0.2:1030"}, start + "; --server was not applied to it"},
      {{"--lang", "en"}, start + "; --lang was not applied to it"},
      {{"--lang=ru", "--server=10.0.0.2"}, start + "; --server and --lang were not applied to it"},
  };
  for (const auto& c : cases) {
    const TCommandLine commandLine = Parse(c.Args);
    ASSERT_EQ(commandLine.Action, TCommandLine::TAction::Run);
    // The path in the note comes from the second argument, so the case without --settings names it
    // too. The options come in a fixed order: --lang=ru typed before --server still reads
    // "--server and --lang".
    EXPECT_EQ(HandOverNote(commandLine, QStringLiteral("/s/one.ini")), c.Note)
        << c.Args.join(' ').toStdString();
  }
}

}  // namespace
