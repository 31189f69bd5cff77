// SPDX-License-Identifier: GPL-3.0-or-later
// The language manager over real catalogs in temporary locale directories: offered languages,
// the starting language, selection, the file and directory bindings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <memory>

#include "catalog_files.h"
#include "framework/list_errors.h"
#include "framework/listener_interface.h"
#include "localization/global_language_manager.h"
#include "localization/gnugettext.h"
#include "localization/language_manager.h"

namespace {

// Monitor is the text the tests look up: the translation that comes back tells which catalog
// served it, and an unchanged "Monitor" means that none did.
const TCatalogEntries kRussian{{"Monitor", "Монитор"}, {"Information", "Информация"}};
const TCatalogEntries kGerman{{"Monitor", "Überwachung"}};

// Counts notifications whatever their message or source, so the tests check how many were sent,
// not their order.
class TCountingListener : public IListener {
 public:
  void Notification(const TNotificationMessage&) override { ++Count; }
  int Count = 0;
};

// Each test gets a fresh directory. It writes its catalogs with Flat or InDirectory, calls Start
// to build the manager over them, then checks two things: what the manager reports and what the
// translation layer really returns through Monitor().
class LanguageManager : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
  void TearDown() override {
    // The layer's language and bindings are process-wide, as is the C locale, so both are put back
    // before the next test runs.
    ResetTranslationLayer();
    std::setlocale(LC_ALL, "C");
  }

  // The trailing slash matters: the helpers append file and folder names to it directly.
  QString Locale() const { return FDir.path() + QStringLiteral("/locale/"); }
  void Flat(const char* name, const TCatalogEntries& entries) {
    WriteCatalog(Locale() + QLatin1String(name), entries);
  }
  void InDirectory(const char* code, const TCatalogEntries& entries) {
    // The file name must match the domain that Start passes, Vantoview, or the catalog would not
    // be found.
    WriteCatalog(Locale() + QLatin1String(code) + QStringLiteral("/LC_MESSAGES/Vantoview.mo"),
                 entries);
  }
  // The manager made at program start with LANG as given.
  void Start(const char* lang) {
    // LANG must be in place before the reset, after which the layer takes its starting language
    // from it.
    TScopedEnv env("LANG", lang);
    ResetTranslationLayer();
    QDir().mkpath(Locale());
    FManager = std::make_shared<TLanguageManager>(QStringLiteral("Vantoview"), Locale());
    // One listener sits on all three notifiers, so a complete change counts 3. It is added after
    // construction, so nothing the constructor announces is counted.
    for (const auto& notifier : {FManager->GetBeforeChangeNotifier(), FManager->GetChangeNotifier(),
                                 FManager->GetAfterChangeNotifier()})
      notifier->Add(FListener);
  }
  // Codes in list order: a position here is the index that SetCurrentIndex takes and
  // GetCurrentIndex returns.
  QStringList Codes() const {
    QStringList codes;
    const auto list = FManager->GetLanguageList();
    for (int i = 0; i < list->GetCount(); ++i) codes << list->GetCode(i);
    return codes;
  }
  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < FManager->GetLanguageList()->GetCount(); ++i)
      names << FManager->GetLanguageName(i);
    return names;
  }
  // Notifications since the last call: three per announced change.
  int Announcements() { return std::exchange(FListener->Count, 0); }
  std::string Monitor() const { return Std(Translate("Monitor")); }

  QTemporaryDir FDir;
  std::shared_ptr<TLanguageManager> FManager;
  std::shared_ptr<TCountingListener> FListener = std::make_shared<TCountingListener>();
};

