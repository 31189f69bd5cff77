// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "config/ini_file.h"

namespace {

// Feeds literal INI texts to TIniFile and checks both the values it reads and the bytes ToBytes
// gives back. Lookups go through ReadValue, which returns an empty optional for a key it does not
// find, or through ReadInteger and ReadBool, which return the caller's fallback instead. Write
// tests compare the whole text afterwards, so a stray change to line ends, spacing or neighbouring
// lines shows up. The tests share no state and can run in any order.
TEST(IniFile, ReadsLikeTheWindowsProfileReader) {
  const TIniFile ini(
      "Stray=before any section\n"
      "[Gui]\n"
      "  ServerAddr =  10.0.0.1  \n"
      ";Port=1\n"
      "port=2\n"
      "Port=3\n"
      "Quoted=\"a b\"\n"
      "Single=' x '\n"
      "Half=\"a\n"
      "Empty=\n"
      "NoEquals\n"
      "Inner=a=b\n"
      "[ other ]  ; trailing text\n"
      "Key=other\n"
      "[GUI]\n"
      "Late=second section of the same name\n");
  // An empty optional means not found, while "" means the key is there without a value. The name
  // is split off at the first equals sign, so Inner=a=b yields a=b. Half keeps its quote because
  // no closing one matches it.
  const std::vector<std::tuple<const char*, const char*, std::optional<QString>>> cases = {
      {"gui", "ServerAddr", "10.0.0.1"},
      {"GUI", "serveraddr", "10.0.0.1"},
      {"gui", "Port", "2"},            // the first of equal keys
      {"gui", ";Port", std::nullopt},  // comment
      {"gui", "Quoted", "a b"},        // one pair of quotes goes
      {"gui", "Single", " x "},
      {"gui", "Half", "\"a"},
      {"gui", "Empty", ""},  // present, empty: not the fallback
      {"gui", "NoEquals", std::nullopt},
      {"gui", "Inner", "a=b"},
      {"gui", "Stray", std::nullopt},
      {"gui", "Late", std::nullopt},  // only the first section of a name is read
      {"other", "Key", "other"},
      {"gui", "Key", std::nullopt},
      {"missing", "Key", std::nullopt},
  };
  for (const auto& [section, key, value] : cases) {
    EXPECT_EQ(ini.ReadValue(section, key), value) << section << '/' << key;
  }
}

TEST(IniFile, IntegersAndBooleans) {
  const TIniFile ini(
      "[s]\nDec= 12 "
      "\nHex=$1F\nHex0x=0x1F\nBad=12a\nBlank=\nNeg=-7\nTrue=true\nTwo=2\nZero=0\nHuge="
      "2147483648\n");
  EXPECT_EQ(ini.ReadInteger("s", "Dec", -1), 12);
  // Both hexadecimal spellings are accepted: 1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(ini.ReadInteger("s", "Hex", -1), 31);
  EXPECT_EQ(ini.ReadInteger("s", "Hex0x", -1), 31);
  // The whole value has to be a number; 12a gives the fallback, not 12.
  EXPECT_EQ(ini.ReadInteger("s", "Bad", -1), -1);
  EXPECT_EQ(ini.ReadInteger("s", "Blank", -1), -1);
  EXPECT_EQ(ini.ReadInteger("s", "Neg", -1), -7);
  // 2147483648 is one more than the largest 32-bit signed integer, so the fallback comes back
  // instead of a wrapped value.
  EXPECT_EQ(ini.ReadInteger("s", "Huge", -1), -1);
  EXPECT_EQ(ini.ReadInteger("s", "Missing", 42), 42);
  // ReadBool wants a number, so the word true gives the fallback. Asking twice with opposite
  // fallbacks proves that the text has no influence.
  EXPECT_FALSE(ini.ReadBool("s", "True", false));
  EXPECT_TRUE(ini.ReadBool("s", "True", true));
  EXPECT_TRUE(ini.ReadBool("s", "Two", false));
  EXPECT_TRUE(ini.ReadBool("s", "Neg", false));
  EXPECT_FALSE(ini.ReadBool("s", "Zero", true));
}

TEST(IniFile, UnchangedTextComesBackByteForByte) {
  // The last entry passes its length, 18, because a plain C string would end at the embedded zero
  // byte.
  const std::vector<QByteArray> texts = {
      "",
      "\n",
      "[a]",
      "[a]\r\nk=v\r\n",
      "\xEF\xBB\xBF[a]\nk=v",
      "mixed\r\nline\nends\r\n\r\n",
      "lone\rcarriage\rreturns\n",
      QByteArray("nul\0byte\n[s]\nk=\xff\xfe\n", 18),
  };
  for (const auto& text : texts) EXPECT_EQ(TIniFile(text).ToBytes(), text) << text.toStdString();

  // The fixed seed gives the same 200 texts on each run, so a failing round can be repeated.
  std::mt19937 random(20240601);
  for (int round = 0; round < 200; ++round) {
    QByteArray garbage(static_cast<qsizetype>(random() % 600), Qt::Uninitialized);
    for (char& c : garbage) c = static_cast<char>(random() % 256);
    // Now and then the characters that mean something to the reader.
    for (char& c : garbage) {
      // The literal has nine characters, so an index from 0 to 8 never picks its terminating zero.
      if (random() % 8 == 0) c = "[]=;\r\n \"'"[random() % 9];
    }
    EXPECT_EQ(TIniFile(garbage).ToBytes(), garbage);
  }
}

TEST(IniFile, ALineThatIsNotUtf8IsReadAsLatin1AndKeptAsItWas) {
  // E9 followed by a line end is not valid UTF-8, so that line is read as Latin-1. The choice is
  // made per line: the next one decodes as UTF-8 to the same word.
  TIniFile ini("[s]\nName=caf\xE9\nUtf=caf\xC3\xA9\n");
  EXPECT_EQ(ini.ReadValue("s", "Name"), QString::fromUtf16(u"caf\u00e9"));
  EXPECT_EQ(ini.ReadValue("s", "Utf"), QString::fromUtf16(u"caf\u00e9"));
  // Adding a key must not re-encode its neighbours, so the E9 byte has to survive the write.
  ini.WriteString("s", "Other", "x");
  EXPECT_EQ(ini.ToBytes(), "[s]\nName=caf\xE9\nUtf=caf\xC3\xA9\nOther=x\n");
}

struct TWriteCase {
  const char* Name;
  QByteArray Before;
  const char* Section;
  const char* Key;
  const char* Value;
  QByteArray After;
};

TEST(IniFile, WritesChangeOnlyWhatTheyMust) {
  // A new key goes straight after the section's last key, or after the header if there is none, so
  // comments ahead of the next section stay with it. A quoted 2 is rewritten although it reads as
  // 2, so equality is not judged by what ReadValue returns. In the last case CR and LF become one
  // space each, hence two spaces after x and one before y.
  const std::vector<TWriteCase> cases = {
      {"into an empty text", "", "gui", "Port", "1025", "[gui]\nPort=1025\n"},
      {"new section after a blank line", "[a]\nk=v\n", "gui", "Port", "1",
       "[a]\nk=v\n\n[gui]\nPort=1\n"},
      {"no second blank line", "[a]\nk=v\n\n", "gui", "Port", "1", "[a]\nk=v\n\n[gui]\nPort=1\n"},
      {"last line without a line end", "[a]\nk=v", "a", "n", "w", "[a]\nk=v\nn=w\n"},
      {"replaced in place, spelling kept", "[GUI]\n  port = 1 ; c\nx=y\n", "gui", "Port", "2",
       "[GUI]\nport=2\nx=y\n"},
      {"same value: line left as it was", "[gui]\n  Port = 2\n", "gui", "Port", "2",
       "[gui]\n  Port = 2\n"},
      {"quoted value is rewritten", "[gui]\nPort=\"2\"\n", "gui", "Port", "2", "[gui]\nPort=2\n"},
      {"after the section's last key", "[a]\nk=v\n; about b\n\n[b]\nz=1\n", "a", "n", "w",
       "[a]\nk=v\nn=w\n; about b\n\n[b]\nz=1\n"},
      {"section without keys", "[a]\n; note\n[b]\n", "a", "n", "w", "[a]\nn=w\n; note\n[b]\n"},
      {"first of equal sections", "[a]\nk=1\n[a]\nk=2\n", "a", "k", "3", "[a]\nk=3\n[a]\nk=2\n"},
      {"CRLF file gets CRLF lines", "\xEF\xBB\xBF[a]\r\nk=v\r\n", "b", "n", "w",
       "\xEF\xBB\xBF[a]\r\nk=v\r\n\r\n[b]\r\nn=w\r\n"},
      {"line break in a value cannot start a line", "", "a", "k", "x\r\n[evil]\ny=1",
       "[a]\nk=x  [evil] y=1\n"},
  };
  for (const auto& c : cases) {
    TIniFile ini(c.Before);
    ini.WriteString(c.Section, c.Key, c.Value);
    EXPECT_EQ(ini.ToBytes(), c.After) << c.Name;
  }
}

TEST(IniFile, WrittenValuesReadBack) {
  TIniFile ini;
  // The LL suffix is needed because 2147483648 does not fit an int before the minus is applied.
  ini.WriteInteger("s", "Int", -2147483648LL);
  ini.WriteBool("s", "On", true);
  ini.WriteBool("s", "Off", false);
  ini.WriteString("s", "Text", QString::fromUtf16(u"\u0440\u0443"));
  EXPECT_EQ(ini.ToBytes(), "[s]\nInt=-2147483648\nOn=1\nOff=0\nText=\xD1\x80\xD1\x83\n");
  const TIniFile again(ini.ToBytes());
  // The smallest int is spelled as a subtraction for the same reason. It is still in range for
  // ReadInteger.
  EXPECT_EQ(again.ReadInteger("s", "Int", 0), -2147483647 - 1);
  EXPECT_TRUE(again.ReadBool("s", "On", false));
  EXPECT_FALSE(again.ReadBool("s", "Off", true));
  EXPECT_EQ(again.ReadValue("s", "Text"), QString::fromUtf16(u"\u0440\u0443"));
}

}  // namespace
