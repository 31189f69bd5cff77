// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "catalog_files.h"
#include "config/config.h"
#include "config/settings_file.h"
#include "message_box_capture.h"
#include "settings_sandbox.h"
#include "utils/utils.h"

namespace {

// Runs the settings code against real files in a temporary folder: a test writes ini text, loads
// it and compares the result with the defaults plus the expected changes, or saves and compares
// the bytes on disk. The tests share the global GUIConf, the settings path, the translator and the
// remembered load problem, so those that install a translator take it out again. ExpectSameConf
// compares just the fields listed in it; the filter, the details pane and the metrics settings are
// checked by their own tests. The later tests put obstacles in the way of a save and check that
// the old content survives.
void ExpectSameConf(const TGUIConf& actual, const TGUIConf& expected,
                    const std::string& what = {}) {
  EXPECT_EQ(actual.ServerAddr, expected.ServerAddr) << what;
  EXPECT_EQ(actual.GUIPort, expected.GUIPort) << what;
  EXPECT_EQ(actual.Top, expected.Top) << what;
  EXPECT_EQ(actual.Left, expected.Left) << what;
  EXPECT_EQ(actual.Width, expected.Width) << what;
  EXPECT_EQ(actual.Height, expected.Height) << what;
  EXPECT_EQ(actual.Maximized, expected.Maximized) << what;
  EXPECT_EQ(actual.OnTop, expected.OnTop) << what;
  EXPECT_EQ(actual.ShowUrlHint, expected.ShowUrlHint) << what;
  EXPECT_EQ(actual.ShowFileNameHint, expected.ShowFileNameHint) << what;
  EXPECT_EQ(actual.ColumnWidths, expected.ColumnWidths) << what;
  EXPECT_EQ(actual.ReqBufLen, expected.ReqBufLen) << what;
  EXPECT_EQ(actual.Lang, expected.Lang) << what;
  EXPECT_EQ(actual.Theme, expected.Theme) << what;
  EXPECT_EQ(actual.TrafficChart, expected.TrafficChart) << what;
  EXPECT_EQ(actual.ColumnsOrder, expected.ColumnsOrder) << what;
  EXPECT_EQ(actual.ColumnsHidden, expected.ColumnsHidden) << what;
  EXPECT_EQ(actual.ColumnsSort, expected.ColumnsSort) << what;
  EXPECT_EQ(actual.ColumnsSortOrder, expected.ColumnsSortOrder) << what;
  EXPECT_EQ(actual.ColumnsWidths, expected.ColumnsWidths) << what;
  EXPECT_EQ(actual.CloseToTray, expected.CloseToTray) << what;
  EXPECT_EQ(actual.Notifications, expected.Notifications) << what;
  EXPECT_EQ(actual.TileLongitude, expected.TileLongitude) << what;
  EXPECT_EQ(actual.TileLatitude, expected.TileLatitude) << what;
  EXPECT_EQ(actual.TileZoom, expected.TileZoom) << what;
  EXPECT_EQ(actual.ShowCachedTiles, expected.ShowCachedTiles) << what;
  EXPECT_EQ(actual.TmsLayers, expected.TmsLayers) << what;
}

// Every test runs in an empty temporary directory as its working directory.
class Config : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test writes its relative paths
  // into some other working directory.
  void SetUp() override { ASSERT_TRUE(FSettings.IsValid()); }

  // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper; the
  // calling test is marked as failed but goes on.
  static void WriteFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
  }
  // A file that cannot be opened reads as empty, so comparing with expected content also fails
  // when the file is missing.
  static QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Goes through a real file rather than a buffer, so the size limit and the handling of the raw
  // bytes are tested too. It replaces the settings file, so each call starts from just the given
  // text.
  static TGUIConf LoadText(const QByteArray& text) {
    WriteFile(GUIConfFilePath(), text);
    return LoadGUIConfFrom(GUIConfFilePath());
  }
  // Hidden and system entries are listed as well, so a temporary file left behind by a save shows
  // up even if its name starts with a dot.
  static QStringList OptionsEntries() {
    return QDir("options").entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot);
  }

  // GoogleTest builds a new fixture object for each test, so each gets its own sandbox, built
  // before SetUp and destroyed after the test.
  TSettingsSandbox FSettings;
};

// ---------------------------------------------------------------- reading

TEST_F(Config, NoOptionsFolder_DefaultsAndAnEmptyFileIsCreated) {
  // A value left from before must not outlive the load: a missing file gives the defaults, not
  // whatever GUIConf held.
  GUIConf.ServerAddr = "stale";
  LoadGUIConf();
  ExpectSameConf(GUIConf, TGUIConf());
  EXPECT_EQ(GUIConf.ServerAddr, "127.0.0.1");
  EXPECT_EQ(GUIConf.GUIPort, 1025);
  EXPECT_EQ(GUIConf.ReqBufLen, 5000);
  EXPECT_EQ(GUIConf.Lang, "ru");
  EXPECT_TRUE(GUIConf.ShowUrlHint);
  EXPECT_TRUE(GUIConf.ColumnWidths.isEmpty());
  // At this default location the load itself creates the file, empty. SettingsLocation below
  // covers the installed case, where loading creates nothing.
  const QFileInfo file("options/Vantoview.ini");
  EXPECT_TRUE(file.isFile());
  EXPECT_EQ(file.size(), 0);
  EXPECT_EQ(GUIConfFilePath(), "options/Vantoview.ini");
}

// One input text and how its result differs from the defaults. An empty Expect means that the text
// must change nothing, which is how the rejected values are written down.
struct TReadCase {
  const char* Name;
  QByteArray Text;
  std::function<void(TGUIConf&)> Expect;  // changes from the defaults
};