TEST_F(LanguageManager, FlatCatalogAndSystemLanguageSwitchAndBindToTheFile) {
  Flat("ru.mo", kRussian);
  // ru_RU.UTF-8 loses its encoding, and Russia is the primary locale of Russian, so ru_RU shortens
  // to ru. That matches entry 1 of the list.
  Start("ru_RU.UTF-8");
  EXPECT_EQ(Codes(), (QStringList{"en", "ru"}));
  EXPECT_EQ(Names(), (QStringList{"English", "Russian"}));
  EXPECT_TRUE(FManager->HasFlatCatalogs());
  EXPECT_EQ(Std(GetLanguage()), "ru");
  EXPECT_EQ(Monitor(), "Монитор");  // only the file can serve it: there is no ru directory
  EXPECT_EQ(FManager->GetCurrentIndex(), 1);
  EXPECT_EQ(Std(FManager->GetCurrentCode()), "ru");
}

TEST_F(LanguageManager, StoredLanguageAlreadyInUseChangesNothing) {
  Flat("ru.mo", kRussian);
  Start("ru_RU.UTF-8");
  int index = -1;
  ASSERT_TRUE(FManager->GetLanguageList()->FindCode(QStringLiteral("ru"), index));
  // Selecting the current language again must stay silent, otherwise listeners would react to a
  // change that did not happen.
  FManager->SetCurrentIndex(index);
  EXPECT_EQ(Announcements(), 0);
  EXPECT_EQ(Std(GetLanguage()), "ru");
  EXPECT_EQ(Monitor(), "Монитор");
}

// LANG names exactly the language of the only catalog, a flat one: the list holds its code at
// once, and the file must serve it all the same.
TEST_F(LanguageManager, FlatCatalogOfTheStartingLanguageServesIt) {
  Flat("ru.mo", kRussian);
  Start("ru.UTF-8");
  EXPECT_EQ(Std(GetLanguage()), "ru");
  EXPECT_EQ(Monitor(), "Монитор");
  FManager->SetCurrentCode(QStringLiteral("ru"));  // lang=ru stored: nothing changes
  EXPECT_EQ(Monitor(), "Монитор");
}

// gettext's own layout spells the country upper-case; the code is shown and kept lower-case,
// while libintl is asked for the folder as it is spelt.
TEST_F(LanguageManager, CatalogFolderWithCapitalsIsUsed) {
  InDirectory("pt_BR", {{"Monitor", "Monitorar"}});
  // The start is English so that the translation below can only come from the later selection.
  Start("en_US.UTF-8");
  EXPECT_EQ(Codes(), (QStringList{"en", "pt_br"}));
  FManager->SetCurrentCode(QStringLiteral("pt_br"));
  EXPECT_EQ(Std(FManager->GetCurrentCode()), "pt_br");
  EXPECT_EQ(Monitor(), "Monitorar");
}

TEST_F(LanguageManager, DirectoryCatalogIsServedWithoutAFileBinding) {
  InDirectory("de", kGerman);
  Start("de_DE.UTF-8");
  EXPECT_EQ(Codes(), (QStringList{"en", "de"}));
  EXPECT_EQ(Names(), (QStringList{"English", "German"}));
  EXPECT_FALSE(FManager->HasFlatCatalogs());
  EXPECT_EQ(Std(GetLanguage()), "de");
  EXPECT_EQ(FManager->GetCurrentIndex(), 1);
  EXPECT_EQ(Monitor(), "Überwachung");
  // The domain is registered for window texts and resource strings too.
  EXPECT_EQ(Std(TranslateComponentText(QStringLiteral("Monitor"))), "Überwachung");
  EXPECT_EQ(Std(TranslateResourceString("Monitor")), "Überwachung");

  // Entry 0 is English. There is no en folder here, so the source text itself comes back.
  FManager->SetCurrentIndex(0);
  EXPECT_EQ(Announcements(), 3);
  EXPECT_EQ(Monitor(), "Monitor");
  FManager->SetCurrentIndex(1);
  EXPECT_EQ(Announcements(), 3);
  EXPECT_EQ(Monitor(), "Überwachung");
}

