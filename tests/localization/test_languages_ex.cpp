// SPDX-License-Identifier: GPL-3.0-or-later
// The locale table: codes to locales and back, English names, stable identifiers.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <set>

#include "catalog_files.h"
#include "localization/gnugettext.h"
#include "localization/languages_ex.h"

namespace {

// The untranslated text. Comparing with it holds only while no resource-string domain translates
// it.
const QString kUnknown = QStringLiteral("<unknown>");

class SystemLanguages : public testing::Test {
 protected:
  // Built on first use and shared by the tests of this fixture, which is fine because it is const.
  static const TLanguagesEx& Table() {
    static const TLanguagesEx table;
    return table;
  }
  // Gives 0 when the table does not know the code, so tests of real locales check for a non-zero
  // result first.
  static TLocaleId Id(const char* code) {
    return Table().GetLocaleIdByCode(QString::fromLatin1(code));
  }
};

TEST_F(SystemLanguages, IdentifiersAreUniqueNonZeroAndStable) {
  const auto first = SystemLocales();
  const auto second = SystemLocales();
  ASSERT_GT(first.size(), 300u);
  // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(first.size(), second.size());
  std::set<TLocaleId> seen;
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_NE(first[i].Id, 0u);
    // insert reports false in second when the identifier was already there, which is how a
    // duplicate is found.
    EXPECT_TRUE(seen.insert(first[i].Id).second) << first[i].LanguageCode.toStdString();
    EXPECT_EQ(first[i].Id, second[i].Id);
  }
  // A second table built separately must give the same identifiers, so that one obtained from one
  // table can be used with another.
  const TLanguagesEx other;
  for (const char* code : {"en", "en_US", "ru_RU", "ru_UA", "de_AT", "sr_RS", "zh_TW"}) {
    EXPECT_NE(Id(code), 0u) << code;
    EXPECT_EQ(Id(code), other.GetLocaleIdByCode(QString::fromLatin1(code))) << code;
  }
}

TEST_F(SystemLanguages, CodeLookupIgnoresCaseOnly) {
  EXPECT_NE(Id("ru_RU"), 0u);
  EXPECT_EQ(Id("ru_ru"), Id("ru_RU"));
  EXPECT_EQ(Id("RU"), Id("ru"));
  // Near misses that must not match: a hyphen for the underscore, a missing country, an empty
  // code, C, unknown letters, and a country with one letter too many.
  for (const char* code : {"ru-RU", "ru_", "", "C", "xx_YY", "ru_RUS"})
    EXPECT_EQ(Id(code), 0u) << code;
}

// One trip from code to identifier and back. Back may differ from Code, because the way back gives
// the shortest code the locale owns.
struct TRoundTrip {
  const char* Code;
  const char* Back;  // GetCodeByLocaleId(GetLocaleIdByCode(Code))
  const char* Name;
};

class SystemLanguagesRoundTrip : public SystemLanguages,
                                 public testing::WithParamInterface<TRoundTrip> {};

// ru_RU is the primary locale of Russian and comes back as ru. ru_UA is not and keeps its country,
// though both have the name Russian.
TEST_P(SystemLanguagesRoundTrip, PrimaryLocaleComesBackAsBareCode) {
  const TLocaleId id = Id(GetParam().Code);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Table().GetCodeByLocaleId(id), QString::fromLatin1(GetParam().Back));
  EXPECT_EQ(Table().GetNameByLocaleId(id), QString::fromLatin1(GetParam().Name));
}

// The bare code does not always go to the country one might expect: pt_BR comes back as pt, so
// Brazil is the primary locale for Portuguese. EN_us shows that the result has the table's
// spelling, not the caller's.
INSTANTIATE_TEST_SUITE_P(
    Codes, SystemLanguagesRoundTrip,
    testing::Values(TRoundTrip{"ru_RU", "ru", "Russian"}, TRoundTrip{"ru_UA", "ru_UA", "Russian"},
                    TRoundTrip{"ru", "ru", "Russian"}, TRoundTrip{"EN_us", "en", "English"},
                    TRoundTrip{"en_GB", "en_GB", "English"}, TRoundTrip{"de_DE", "de", "German"},
                    TRoundTrip{"de_AT", "de_AT", "German"}, TRoundTrip{"pt_BR", "pt", "Portuguese"},
                    TRoundTrip{"zh_CN", "zh", "Chinese"}, TRoundTrip{"sr_RS", "sr", "Serbian"}));