// Each row is one parsing rule, checked over all the fields that ExpectSameConf lists, so a value
// that lands in the wrong field fails too. The port keeps 16 bits: 70000 - 65536 = 4464, and -1
// becomes 65535. ReqBufLen is not cut down like that: 4294967296 is 2^32, does not fit in 32 bits
// and leaves the default instead of 0.
TEST_F(Config, ReadingRules) {
  const std::vector<TReadCase> cases = {
      {"all thirteen",
       "[gui]\nServerAddr=10.1.2.3\nGUIPort=2000\nShowUrlHint=0\nShowFileNameHint=0\nReqBufLen="
       "300\nlang=de\n"
       "[window]\nTop=10\nLeft=20\nWidth=900\nHeight=600\nMaximized=1\nOnTop=1\n"
       "[urlwin]\nColumn1=38\nColumn2=56\n",
       [](TGUIConf& c) {
         c.ServerAddr = "10.1.2.3";
         c.GUIPort = 2000;
         c.ShowUrlHint = false;
         c.ShowFileNameHint = false;
         c.ReqBufLen = 300;
         c.Lang = "de";
         c.Top = 10;
         c.Left = 20;
         c.Width = 900;
         c.Height = 600;
         c.Maximized = true;
         c.OnTop = true;
         c.ColumnWidths = {38, 56};
       }},
      {"columns stop at the first missing key", "[urlwin]\nColumn1=40\nColumn2=60\nColumn4=80\n",
       [](TGUIConf& c) {
         // Column3 is missing, so the reading ends there and Column4=80 is not used.
         c.ColumnWidths = {40, 60};
       }},
      {"columns stop at a negative width", "[urlwin]\nColumn1=40\nColumn2=-5\nColumn3=80\n",
       [](TGUIConf& c) { c.ColumnWidths = {40}; }},
      {"columns stop at a width that is not a number",
       "[urlwin]\nColumn1=40\nColumn2=wide\nColumn3=80\n",
       [](TGUIConf& c) { c.ColumnWidths = {40}; }},
      {"zero is a width", "[urlwin]\nColumn1=0\nColumn2=7\n",
       [](TGUIConf& c) {
         // Only a negative width ends the list; 0 is kept and the reading goes on to Column2.
         c.ColumnWidths = {0, 7};
       }},
      {"no Column1, no widths", "[urlwin]\nColumn0=5\nColumn2=7\n", [](TGUIConf&) {}},
      {"lang lower-cased", "[gui]\nlang=EN\n", [](TGUIConf& c) { c.Lang = "en"; }},
      {"boolean not an integer", "[window]\nMaximized=true\n", [](TGUIConf&) {}},
      {"boolean any non-zero integer", "[gui]\nShowUrlHint=2\nShowFileNameHint=-1\n",
       [](TGUIConf&) {}},
      {"boolean zero", "[gui]\nShowUrlHint=0\n", [](TGUIConf& c) { c.ShowUrlHint = false; }},
      {"GUIPort keeps its low 16 bits", "[gui]\nGUIPort=70000\n",
       [](TGUIConf& c) { c.GUIPort = 4464; }},
      {"GUIPort -1", "[gui]\nGUIPort=-1\n", [](TGUIConf& c) { c.GUIPort = 65535; }},
      {"GUIPort not a number", "[gui]\nGUIPort=80 80\n", [](TGUIConf&) {}},
      {"hexadecimal", "[window]\nTop=$1F\nLeft=0x1F\nWidth=-$10\n",
       [](TGUIConf& c) {
         // Both prefixes mean hexadecimal: 1F is 1 * 16 + 15 = 31. The minus sign stands before
         // the prefix, so -$10 is -16.
         c.Top = 31;
         c.Left = 31;
         c.Width = -16;
       }},
      {"out of 32-bit range", "[gui]\nReqBufLen=4294967296\n", [](TGUIConf&) {}},
      {"blanks around a value", "[window]\nTop =  12  \n", [](TGUIConf& c) { c.Top = 12; }},
      {"empty text value is a value", "[gui]\nServerAddr=\nlang=\n",
       [](TGUIConf& c) {
         // For a text key, present but empty differs from missing: it replaces the default. An
         // integer key left empty falls back to the default, as the next row shows.
         c.ServerAddr = "";
         c.Lang = "";
       }},
      {"empty integer value is not", "[gui]\nReqBufLen=\n", [](TGUIConf&) {}},
      {"key in the wrong section", "[window]\nServerAddr=10.0.0.9\n[gui]\nTop=5\n",
       [](TGUIConf&) {}},
      {"key before any section", "ServerAddr=10.0.0.9\n[gui]\n", [](TGUIConf&) {}},
      {"commented out", "[gui]\n;ServerAddr=10.0.0.9\n", [](TGUIConf&) {}},
      {"first of equal keys", "[gui]\nReqBufLen=10\nReqBufLen=20\n",
       [](TGUIConf& c) { c.ReqBufLen = 10; }},
      {"quoted text", "[gui]\nServerAddr=\"10.0.0.9\"\n",
       [](TGUIConf& c) { c.ServerAddr = "10.0.0.9"; }},
  };
  // Each round overwrites the same file and starts from fresh defaults, so the rows do not depend
  // on their order. The name tells a failing row apart from the others.
  for (const auto& c : cases) {
    TGUIConf expected;
    c.Expect(expected);
    ExpectSameConf(LoadText(c.Text), expected, c.Name);
  }
}

// Sixteen keys are written with widths 10 to 160. The sixteenth is ignored, so the last width kept
// is 15 * 10 = 150.
TEST_F(Config, AtMostFifteenColumns) {
  QByteArray text = "[urlwin]\n";
  for (int k = 1; k <= 16; ++k)
    text += "Column" + QByteArray::number(k) + "=" + QByteArray::number(k * 10) + "\n";
  const TGUIConf conf = LoadText(text);
  ASSERT_EQ(conf.ColumnWidths.size(), 15);
  EXPECT_EQ(conf.ColumnWidths.front(), 10);
  EXPECT_EQ(conf.ColumnWidths.back(), 150);
}