TEST_F(LanguageManager, UppercaseFlatCatalogIsFoundWhateverTheCase) {
  Flat("RU.mo", kRussian);
  Start("ru_RU.UTF-8");
  // The list keeps the spelling of the file name, while the layer's language is the normalised ru.
  // Matching the two has to ignore case, or the current index would fall back to 0.
  EXPECT_EQ(Codes(), (QStringList{"en", "RU"}));
  int index = -1;
  EXPECT_TRUE(FManager->GetLanguageList()->FindCode(QStringLiteral("ru"), index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Std(GetLanguage()), "ru");
  EXPECT_EQ(Monitor(), "Монитор");
  EXPECT_EQ(FManager->GetCurrentIndex(), 1);
  EXPECT_EQ(Std(FManager->GetCurrentCode()), "RU");
}

TEST_F(LanguageManager, CatalogNamedAfterNoLanguageIsNotOfferedButCountsAsFlat) {
  // A valid catalog whose name is no locale code: it adds no entry to the list, yet
  // HasFlatCatalogs still reports it.
  Flat("default.mo", kRussian);
  Start("en_US.UTF-8");
  EXPECT_EQ(Codes(), (QStringList{"en"}));
  EXPECT_EQ(Names(), (QStringList{"English"}));
  EXPECT_TRUE(FManager->HasFlatCatalogs());
  EXPECT_EQ(Std(GetLanguage()), "en");  // en_US normalises to the bare code
}

TEST_F(LanguageManager, OffersDefaultThenFlatThenDirectoryCatalogsOnce) {
  Flat("ru.mo", kRussian);
  Flat("xx.mo", kRussian);
  InDirectory("de", kGerman);
  InDirectory("ru", kRussian);
  InDirectory("en", kRussian);
  InDirectory("zz", kRussian);
  // Of the six catalogs two add an entry. The ru folder repeats the flat ru.mo, en is already
  // there as the default, and xx and zz are no known locales.
  Start("ru_RU.UTF-8");
  EXPECT_EQ(Codes(), (QStringList{"en", "ru", "de"}));
  EXPECT_EQ(Names(), (QStringList{"English", "Russian", "German"}));
}

TEST_F(LanguageManager, SecondaryLocaleStaysAndIsServedThroughTheTwoLetterFallBack) {
  InDirectory("de", kGerman);
  // Austria is not the primary locale of German, so the code is not shortened to de and matches no
  // entry. Index 0 and code en are then only the fallback answer: the texts still come out German,
  // because the look-up tries de after de_AT.
  Start("de_AT.UTF-8");
  EXPECT_EQ(Std(GetLanguage()), "de_AT");
  EXPECT_EQ(FManager->GetCurrentIndex(), 0);
  EXPECT_EQ(Std(FManager->GetCurrentCode()), "en");
  EXPECT_EQ(Monitor(), "Überwachung");
}

TEST_F(LanguageManager, SecondaryLocaleWithAFlatCatalogOnlyTranslatesNothing) {
  Flat("de.mo", kGerman);
  // With de_AT current, the entry de is not selected and its file is not bound. The look-up
  // therefore goes to the directory, where no de folder exists.
  Start("de_AT.UTF-8");
  EXPECT_EQ(Codes(), (QStringList{"en", "de"}));
  EXPECT_EQ(Std(GetLanguage()), "de_AT");
  EXPECT_EQ(FManager->GetCurrentIndex(), 0);
  EXPECT_EQ(Monitor(), "Monitor");
}

TEST_F(LanguageManager, StartingLanguageThatIsNoLocaleBecomesUnknown) {
  // Russian is on offer in both layouts, so a wrongly chosen catalog would show up as a translated
  // text.
  InDirectory("ru", kRussian);
  Flat("ru.mo", kRussian);
  for (const char* lang : {"not a locale", "xx_YY.UTF-8", "C"}) {
    // Start replaces the manager and resets the layer, so no value in the loop inherits the
    // language of the one before.
    Start(lang);
    EXPECT_EQ(Std(GetLanguage()), "<unknown>") << lang;
    EXPECT_EQ(FManager->GetCurrentIndex(), 0) << lang;
    EXPECT_EQ(Monitor(), "Monitor") << lang;
  }
}

TEST_F(LanguageManager, NegativeIndexSelectsEnglishAndDropsTheFileBinding) {
  Flat("ru.mo", kRussian);
  Start("ru_RU.UTF-8");
  ASSERT_EQ(Monitor(), "Монитор");
  // A negative index is accepted here and means the default language, unlike in GetLanguageName,
  // which throws for it.
  FManager->SetCurrentIndex(-1);
  EXPECT_EQ(Announcements(), 3);
  EXPECT_EQ(Std(GetLanguage()), "en");
  EXPECT_EQ(FManager->GetCurrentIndex(), 0);
  // A bound file answers whatever the language is, so setting the language to en alone would leave
  // the text Russian. The binding has to go as well.
  EXPECT_EQ(Monitor(), "Monitor");
  FManager->SetCurrentIndex(1);  // and back to the file
  EXPECT_EQ(Announcements(), 3);
  EXPECT_EQ(Monitor(), "Монитор");
}

TEST_F(LanguageManager, SetCurrentCodeSelectsOfferedCodesOnly) {
  Flat("ru.mo", kRussian);
  InDirectory("de", kGerman);
  Start("en_GB.UTF-8");
  EXPECT_EQ(Std(GetLanguage()), "en_GB");  // a secondary English locale keeps its code
  EXPECT_EQ(FManager->GetCurrentIndex(), 0);

  // A code that is not in the list is ignored: no notification is sent and the current language
  // stays, rather than falling back to English.
  FManager->SetCurrentCode(QStringLiteral("fr"));
  EXPECT_EQ(Announcements(), 0);
  EXPECT_EQ(Std(GetLanguage()), "en_GB");

  FManager->SetCurrentCode(QStringLiteral("RU"));
  EXPECT_EQ(Announcements(), 3);
  EXPECT_EQ(Std(GetLanguage()), "ru");  // the list's spelling
  EXPECT_EQ(Monitor(), "Монитор");

  // The previous selection bound the domain to ru.mo. Unless the directory is bound again, that
  // file would keep answering in Russian.
  FManager->SetCurrentCode(QStringLiteral("de"));
  EXPECT_EQ(Monitor(), "Überwachung");  // no flat de.mo: the directory serves again
}

TEST_F(LanguageManager, NameOutsideTheListIsAListIndexError) {
  Flat("ru.mo", kRussian);
  Start("ru_RU.UTF-8");
  // The list holds en and ru, so 0 and 1 are valid, and 2 is the first index past the end.
  EXPECT_THROW(FManager->GetLanguageName(2), EListError);
  EXPECT_THROW(FManager->GetLanguageName(-1), EListError);
}

TEST_F(LanguageManager, LeavesNumberFormattingAlone) {
  Flat("ru.mo", kRussian);
  // Starts from a known locale, so that a changed number format can only come from the manager.
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  Start("ru_RU.UTF-8");
  // Switches away and back, so that both the start and a later selection get the chance to disturb
  // the locale.
  FManager->SetCurrentIndex(0);
  FManager->SetCurrentIndex(1);
  EXPECT_EQ(Monitor(), "Монитор");
  // A null second argument only queries the category. Under a Russian LC_NUMERIC the number below
  // would be printed with a decimal comma.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char number[32];
  std::snprintf(number, sizeof number, "%.2f", 1234.5);
  EXPECT_STREQ(number, "1234.50");
}

TEST_F(LanguageManager, WithoutDomainOrDirectory) {
  {
    TScopedEnv env("LANG", "ru_RU.UTF-8");
    ResetTranslationLayer();
    // The braces are needed: with parentheses around two QString() arguments the line would
    // declare a function instead of an object.
    TLanguageManager manager{QString(), QString()};
    // Without a directory only the default language is left in the list, though LANG still decides
    // the current language.
    EXPECT_EQ(manager.GetLanguageList()->GetCount(), 1);
    EXPECT_FALSE(manager.HasFlatCatalogs());
    EXPECT_EQ(Std(GetLanguage()), "ru");
  }
  // An empty domain is "default", bound to the directory given.
  WriteCatalog(Locale() + QStringLiteral("ru/LC_MESSAGES/default.mo"), kRussian);
  TScopedEnv env("LANG", "ru_RU.UTF-8");
  // The first manager is gone by now. The reset lets the second one start from LANG again, without
  // bindings left behind by the first.
  ResetTranslationLayer();
  TLanguageManager manager(QString(), Locale());
  EXPECT_EQ(manager.GetLanguageList()->GetCount(), 2);
  EXPECT_EQ(Monitor(), "Монитор");
}

TEST_F(LanguageManager, GlobalManagerUsesTheLocaleDirectoryBesideTheExecutable) {
  InDirectory("ru", kRussian);
  // C is no language on offer, so Russian has to come from the explicit selection below.
  TScopedEnv env("LANG", "C.UTF-8");
  ResetTranslationLayer();
  EXPECT_EQ(GetGlobalLanguageManager(), nullptr);
  // Takes the folder of the program, not the catalog folder: the catalog lies in locale/ below the
  // path given.
  CreateGlobalLanguageManager(FDir.path());
  ASSERT_NE(GetGlobalLanguageManager(), nullptr);
  EXPECT_EQ(GetGlobalLanguageManager()->GetLanguageList()->GetCount(), 2);
  GetGlobalLanguageManager()->SetCurrentCode(QStringLiteral("ru"));
  EXPECT_EQ(Monitor(), "Монитор");
  // The global manager outlives the fixture unless it is released, and would then be there for
  // later tests in the same process.
  ReleaseGlobalLanguageManager();
  EXPECT_EQ(GetGlobalLanguageManager(), nullptr);
}

TEST(EmbeddedCatalogs, CodesFromItemNames) {
  // A name counts when it starts with locale_ in either case and has a code closed by a second
  // underscore: locale_ru_RU gives ru, LOCALE_de_x gives de. locale_fr has no second underscore,
  // locale__x has an empty code, xlocale_it_y does not start with the prefix, and locale_ru_again
  // repeats ru.
  const QStringList items{"locale_ru_RU", "LOCALE_de_x", "locale_",         "locale_fr",
                          "locale__x",    "icons",       "locale_ru_again", "xlocale_it_y"};
  EXPECT_EQ(EmbeddedCatalogCodes(items), (QStringList{"ru", "de"}));
  EXPECT_TRUE(EmbeddedCatalogCodes({}).isEmpty());
}

// Beside the program in the build folder, under the prefix when installed; a file that is merely
// called "locale" (glibc's program in /usr/bin) is no catalog folder.
TEST(CatalogDirectory, BuildFolderThenPrefixAndNeverAFileNamedLocale) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString bin = root.filePath("bin");
  ASSERT_TRUE(QDir().mkpath(bin));
  ASSERT_TRUE(QDir().mkpath(root.filePath("share/locale")));
  QFile file(bin + "/locale");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The name bin/locale exists but is a plain file, so a mere existence check would pick it. The
  // answer has to be share/locale in the parent of bin.
  EXPECT_EQ(CatalogDirectory(bin), root.filePath("share/locale"));

  ASSERT_TRUE(QFile::remove(bin + "/locale"));
  ASSERT_TRUE(QDir().mkpath(bin + "/locale"));
  // Both folders exist now, and the one beside the program wins.
  EXPECT_EQ(CatalogDirectory(bin), bin + "/locale");
}

}  // namespace