TEST_F(SystemLanguages, UnknownIdentifier) {
  // 0 is also what a failed code look-up returns, so passing that result straight on gives the
  // unknown text rather than an error.
  EXPECT_EQ(Table().GetCodeByLocaleId(0), kUnknown);
  EXPECT_EQ(Table().GetNameByLocaleId(0), kUnknown);
}

// "<unknown>" is a resource string: it comes from the resource-string domains, not from the
// program's own text domain.
TEST_F(SystemLanguages, UnknownIsTranslatedAsAResourceString) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WriteCatalog(dir.filePath(QStringLiteral("ru/LC_MESSAGES/toolkit.mo")),
               {{"<unknown>", "<неизвестно>"}});
  // The reset comes first because it would also drop the binding and the registration made below.
  ResetTranslationLayer();
  BindDomainToDirectory(QStringLiteral("toolkit"), dir.path());
  RegisterResourceStringDomain(QStringLiteral("toolkit"));
  SetLanguage(QStringLiteral("ru"));
  // The table is shared and may have been built before this catalog was bound, so the text has to
  // be translated at the time of the call.
  EXPECT_EQ(Std(Table().GetCodeByLocaleId(0)), "<неизвестно>");
  EXPECT_EQ(Std(Table().GetNameByLocaleId(0)), "<неизвестно>");
  // Without this the registered domain would go on translating the text, and comparisons with
  // kUnknown in later tests would fail.
  ResetTranslationLayer();
}

// A table of our own, to show what the order of the locales decides.
TEST(LanguagesExRecords, FirstLocaleKeepsEachCode) {
  // Each record claims its bare language code and its language_COUNTRY code, unless an earlier one
  // has them. Record 1 takes en, so record 2 is left with en_GB. Record 4 finds both sr and sr_RS
  // taken: it keeps its name but has no code. Claims ignore case, so Ab in record 7 leaves only
  // ab_XY for record 8.
  const TLanguagesEx table({
      {1, "en", "US", "English"},
      {2, "en", "GB", "English"},
      {3, "sr", "RS", "Serbian"},
      {4, "sr", "RS", "Serbian"},     // a script variant: both codes already taken
      {5, "xx", "ABCD", "Too long"},  // codes that do not fit add none
      {6, "yy", "", ""},
      {7, "Ab", "CD", "Mixed"},
      {8, "ab", "XY", "Mixed"},
  });
  struct TCase {
    TLocaleId Id;
    const char* Code;
    const char* Name;
  };
  for (const TCase& c :
       {TCase{1, "en", "English"}, TCase{2, "en_GB", "English"}, TCase{3, "sr", "Serbian"},
        TCase{4, "<unknown>", "Serbian"}, TCase{5, "<unknown>", "Too long"},
        TCase{6, "<unknown>", "<unknown>"}, TCase{7, "Ab", "Mixed"}, TCase{8, "ab_XY", "Mixed"}}) {
    // Code and name are checked apart because a locale can lack one and still have the other, as
    // records 4 and 5 do. Record 6 has an empty name, which is reported as unknown too.
    EXPECT_EQ(table.GetCodeByLocaleId(c.Id), QString::fromLatin1(c.Code)) << c.Id;
    EXPECT_EQ(table.GetNameByLocaleId(c.Id), QString::fromLatin1(c.Name)) << c.Id;
  }
  // Look-ups ignore case as well, while the way back keeps the spelling of the record: AB finds 7,
  // whose code is Ab.
  EXPECT_EQ(table.GetLocaleIdByCode("EN_gb"), 2u);
  EXPECT_EQ(table.GetLocaleIdByCode("AB"), 7u);
  EXPECT_EQ(table.GetLocaleIdByCode("xx"), 0u);
  EXPECT_EQ(table.GetLocaleIdByCode("yy"), 0u);
}

}  // namespace