// Section and key names match in any case and a leading BOM does not hide the first section. The
// blanks around the equals sign are not part of the value.
TEST_F(Config, WindowsFile_CrlfBomAndNamesInAnyCase) {
  const QByteArray text =
      "\xEF\xBB\xBF[GUI]\r\nserveraddr = 10.1.2.3\r\nGUIPORT=2000\r\nLANG=Uk\r\n\r\n"
      "[Window]\r\nTOP=5\r\n[URLWIN]\r\ncolumn1=70\r\nCOLUMN2=80\r\n";
  const TGUIConf conf = LoadText(text);
  EXPECT_EQ(conf.ServerAddr, "10.1.2.3");
  EXPECT_EQ(conf.GUIPort, 2000);
  EXPECT_EQ(conf.Lang, "uk");
  EXPECT_EQ(conf.Top, 5);
  EXPECT_EQ(conf.ColumnWidths, (QList<std::int32_t>{70, 80}));

  // Written back: the BOM, CRLF and the names' spelling stay.
  TGUIConf changed = conf;
  // Only Top changes, so the lines of the other keys already in the file have no reason to be
  // rewritten.
  changed.Top = 6;
  ASSERT_TRUE(SaveGUIConfTo(changed, GUIConfFilePath()));
  const QByteArray saved = ReadFile(GUIConfFilePath());
  EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF[GUI]\r\nserveraddr = 10.1.2.3\r\nGUIPORT=2000\r\n"));
  EXPECT_TRUE(saved.contains("\r\nTOP=6\r\n"));
  // Equal counts mean that no line ends in a bare LF, including the lines which the save adds for
  // keys that the file did not have.
  EXPECT_EQ(saved.count("\n"), saved.count("\r\n"));
  ExpectSameConf(LoadGUIConfFrom(GUIConfFilePath()), changed);
}

// ---------------------------------------------------------------- writing

TEST_F(Config, FirstSaveWritesAllThirteenSettings) {
  // No file exists yet, so the save builds it from nothing. Comparing the whole text pins the
  // order of sections and keys, the blank line between sections, and one ColumnN key for each
  // width in the list.
  GUIConf.ColumnWidths = {38, 56, 359};
  SaveGUIConf();
  EXPECT_EQ(ReadFile(GUIConfFilePath()),
            "[gui]\nServerAddr=127.0.0.1\nGUIPort=1025\nShowUrlHint=1\nShowFileNameHint="
            "1\nReqBufLen=5000\nlang=ru\n"
            "\n[window]\nTop=0\nLeft=0\nWidth=0\nHeight=0\nMaximized=0\nOnTop=0\n"
            "\n[urlwin]\nColumn1=38\nColumn2=56\nColumn3=359\n");
}

// The file mixes known keys with comments, a foreign section and a foreign key. The whole text is
// compared after the save, so a lost, moved or reformatted line fails the test.
TEST_F(Config, RoundTripKeepsWhatIsNotOurs) {
  const QByteArray before =
      "; written by hand\n"
      "[server]\n"
      "Secret=keep me\n"
      "[gui]\n"
      "ServerAddr=127.0.0.1\n"
      "Theme=dark\n"
      "GUIPort=1025\n"
      "; ports below 1025 are refused\n"
      "\n"
      "[urlwin]\n"
      "Column1=1\nColumn2=2\nColumn3=3\nColumn4=4\nColumn5=5\nColumn6=6\nColumn7=7\nColumn8="
      "8\nColumn9=99\n"
      "[Extra]\n"
      "x=y\n";
  WriteFile(GUIConfFilePath(), before);
  LoadGUIConf();
  ASSERT_EQ(GUIConf.ColumnWidths.size(), 9);

  // ShowUrlHint, ShowFileNameHint, ReqBufLen and lang are missing from the file. The save is
  // expected to put them right after GUIPort, the last known key of [gui], and before the comment
  // that follows; [window] is missing altogether and goes to the end.
  GUIConf.ServerAddr = "192.168.0.2";
  GUIConf.GUIPort = 65535;
  GUIConf.Top = -20;  // on a screen to the left
  GUIConf.Width = 1000;
  GUIConf.Height = 700;
  GUIConf.Maximized = true;
  GUIConf.ShowFileNameHint = false;
  GUIConf.ReqBufLen = 123;
  GUIConf.Lang = "en";
  // Eight widths against nine keys in the file: the save rewrites Column1 to Column8 and leaves
  // Column9=99 alone.
  GUIConf.ColumnWidths = {10, 20, 30, 40, 50, 60, 70, 80};
  const TGUIConf saved = GUIConf;
  SaveGUIConf();

  EXPECT_EQ(ReadFile(GUIConfFilePath()),
            "; written by hand\n"
            "[server]\n"
            "Secret=keep me\n"
            "[gui]\n"
            "ServerAddr=192.168.0.2\n"
            "Theme=dark\n"
            "GUIPort=65535\n"
            "ShowUrlHint=1\n"
            "ShowFileNameHint=0\n"
            "ReqBufLen=123\n"
            "lang=en\n"
            "; ports below 1025 are refused\n"
            "\n"
            "[urlwin]\n"
            "Column1=10\nColumn2=20\nColumn3=30\nColumn4=40\nColumn5=50\nColumn6=60\nColumn7="
            "70\nColumn8=80\n"
            "Column9=99\n"
            "[Extra]\n"
            "x=y\n"
            "\n[window]\nTop=-20\nLeft=0\nWidth=1000\nHeight=700\nMaximized=1\nOnTop=0\n");

  // The kept Column9 continues the unbroken run of keys, so the next load returns nine widths
  // although eight were saved.
  TGUIConf expected = saved;
  expected.ColumnWidths.append(99);  // the ninth key stayed
  ExpectSameConf(LoadGUIConfFrom(GUIConfFilePath()), expected);
}

