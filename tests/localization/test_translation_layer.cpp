// SPDX-License-Identifier: GPL-3.0-or-later
// The translation layer over libintl: directory and file bindings, the current language,
// domain order, the locale it needs and the one it must leave alone.
#include <gtest/gtest.h>

#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "catalog_files.h"
#include "localization/gnugettext.h"

namespace {

// The layer keeps its bindings, domain lists and language in process-wide state. The fixture
// therefore resets it on both sides of each test, so that a test depends only on the calls it
// makes itself.
class TranslationLayer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    ResetTranslationLayer();
  }
  void TearDown() override { ResetTranslationLayer(); }

  QString Dir() const { return FDir.path() + QLatin1Char('/'); }
  // <dir>/<sub>/<language>/LC_MESSAGES/<domain>.mo
  QString Layout(const QString& sub, const char* language, const char* domain) const {
    return Dir() + sub + QLatin1Char('/') + QLatin1String(language) +
           QStringLiteral("/LC_MESSAGES/") + QLatin1String(domain) + QStringLiteral(".mo");
  }
  // Binding only says where the catalogs of Test lie. It must also be selected, since Translate
  // asks the selected domain and no other.
  void BindTest(const QString& sub) {
    BindDomainToDirectory(QStringLiteral("Test"), Dir() + sub + QLatin1Char('/'));
    SelectTextDomain(QStringLiteral("Test"));
  }

  QTemporaryDir FDir;
};

// A missing folder makes the look-up retry with the first two letters: ru_RU and rus both end at
// ru. ru_UA has a folder of its own, which must win over ru. The binding is made once, so a change
// of language has to take effect without binding again.
TEST_F(TranslationLayer, DirectoryBindingServesTheCodeThenItsFirstTwoLetters) {
  WriteCatalog(Layout("loc", "ru", "Test"), {{"Monitor", "Монитор"}});
  WriteCatalog(Layout("loc", "ru_UA", "Test"), {{"Monitor", "Монітор"}});
  BindTest("loc");
  const struct {
    const char* Language;
    const char* Expected;
  } cases[] = {
      {"ru", "Монитор"}, {"ru_RU", "Монитор"},     {"rus", "Монитор"}, {"ru_UA", "Монітор"},
      {"de", "Monitor"}, {"<unknown>", "Monitor"}, {"", "Monitor"},    {"C", "Monitor"},
  };
  for (const auto& c : cases) {
    SetLanguage(QString::fromUtf8(c.Language));
    EXPECT_EQ(Std(Translate("Monitor")), c.Expected) << "language " << c.Language;
    // The language is kept exactly as set, even when no catalog exists for it or the shortened
    // code was the one that served.
    EXPECT_EQ(Std(GetLanguage()), c.Language);
  }
}

TEST_F(TranslationLayer, StartupLanguageIsLangUpToItsFirstDot) {
  const struct {
    const char* Lang;
    const char* Expected;
  } cases[] = {
      {"ru_RU.UTF-8", "ru_RU"},       {"de_AT", "de_AT"}, {"en_US.ISO-8859-1", "en_US"},
      {"sr_RS@latin", "sr_RS@latin"}, {"C.UTF-8", "C"},
  };
  // Only the part from the first dot on is cut. A modifier such as @latin has no dot before it and
  // stays, and C is passed through like any other name.
  for (const auto& c : cases) {
    TScopedEnv lang("LANG", c.Lang);
    ResetTranslationLayer();
    EXPECT_EQ(Std(GetLanguage()), c.Expected) << "LANG=" << c.Lang;
  }
}

TEST_F(TranslationLayer, StartupLanguageWithoutLangIsTheUsersLocale) {
  // An unset LANG, an empty one, and one with nothing before its dot all leave no language name.
  // The cast gives the three list elements one type, since a bare nullptr would not deduce
  // together with the strings.
  for (const char* value : {static_cast<const char*>(nullptr), "", ".UTF-8"}) {
    TScopedEnv lang("LANG", value);
    ResetTranslationLayer();
    // The user's locale depends on the machine, so only its form can be checked: not empty, and
    // without an encoding.
    EXPECT_FALSE(GetLanguage().isEmpty());
    EXPECT_FALSE(GetLanguage().contains(QLatin1Char('.')));
  }
}