// The monitor's filter, toggles and pane live in [gui]; a file from before them stays as it
// was until they are used, and once written they keep their keys even back at the defaults.
TEST_F(Config, MonitorKeysAppearOnceUsedAndComeBack) {
  const QByteArray old = "[gui]\nServerAddr=10.0.0.1\n";
  WriteFile(GUIConfFilePath(), old);
  TGUIConf conf = LoadGUIConfFrom(GUIConfFilePath());
  EXPECT_TRUE(conf.Filter.isEmpty());
  EXPECT_FALSE(conf.ShowError || conf.FromBoth || conf.DetailsPane);
  // The address is set to what the file already says, so this save has nothing of the monitor's to
  // write and must not bring in its keys.
  conf.ServerAddr = QStringLiteral("10.0.0.1");
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  EXPECT_FALSE(ReadFile(GUIConfFilePath()).contains("Filter"));

  conf.Filter = QStringLiteral("host:tiles code:5xx -osm");
  conf.ShowError = true;
  conf.FromBoth = true;
  conf.DetailsPane = true;
  conf.DetailsWidth = 320;
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  const TGUIConf back = LoadGUIConfFrom(GUIConfFilePath());
  EXPECT_EQ(back.Filter, conf.Filter);
  EXPECT_TRUE(back.ShowError && back.FromBoth && back.DetailsPane);
  // The toggles that were not set must still read as off, which shows that one toggle's key is not
  // taken for another's.
  EXPECT_FALSE(back.ShowRunning || back.ShowReady || back.FromNet || back.FromCache);
  EXPECT_EQ(back.DetailsWidth, 320);

  // Back to the defaults. The keys are now in the file, so they have to be overwritten: leaving
  // them out of the save would let the next load bring back the old ShowError=1.
  conf.ShowError = false;
  conf.Filter.clear();
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  const QByteArray text = ReadFile(GUIConfFilePath());
  EXPECT_TRUE(text.contains("ShowError=0")) << text.toStdString();
  EXPECT_TRUE(text.contains("Filter=\n")) << text.toStdString();
  EXPECT_FALSE(LoadGUIConfFrom(GUIConfFilePath()).ShowError);
}

// The tray's and the notices' switches in [gui]: absent from a file until they leave their
// defaults, then kept, and read back as written.
TEST_F(Config, TrayAndNotificationKeys) {
  // Notifications is on by default and CloseToTray is off, so the two leave their defaults in
  // opposite directions.
  WriteFile(GUIConfFilePath(), "[gui]\nServerAddr=10.0.0.1\n");
  TGUIConf conf = LoadGUIConfFrom(GUIConfFilePath());
  EXPECT_FALSE(conf.CloseToTray);
  EXPECT_TRUE(conf.Notifications);
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  EXPECT_FALSE(ReadFile(GUIConfFilePath()).contains("CloseToTray"));
  EXPECT_FALSE(ReadFile(GUIConfFilePath()).contains("Notifications"));

  conf.CloseToTray = true;
  conf.Notifications = false;
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  const QByteArray text = ReadFile(GUIConfFilePath());
  // The lines that were there stay at the top, and the two new keys follow each other in this
  // order, 1 for on and 0 for off.
  EXPECT_TRUE(text.contains("[gui]\nServerAddr=10.0.0.1\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\nCloseToTray=1\nNotifications=0\n")) << text.toStdString();
  const TGUIConf back = LoadGUIConfFrom(GUIConfFilePath());
  EXPECT_TRUE(back.CloseToTray);
  EXPECT_FALSE(back.Notifications);

  // Both are at their defaults again, but the keys exist now and must show the current values
  // instead of the old ones.
  conf.CloseToTray = false;
  conf.Notifications = true;
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  EXPECT_TRUE(ReadFile(GUIConfFilePath()).contains("\nCloseToTray=0\nNotifications=1\n"));
  EXPECT_FALSE(LoadText("[GUI]\nnotifications=0\n").Notifications);  // any case
}

// [metrics] is read from a file the user wrote, saved back with what else the section holds, and
// never added to a file that lacks it.
TEST_F(Config, MetricsSectionIsReadAndKeptWithItsUnknownKeys) {
  WriteFile(GUIConfFilePath(), "[gui]\nServerAddr=10.0.0.1\n");
  TGUIConf conf = LoadGUIConfFrom(GUIConfFilePath());
  EXPECT_TRUE(conf.MetricsListen.isEmpty());
  EXPECT_EQ(conf.MetricsHosts, 25);
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  // Lower-cased before the search, so that a [Metrics] header or a MetricsHosts key in any
  // spelling would be found.
  EXPECT_FALSE(ReadFile(GUIConfFilePath()).toLower().contains("metrics"));

  // The header is in capitals, the listen value has blanks around it, and an unknown key stands
  // between the two known ones. Each of these must neither stop the reading nor be lost in the
  // save.
  const QByteArray text =
      "[gui]\nServerAddr=10.0.0.1\n[METRICS]\nlisten = 0.0.0.0:9187 \nScrapeNote=ours\n"
      "hosts=40\n[other]\nx=1\n";
  conf = LoadText(text);
  EXPECT_EQ(conf.MetricsListen, "0.0.0.0:9187");
  EXPECT_EQ(conf.MetricsHosts, 40);
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  const QByteArray saved = ReadFile(GUIConfFilePath());
  for (const char* kept : {"ScrapeNote=ours", "[other]", "x=1"})
    EXPECT_TRUE(saved.contains(kept)) << kept << "\n" << saved.toStdString();
  // Read once more from the saved file, so the test also fails if the save spoiled the two known
  // values while keeping the foreign lines.
  const TGUIConf back = LoadGUIConfFrom(GUIConfFilePath());
  EXPECT_EQ(back.MetricsListen, conf.MetricsListen);
  EXPECT_EQ(back.MetricsHosts, 40);
}

// The Tiles page keeps its map, its switch and its TMS marks in [tiles], once they are used; a
// shorter list of marks leaves no old mark behind, and nonsense reads as the defaults.
TEST_F(Config, TileKeysAppearOnceUsedAndMarksShrink) {
  WriteFile(GUIConfFilePath(), "[gui]\nServerAddr=10.0.0.1\n");
  TGUIConf conf = LoadGUIConfFrom(GUIConfFilePath());
  EXPECT_TRUE(conf.ShowCachedTiles);
  EXPECT_TRUE(conf.TmsLayers.isEmpty());
  // With everything still at the defaults, the save must not even add the section header.
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  EXPECT_FALSE(ReadFile(GUIConfFilePath()).contains("[tiles]"));

  conf.TileLongitude = 37.6;
  conf.TileLatitude = -55.75;
  conf.TileZoom = 9.25;
  conf.ShowCachedTiles = false;
  // The second mark has equals signs and ampersands of its own. Only the first equals sign on the
  // line separates key and value; the rest belongs to the address and must come back unchanged.
  conf.TmsLayers = {QStringLiteral("http://a.example/{z}/{x}/{y}.png"),
                    QStringLiteral("http://b.example/t?x={x}&y={y}&z={z}"),
                    QStringLiteral("http://c.example/{z}/{x}/{y}.png")};
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  TGUIConf back = LoadGUIConfFrom(GUIConfFilePath());
  EXPECT_DOUBLE_EQ(back.TileLongitude, 37.6);
  EXPECT_DOUBLE_EQ(back.TileLatitude, -55.75);
  EXPECT_DOUBLE_EQ(back.TileZoom, 9.25);
  EXPECT_FALSE(back.ShowCachedTiles);
  EXPECT_EQ(back.TmsLayers, conf.TmsLayers);
  EXPECT_TRUE(ReadFile(GUIConfFilePath()).contains("Tms2=http://b.example/t?x={x}&y={y}&z={z}"));

  // From three marks down to one. Tms2 and Tms3 are still in the file before this save, and the
  // reload must not pick them up again.
  conf.TmsLayers = {QStringLiteral("http://c.example/{z}/{x}/{y}.png")};
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  EXPECT_EQ(LoadGUIConfFrom(GUIConfFilePath()).TmsLayers, conf.TmsLayers);

  // Three ways for a number to be unusable: not a number at all, the word nan, and 1e999, which is
  // beyond the range of a double. Each must give the default of its own field.
  WriteFile(GUIConfFilePath(),
            "[tiles]\nLongitude=east\nLatitude=nan\nZoom=1e999\nTms1=\nTms2=x\n");
  back = LoadGUIConfFrom(GUIConfFilePath());
  const TGUIConf defaults;
  // An exact comparison fits here because the default itself is expected, not a value read from
  // text. A NaN that got through would fail as well, since NaN equals nothing.
  EXPECT_EQ(back.TileLongitude, defaults.TileLongitude);
  EXPECT_EQ(back.TileLatitude, defaults.TileLatitude);
  EXPECT_EQ(back.TileZoom, defaults.TileZoom);
  EXPECT_TRUE(back.TmsLayers.isEmpty());  // the list ends at the first empty mark
}

// Theme and the chart's choice: known words in any case; anything else, however odd, is the
// default; a file without them gains them only once they differ from it.
TEST_F(Config, ThemeAndChartModeReadHostileValuesAsDefaults) {
  // The same text is given to both keys, so a word that one of them knows also serves as a wrong
  // value for the other: "dark" sets the theme and leaves the chart on Requests, "bytes" does the
  // reverse. Surrounding blanks are ignored, but "dark light" and "darker" are not taken as
  // "dark".
  const struct {
    const char* Value;
    TTheme Theme;
    TChartMode Chart;
  } cases[] = {
      {"dark", TTheme::Dark, TChartMode::Requests},
      {" LIGHT ", TTheme::Light, TChartMode::Requests},
      {"system", TTheme::System, TChartMode::Requests},
      {"bytes", TTheme::System, TChartMode::Bytes},
      {"Bytes", TTheme::System, TChartMode::Bytes},
      {"", TTheme::System, TChartMode::Requests},
      {"darker", TTheme::System, TChartMode::Requests},
      {"1", TTheme::System, TChartMode::Requests},
      {"dark light", TTheme::System, TChartMode::Requests},
  };
  for (const auto& c : cases) {
    const QByteArray value(c.Value);
    const TGUIConf conf = LoadText("[gui]\nTheme=" + value + "\nTrafficChart=" + value + "\n");
    EXPECT_EQ(conf.Theme, c.Theme) << c.Value;
    EXPECT_EQ(conf.TrafficChart, c.Chart) << c.Value;
  }

  // A file without the two keys is saved unchanged in its settings, so neither key may appear; the
  // next save, with both away from their defaults, adds them.
  WriteFile(GUIConfFilePath(), "[gui]\nServerAddr=10.0.0.1\n");
  TGUIConf conf = LoadGUIConfFrom(GUIConfFilePath());
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  EXPECT_FALSE(ReadFile(GUIConfFilePath()).contains("Theme"));
  EXPECT_FALSE(ReadFile(GUIConfFilePath()).contains("TrafficChart"));
  conf.Theme = TTheme::Dark;
  conf.TrafficChart = TChartMode::Bytes;
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  EXPECT_TRUE(ReadFile(GUIConfFilePath()).contains("Theme=dark\nTrafficChart=bytes\n"));
  const TGUIConf back = LoadGUIConfFrom(GUIConfFilePath());
  EXPECT_EQ(back.Theme, TTheme::Dark);
  EXPECT_EQ(back.TrafficChart, TChartMode::Bytes);
  // Back to the default: the key stays, saying so, rather than an old choice lingering.
  conf.Theme = TTheme::System;
  ASSERT_TRUE(SaveGUIConfTo(conf, GUIConfFilePath()));
  EXPECT_TRUE(ReadFile(GUIConfFilePath()).contains("Theme=system\n"));
}