TEST_F(TranslationLayer, TranslatesUnderTheCLocaleAndLeavesNumberFormattingAlone) {
  WriteCatalog(Layout("loc", "ru", "Test"), {{"Monitor", "Монитор"}});
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  BindTest("loc");
  SetLanguage(QStringLiteral("ru"));
  EXPECT_EQ(Std(Translate("Monitor")), "Монитор");

  // The toolkit sets every category from the environment when it starts: "C" on a machine
  // without locales. Look-ups must still see the language.
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(Std(Translate("Monitor")), "Монитор");
  // Shows that the look-up itself moved the messages category away from C. The loop below shows
  // that it moved no other one.
  EXPECT_STRNE(std::setlocale(LC_MESSAGES, nullptr), "C");

  for (int category : {LC_NUMERIC, LC_CTYPE, LC_TIME, LC_COLLATE, LC_MONETARY})
    EXPECT_STREQ(std::setlocale(category, nullptr), "C") << "category " << category;
  char number[32];
  // A locale with a decimal comma would print 1,50 here.
  std::snprintf(number, sizeof number, "%.2f", 1.5);
  EXPECT_STREQ(number, "1.50");
}

// In gettext the empty text is the key of the catalog's header, so passing it on would show header
// fields to the user. The domain is selected and registered in both lists, so that each of the
// three look-ups has a catalog to take the header from.
TEST_F(TranslationLayer, EmptyTextIsNotTheCatalogHeader) {
  WriteCatalog(Layout("loc", "ru", "Test"), {{"Monitor", "Монитор"}});
  BindTest("loc");
  RegisterComponentDomain(QStringLiteral("Test"));
  RegisterResourceStringDomain(QStringLiteral("Test"));
  SetLanguage(QStringLiteral("ru"));
  EXPECT_EQ(Translate(""), QString());
  EXPECT_EQ(TranslateComponentText(QString()), QString());
  EXPECT_EQ(TranslateResourceString(""), QString());
}

TEST_F(TranslationLayer, FileBindingServesEveryLanguageUntilTheDirectoryIsBoundAgain) {
  WriteCatalog(Dir() + QStringLiteral("flat/ru.mo"), {{"Monitor", "Монитор"}});
  WriteCatalog(Layout("loc", "de", "Test"), {{"Monitor", "Überwachung"}});
  BindTest("loc");
  SetLanguage(QStringLiteral("ru"));
  EXPECT_EQ(Std(Translate("Monitor")), "Monitor");  // no ru in the directory

  BindDomainToFile(QStringLiteral("Test"), Dir() + QStringLiteral("flat/ru.mo"));
  EXPECT_EQ(Std(Translate("Monitor")), "Монитор");
  // With a file bound, the language no longer chooses the catalog. Even de gets Russian, although
  // the directory holds a German one.
  for (const char* language : {"de", "en", "ru", "de_AT"}) {
    SetLanguage(QString::fromLatin1(language));
    EXPECT_EQ(Std(Translate("Monitor")), "Монитор") << language;
  }

  // The new binding replaces the file at once, with no change of language: the loop left de_AT
  // current.
  BindDomainToDirectory(QStringLiteral("Test"), Dir() + QStringLiteral("loc/"));
  EXPECT_EQ(Std(Translate("Monitor")), "Überwachung");  // de_AT through de
  SetLanguage(QStringLiteral("ru"));
  EXPECT_EQ(Std(Translate("Monitor")), "Monitor");
}

TEST_F(TranslationLayer, FileBindingTakesARelativePath) {
  WriteCatalog(Dir() + QStringLiteral("ru.mo"), {{"Monitor", "Монитор"}});
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(FDir.path()));
  SetLanguage(QStringLiteral("ru"));
  // The relative name is valid only while the current directory is FDir. Since that is changed
  // back before the first look-up, the path has to be made absolute at the time of binding.
  BindDomainToFile(QStringLiteral("Test"), QStringLiteral("ru.mo"));
  // The current directory belongs to the whole process, so it is restored before anything else can
  // fail.
  ASSERT_TRUE(QDir::setCurrent(saved));
  SelectTextDomain(QStringLiteral("Test"));
  EXPECT_EQ(Std(Translate("Monitor")), "Монитор");
}

TEST_F(TranslationLayer, RegisteredDomainsAreAskedInOrderDefaultFirst) {
  WriteCatalog(Layout("a", "ru", "A"), {{"Shared", "A: общий"}, {"Only A", "только A"}});
  WriteCatalog(Layout("b", "ru", "B"), {{"Shared", "B: общий"}, {"Only B", "только B"}});
  // Only A is in this catalog too, with another text, so the result shows whether default or A was
  // asked first.
  WriteCatalog(Layout("d", "ru", "default"), {{"Default", "по умолчанию"}, {"Only A", "D"}});
  BindDomainToDirectory(QStringLiteral("A"), Dir() + QStringLiteral("a/"));
  BindDomainToDirectory(QStringLiteral("B"), Dir() + QStringLiteral("b/"));
  BindDomainToDirectory(QStringLiteral("default"), Dir() + QStringLiteral("d/"));
  SetLanguage(QStringLiteral("ru"));

  RegisterComponentDomain(QStringLiteral("A"));
  RegisterComponentDomain(QStringLiteral("B"));
  // The repeat must not move A behind B either, or the next check would get B's text for Shared.
  RegisterComponentDomain(QStringLiteral("A"));  // once is enough
  EXPECT_EQ(Std(TranslateComponentText(QStringLiteral("Shared"))), "A: общий");
  EXPECT_EQ(Std(TranslateComponentText(QStringLiteral("Only B"))), "только B");
  EXPECT_EQ(Std(TranslateComponentText(QStringLiteral("Only A"))), "D");  // default first
  // When no domain has the text, it comes back unchanged.
  EXPECT_EQ(Std(TranslateComponentText(QStringLiteral("Neither"))), "Neither");

  // Resource strings keep their own list.
  RegisterResourceStringDomain(QStringLiteral("B"));
  EXPECT_EQ(Std(TranslateResourceString("Shared")), "B: общий");
  EXPECT_EQ(Std(TranslateResourceString("Default")), "по умолчанию");
  // A is registered for window texts only, so its own translation cannot appear here.
  EXPECT_EQ(Std(TranslateResourceString("Only A")), "D");

  // Translate asks the selected domain alone.
  EXPECT_EQ(Std(Translate("Default")), "по умолчанию");
  SelectTextDomain(QStringLiteral("B"));
  EXPECT_EQ(Std(Translate("Shared")), "B: общий");
  // Unlike the two registered lists, Translate does not fall back to default when the selected
  // domain lacks the text.
  EXPECT_EQ(Std(Translate("Default")), "Default");
}

// A language counts only if its folder holds the catalog of this very domain. fr has another
// domain's file, it is an empty folder, and loc/ru.mo lies outside the folder layout. DE counts
// and is listed as de.
TEST_F(TranslationLayer, ListsLowercasedLanguagesThatHoldTheDomainsCatalog) {
  WriteCatalog(Layout("loc", "ru", "Test"), {{"Monitor", "Монитор"}});
  WriteCatalog(Layout("loc", "DE", "Test"), {{"Monitor", "Überwachung"}});
  WriteCatalog(Layout("loc", "fr", "Other"), {{"Monitor", "Moniteur"}});
  WriteCatalog(Dir() + QStringLiteral("loc/ru.mo"), {{"Monitor", "Монитор"}});
  ASSERT_TRUE(QDir().mkpath(Dir() + QStringLiteral("loc/it")));
  BindDomainToDirectory(QStringLiteral("Test"), Dir() + QStringLiteral("loc/"));

  // The old entry shows that the list is replaced, not added to. The later calls show that this
  // also holds when there is nothing to list, be it for an unbound domain or a folder that does
  // not exist.
  QStringList list{QStringLiteral("stale")};
  ListDomainLanguages(QStringLiteral("Test"), list);
  EXPECT_EQ(list, (QStringList{QStringLiteral("de"), QStringLiteral("ru")}));

  ListDomainLanguages(QStringLiteral("Unbound"), list);
  EXPECT_TRUE(list.isEmpty());

  BindDomainToDirectory(QStringLiteral("Missing"), Dir() + QStringLiteral("nowhere/"));
  list = QStringList{QStringLiteral("stale")};
  ListDomainLanguages(QStringLiteral("Missing"), list);
  EXPECT_TRUE(list.isEmpty());
}

TEST_F(TranslationLayer, ExclusionsCoverDerivedClasses) {
  EXPECT_FALSE(IsClassIgnored(&QTimer::staticMetaObject));
  IgnoreClass(QStringLiteral("QObject"));
  // QTimer derives from QObject, so naming the base class is enough to exclude it.
  EXPECT_TRUE(IsClassIgnored(&QTimer::staticMetaObject));
  EXPECT_TRUE(IsClassIgnored(&QObject::staticMetaObject));

  ResetTranslationLayer();
  EXPECT_FALSE(IsClassIgnored(&QTimer::staticMetaObject));
  IgnoreClass(QStringLiteral("QTimer"));
  // Exclusion goes from base to derived only: ignoring QTimer must not take in the QObject above
  // it.
  EXPECT_FALSE(IsClassIgnored(&QObject::staticMetaObject));

  IgnoreClassProperty(QStringLiteral("QObject"), QStringLiteral("objectName"));
  // Two rules at once: the property is inherited from the excluded base, and its name matches
  // without regard to case.
  EXPECT_TRUE(IsClassPropertyIgnored(&QTimer::staticMetaObject, QStringLiteral("objectname")));
  EXPECT_FALSE(IsClassPropertyIgnored(&QTimer::staticMetaObject, QStringLiteral("interval")));
  IgnoreClassProperty(QStringLiteral("QTimer"), QStringLiteral("interval"));
  // The property rule follows the same direction: one set on QTimer does not reach QObject.
  EXPECT_FALSE(IsClassPropertyIgnored(&QObject::staticMetaObject, QStringLiteral("interval")));
}

}  // namespace