// The inode tells whether the file was replaced: a save by renaming a new file over the old one
// would change it. The same inode after a load and a save shows that no new file took its place.
TEST_F(Config, SavingWhatIsAlreadyThereLeavesTheFileAlone) {
  SaveGUIConf();
  struct stat before {};
  ASSERT_EQ(::stat("options/Vantoview.ini", &before), 0);
  LoadGUIConf();
  SaveGUIConf();
  struct stat after {};
  ASSERT_EQ(::stat("options/Vantoview.ini", &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(Config, SaveReplacesTheFileInOneStep) {
  // The counterpart of the test above: here the content differs, so the inode has to change.
  WriteFile(GUIConfFilePath(), "[gui]\nServerAddr=10.0.0.1\n");
  struct stat before {};
  ASSERT_EQ(::stat("options/Vantoview.ini", &before), 0);
  GUIConf.ServerAddr = "10.0.0.2";
  SaveGUIConf();
  struct stat after {};
  ASSERT_EQ(::stat("options/Vantoview.ini", &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over, not the old one rewritten
  EXPECT_EQ(LoadGUIConfFrom(GUIConfFilePath()).ServerAddr, "10.0.0.2");
  EXPECT_EQ(OptionsEntries(), QStringList{"Vantoview.ini"});  // no temporary file left
}

TEST_F(Config, FailedWriteLeavesTheOldFileIntact) {
  // A file size limit fails the write even for root, like a full disk.
  const QByteArray old = "[gui]\nServerAddr=10.0.0.1\nSecret=keep me\n";
  WriteFile(GUIConfFilePath(), old);
  // Makes the new text differ from the file, so that the save really has to write.
  GUIConf.ColumnWidths = {1, 2, 3, 4, 5, 6, 7};

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with EFBIG instead and the save can report it.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without special rights. Sixteen bytes are fewer than the settings need.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  QString why;
  const bool ok = SaveGUIConfTo(GUIConf, GUIConfFilePath(), &why);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler are both back before the first EXPECT, so a failure message written to a
  // file is not itself stopped by the limit.
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(EFBIG)));  // not "Unknown error"
  EXPECT_EQ(ReadFile(GUIConfFilePath()), old);
  EXPECT_EQ(OptionsEntries(), QStringList{"Vantoview.ini"});
}

TEST_F(Config, ReadOnlyOptionsFolder_SaveFailsAndKeepsTheOldFile) {
  const QByteArray old = "[gui]\nServerAddr=10.0.0.1\n";
  WriteFile(GUIConfFilePath(), old);
  // Only the folder stands in the way: the file itself may be written by anyone.
  ASSERT_EQ(::chmod(GUIConfFilePath().toUtf8().constData(), 0666), 0);
  // Without write permission on the folder no file can be created in it or renamed over another,
  // whatever the mode of the settings file.
  ASSERT_EQ(::chmod("options", 0555), 0);
  // The other user must be able to pass through the sandbox folder to reach options at all.
  ASSERT_EQ(::chmod(FSettings.Path().toUtf8().constData(), 0755), 0);
  GUIConf.ServerAddr = "10.0.0.2";
  // The statement runs in a child process, so giving up root there does not affect the tests that
  // follow. The group is changed first, because after setuid the right to do so is gone. Exit code
  // 0 means that the save failed as wanted, 1 that it succeeded, and 3 that the user could not be
  // changed. The pattern allows exactly one line on stderr.
  EXPECT_EXIT(
      {
        // Root writes into read-only folders, so the save runs as nobody.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        std::_Exit(SaveGUIConfTo(GUIConf, GUIConfFilePath()) ? 1 : 0);
      },
      testing::ExitedWithCode(0),
      "^Vantoview: settings not saved to options/Vantoview\\.ini: [^\n]+\n$");
  EXPECT_EQ(ReadFile(GUIConfFilePath()), old);
  EXPECT_EQ(OptionsEntries(), QStringList{"Vantoview.ini"});
}

// ---------------------------------------------------------------- bad input

TEST_F(Config, BinaryGarbage_DefaultsAndTheGarbageSurvivesASave) {
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(7);
  // Half the limit: small enough to be read, with room left for the settings that the save adds.
  QByteArray garbage(kMaxSettingsFileSize / 2, Qt::Uninitialized);
  for (char& c : garbage) c = static_cast<char>(random() % 256);
  garbage.replace('[', '(');  // no section of ours by chance
  ExpectSameConf(LoadText(garbage), TGUIConf());

  GUIConf.ServerAddr = "10.0.0.3";
  ASSERT_TRUE(SaveGUIConfTo(GUIConf, GUIConfFilePath()));
  const QByteArray saved = ReadFile(GUIConfFilePath());
  // The garbage has no section header, so the save puts its own sections after it and leaves the
  // bytes before them untouched.
  EXPECT_TRUE(saved.startsWith(garbage));
  EXPECT_EQ(LoadGUIConfFrom(GUIConfFilePath()).ServerAddr, "10.0.0.3");
}

TEST_F(Config, HugeFile_NotReadAndNotReplaced) {
  QByteArray huge = "[gui]\nServerAddr=10.0.0.1\n";
  // Filled up to one byte more than the limit. The address at the top is valid, so getting the
  // defaults shows that the file was refused as a whole and not read up to the limit.
  huge += QByteArray(kMaxSettingsFileSize + 1 - huge.size(), ';');
  ExpectSameConf(LoadText(huge), TGUIConf());

  testing::internal::CaptureStderr();
  // The save refuses too: it could not carry over content that it has not read, and replacing the
  // file would lose it. The failure is reported in exactly one line.
  EXPECT_FALSE(SaveGUIConfTo(GUIConf, GUIConfFilePath()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(ReadFile(GUIConfFilePath()), huge);
}

// People keep notes and old sections in the file: one well past 64 KiB is ours all the same.
TEST_F(Config, LargeFileWithOurSectionFirstIsRead) {
  // The [gui] section stands first, so the keys that the save adds go into the middle of the file,
  // ahead of some 300 KiB of notes.
  QByteArray text = "[gui]\nServerAddr=10.0.0.9\n[notes]\n";
  while (text.size() < 300 * 1024) text += "Line=a note that somebody keeps here\n";
  EXPECT_EQ(LoadText(text).ServerAddr, "10.0.0.9");
  EXPECT_FALSE(ReportGUIConfLoadProblem());
  GUIConf.ServerAddr = "10.0.0.10";
  EXPECT_TRUE(SaveGUIConfTo(GUIConf, GUIConfFilePath()));
  const QByteArray saved = ReadFile(GUIConfFilePath());
  EXPECT_TRUE(saved.contains("ServerAddr=10.0.0.10"));
  // Searched for as one block, so a note that was dropped, changed or moved would fail the test.
  EXPECT_TRUE(saved.contains(text.mid(text.indexOf("[notes]"))));  // every note kept
}

// A file that is refused is reported once the language is in use, in that language.
TEST_F(Config, RefusedFileIsReportedInTheLanguageInUse) {
  QByteArray huge = "[gui]\nServerAddr=10.0.0.1\n";
  huge += QByteArray(kMaxSettingsFileSize + 1 - huge.size(), ';');
  ExpectSameConf(LoadText(huge), TGUIConf());
  // Installed after the load on purpose: the load only remembers the problem, and the words are
  // chosen when it is reported. A message made up during the load would come out in English here.
  SetUtilsTranslator([](const char* english) -> QString {
    const QString text = QString::fromUtf8(english);
    if (text == "settings not read from %1: %2") return QString::fromUtf8("не прочитано из %1: %2");
    if (text == "larger than %1 bytes") return QString::fromUtf8("больше %1 байт");
    return text;
  });
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReportGUIConfLoadProblem());
  // Taken out before the check, since the translator is global and would otherwise still be there
  // for later tests.
  SetUtilsTranslator(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Vantoview: не прочитано из options/Vantoview.ini: больше 4194304 байт\n");

  LoadText("[gui]\n");
  EXPECT_FALSE(ReportGUIConfLoadProblem());  // the next load read its file
}

// Saving over a read-only file keeps it read-only, for root as well.
TEST_F(Config, SaveKeepsTheFilesMode) {
  WriteFile(GUIConfFilePath(), "[gui]\nServerAddr=10.0.0.1\n");
  ASSERT_EQ(::chmod(GUIConfFilePath().toUtf8().constData(), 0444), 0);
  GUIConf.ServerAddr = "10.0.0.2";
  // Captured and thrown away: a user other than root gets a failure message here, and the result
  // is checked through the return value.
  testing::internal::CaptureStderr();
  const bool saved = SaveGUIConfTo(GUIConf, GUIConfFilePath());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(saved, ::geteuid() == 0);  // only root may replace a file it cannot write
  struct stat st {};
  ASSERT_EQ(::stat(GUIConfFilePath().toUtf8().constData(), &st), 0);
  // The mask removes the file type and leaves the permission bits, including setuid, setgid and
  // sticky.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  // A second mode, this time writable by the owner, so that the save succeeds for any user and the
  // mode is checked on a file that was really replaced.
  ASSERT_EQ(::chmod(GUIConfFilePath().toUtf8().constData(), 0640), 0);
  GUIConf.ServerAddr = "10.0.0.3";
  ASSERT_TRUE(SaveGUIConfTo(GUIConf, GUIConfFilePath()));
  ASSERT_EQ(::stat(GUIConfFilePath().toUtf8().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Filled to exactly kMaxSettingsFileSize. Together with HugeFile_NotReadAndNotReplaced, which is
// one byte longer, this fixes the limit as inclusive.
TEST_F(Config, FileAtTheBoundIsStillRead) {
  QByteArray text = "[gui]\nServerAddr=10.0.0.1\n";
  text += QByteArray(kMaxSettingsFileSize - text.size(), '\n');
  EXPECT_EQ(LoadText(text).ServerAddr, "10.0.0.1");
}

TEST_F(Config, SaveThatWouldOutgrowTheBound_OldFileKept) {
  QByteArray full = "[gui]\nServerAddr=10.0.0.1\n";
  // The filling and the newline bring the file to 9 bytes below the limit, so it can still be
  // read. The save has to add the missing keys, and GUIPort=1025 with its newline alone takes 13
  // bytes, so the result would be too large.
  full += QByteArray(kMaxSettingsFileSize - 10 - full.size(), ';') + "\n";
  EXPECT_EQ(LoadText(full).ServerAddr, "10.0.0.1");
  GUIConf.ServerAddr = "10.0.0.2";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveGUIConfTo(GUIConf, GUIConfFilePath()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // The refusal comes without touching the disk file: it still has the old address and all of its
  // filling.
  EXPECT_EQ(ReadFile(GUIConfFilePath()), full);
}

TEST_F(Config, DirectoryWhereTheFileShouldBe) {
  // mkpath makes a folder with the name of the settings file. The load has to treat it as
  // unreadable and give the defaults.
  ASSERT_TRUE(QDir().mkpath(GUIConfFilePath()));
  LoadGUIConf();
  ExpectSameConf(GUIConf, TGUIConf());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveGUIConfTo(GUIConf, GUIConfFilePath()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // The folder must still be there: a failed save may not remove what stands at the path.
  EXPECT_TRUE(QFileInfo(GUIConfFilePath()).isDir());
}

TEST_F(Config, FifoWhereTheFileShouldBe_NoHang) {
  ASSERT_TRUE(QDir().mkpath("options"));
  // Opening a FIFO for reading normally waits until somebody opens it for writing, and here nobody
  // does. A load that opened it in the plain way would never return.
  ASSERT_EQ(::mkfifo("options/Vantoview.ini", 0644), 0);
  ExpectSameConf(LoadGUIConfFrom(GUIConfFilePath()), TGUIConf());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveGUIConfTo(GUIConf, GUIConfFilePath()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Vantoview: settings not saved to options/Vantoview.ini: not a regular file\n");
  struct stat st {};
  ASSERT_EQ(::stat("options/Vantoview.ini", &st), 0);
  // The type is checked again, because a save by renaming could have put a regular file in place
  // of the FIFO.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Config, OptionsIsAFile_NothingCanBeCreated) {
  // A plain file takes the folder's name, so neither the folder nor the settings file can be made.
  // The load still has to give the defaults, and the save must fail and leave this file as it is.
  WriteFile("options", "not a folder");
  LoadGUIConf();
  ExpectSameConf(GUIConf, TGUIConf());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveGUIConfTo(GUIConf, GUIConfFilePath()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(ReadFile("options"), "not a folder");
}

// The save at the end says a failure in a box, in the language in use, naming the file.
TEST_F(Config, FailedSaveAtTheEndIsShownInTheLanguageInUse) {
  TMessageBoxCapture boxes;
  // A save that works must show no box; this also creates the settings file, which the next step
  // removes.
  ASSERT_TRUE(SaveGUIConfOrSay());
  EXPECT_TRUE(boxes.Take().empty());

  // A folder in place of the file makes the save fail for any user, root included, which
  // permissions would not do.
  QFile::remove(GUIConfFilePath());
  ASSERT_TRUE(QDir().mkpath(GUIConfFilePath()));
  // Only the three texts of this failure are translated: the sentence, the title and the reason.
  // The reason is put into the sentence, so both must go through the translator.
  SetUtilsTranslator([](const char* english) -> QString {
    const QString text = QString::fromUtf8(english);
    if (text == "The settings could not be saved to %1: %2")
      return QString::fromUtf8("Настройки не сохранены в %1: %2");
    if (text == "Settings not saved") return QString::fromUtf8("Настройки не сохранены");
    if (text == "not a regular file") return QString::fromUtf8("не обычный файл");
    return text;
  });
  testing::internal::CaptureStderr();
  const bool saved = SaveGUIConfOrSay();
  testing::internal::GetCapturedStderr();
  SetUtilsTranslator(nullptr);
  EXPECT_FALSE(saved);
  // The box gives the absolute path, unlike the lines on stderr, which use the relative one.
  const QString file = QFileInfo(GUIConfFilePath()).absoluteFilePath();
  EXPECT_EQ(boxes.Take(),
            (std::vector<TShownMessage>{
                {QString::fromUtf8("Настройки не сохранены в %1: не обычный файл").arg(file),
                 QString::fromUtf8("Настройки не сохранены"), TMessageKind::Warning}}));
}

// What would keep the save from working, seen at the start.
TEST_F(Config, WriteProblemNamesWhatStandsInTheWay) {
  WriteFile("plain.ini", "[gui]\n");
  WriteFile("afile", "x");
  ASSERT_TRUE(QDir().mkpath("folder.ini"));
  ASSERT_EQ(::mkfifo("fifo.ini", 0644), 0);
  // An empty Problem means that nothing stands in the way of a save. A missing file or folder is
  // no problem, while a parent that is a plain file is reported as ENOTDIR.
  const struct {
    const char* Path;
    QString Problem;
  } cases[] = {
      {"plain.ini", ""},
      {"missing.ini", ""},
      {"new/deeper/missing.ini", ""},  // the save makes the folders
      {"folder.ini", "not a regular file"},
      {"fifo.ini", "not a regular file"},
      {"afile/below.ini", QString::fromLocal8Bit(std::strerror(ENOTDIR))},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GUIConfWriteProblem(QString::fromLatin1(c.Path)), c.Problem) << c.Path;

  // Read-only, as a user other than root sees it.
  ASSERT_TRUE(QDir().mkpath("locked"));
  WriteFile("locked/in.ini", "[gui]\n");
  ASSERT_EQ(::chmod("plain.ini", 0444), 0);
  ASSERT_EQ(::chmod("locked/in.ini", 0666), 0);
  // The folder is closed only after its file has been written. It is opened again at the end of
  // the test, since entries cannot be deleted from a folder without write permission.
  ASSERT_EQ(::chmod("locked", 0555), 0);
  ASSERT_EQ(::chmod(FSettings.Path().toUtf8().constData(), 0755), 0);
  // In the child, as a user other than root, all four paths must be refused: a read-only file, a
  // writable file in a read-only folder, a new file there, and one in a subfolder that would first
  // have to be made there.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
        const bool ok = GUIConfWriteProblem("plain.ini") == denied &&
                        GUIConfWriteProblem("locked/in.ini") == denied &&
                        GUIConfWriteProblem("locked/new.ini") == denied &&
                        GUIConfWriteProblem("locked/new/deeper.ini") == denied;
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  ::chmod("locked", 0755);
}

// ---------------------------------------------------------------- where the file lives

// options/ under the working directory when it is there or the program runs from its build
// folder (locale/ beside it); otherwise the user's configuration folder, made at the first save.
TEST_F(Config, SettingsLocation) {
  // This folder is not created here, so its absence after the load can be checked further down.
  const QString config = FSettings.FilePath("xdg");
  const TScopedEnv env("XDG_CONFIG_HOME", config.toUtf8().constData());
  const QString installed = config + "/vantoview/Vantoview.ini";
  const QString exe = FSettings.FilePath("bin");
  ASSERT_TRUE(QDir().mkpath(exe));

  // Which things exist beside the program and in the working folder, and the location that must
  // follow. CreateAtLoad says whether a load may create the file there.
  struct TCase {
    const char* What;
    bool LocaleFolder, LocaleFile, OptionsFile;
    QString Path;
    bool CreateAtLoad;
  } cases[] = {
      {"installed", false, false, false, installed, false},
      {"installed in /usr/bin beside glibc's locale", false, true, false, installed, false},
      {"build folder", true, false, false, "options/Vantoview.ini", true},
      {"options file in the working folder", false, false, true, "options/Vantoview.ini", true},
  };
  for (const TCase& c : cases) {
    // The previous row may have left locale as a folder or as a file, and each of the two calls
    // removes only one kind. Without this cleaning a row would see what the row before it made.
    QDir(exe + "/locale").removeRecursively();
    QFile::remove(exe + "/locale");
    QDir("options").removeRecursively();
    if (c.LocaleFolder) {
      ASSERT_TRUE(QDir().mkpath(exe + "/locale"));
    }
    // A plain file called locale, as the glibc program beside an installed binary would be, must
    // not pass for the build folder's locale directory.
    if (c.LocaleFile) WriteFile(exe + "/locale", "ELF");
    if (c.OptionsFile) WriteFile("options/Vantoview.ini", "[gui]\n");
    const TSettingsLocation location = ChooseSettingsLocation(exe);
    EXPECT_EQ(location.Path, c.Path) << c.What;
    EXPECT_EQ(location.CreateAtLoad, c.CreateAtLoad) << c.What;
  }

  // Installed: loading makes nothing; the first save makes the folder and the file.
  QDir(exe + "/locale").removeRecursively();
  QDir("options").removeRecursively();
  // The second argument matches CreateAtLoad in the installed rows, so the load below must leave
  // the disk alone.
  SetGUIConfFilePath(installed, false);
  LoadGUIConf();
  // Checks the configuration folder itself and not just the file, so even an empty folder made by
  // the load would fail the test.
  EXPECT_FALSE(QFileInfo::exists(config));
  SaveGUIConf();
  EXPECT_TRUE(ReadFile(installed).contains("[gui]"));
  // With the path pointing elsewhere, neither the load nor the save may create options in the
  // working folder.
  EXPECT_FALSE(QFileInfo::exists("options"));
}

}  // namespace
