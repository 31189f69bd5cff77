// SPDX-License-Identifier: GPL-3.0-or-later
// The language chooser on a bare drop-down box, over a global manager with real catalogs, and
// the stored language applied while the window is built.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <vector>

#include "catalog_files.h"
#include "config/config.h"
#include "language_ui/language_chooser.h"
#include "localization/global_language_manager.h"
#include "localization/gnugettext.h"
#include "message_box_capture.h"
#include "settings_sandbox.h"

namespace {

// Drives a combo box over real message catalogs and checks what a pick stores, which message it
// shows and which language stays in use. SetUp writes the catalogs and connects the box; a test
// then usually calls Start to create the manager, fills the box and picks an entry. The stored
// language, GUIConf.Lang, and the language in use are separate: a pick changes the stored one, and
// ApplyStoredLanguage brings it into use. The manager and the translation layer are global, so
// TearDown resets both.
const char kRestartEnglish[] = "Changes will take effect after restarting the program.";
const char kRestartRussian[] = "Изменения вступят в силу после перезапуска программы.";

class LanguageChooser : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());  // stored language "ru"
    // The catalogs must exist before Start builds the manager over their directory. The German one
    // leaves out the restart sentence.
    WriteCatalog(Locale("ru"), {{kRestartEnglish, kRestartRussian}, {"Information", "Информация"}});
    WriteCatalog(Locale("de"), {{"Information", "Hinweis"}});
    // Makes lineEdit() available, which the typed-text test needs; it is null for a box that is
    // not editable.
    FBox.setEditable(true);
    ConnectLanguageChooser(&FBox);
  }
  void TearDown() override {
    ReleaseGlobalLanguageManager();
    ResetTranslationLayer();
  }

  QString Locale(const char* code) const {
    return FSettings.Path() + QStringLiteral("/locale/") + QLatin1String(code) +
           QStringLiteral("/LC_MESSAGES/Vantoview.mo");
  }
  // The program's start: LANG as given, the manager over <dir>/locale.
  void Start(const char* lang = "en_US.UTF-8") {
    TScopedEnv env("LANG", lang);
    ResetTranslationLayer();
    CreateGlobalLanguageManager(FSettings.Path());
  }
  QStringList Items() const {
    QStringList items;
    for (int i = 0; i < FBox.count(); ++i) items << FBox.itemText(i);
    return items;
  }
  // The user picks entry i from the list.
  void Pick(int i) {
    // Changing the index from code does not emit activated, which Qt keeps for user action, so the
    // signal is sent by hand.
    FBox.setCurrentIndex(i);
    emit FBox.activated(i);
  }
  // Messages are handed over once: a second call returns only what was shown since the first.
  std::vector<TShownMessage> Shown() { return FBoxes.Take(); }

  TSettingsSandbox FSettings;
  TMessageBoxCapture FBoxes;
  QComboBox FBox;
};

// An information box: it carries the information icon.
const TShownMessage kRestartMessage{kRestartEnglish, "Information", TMessageKind::Information};

TEST_F(LanguageChooser, ShowingFillsTheNamesAndSelectsTheLanguageInUse) {
  Start();
  FillLanguageChooser(&FBox);
  FillLanguageChooser(&FBox);  // shown again: filled anew, not appended
  EXPECT_EQ(Items(), (QStringList{"English", "German", "Russian"}));
  EXPECT_EQ(FBox.currentIndex(), 0);
  // Filling selects English while "ru" is stored. That must not pass for a pick, so nothing is
  // shown and the stored code stays.
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Std(GUIConf.Lang), "ru");

  GetGlobalLanguageManager()->SetCurrentCode(QStringLiteral("ru"));
  FillLanguageChooser(&FBox);
  EXPECT_EQ(FBox.currentIndex(), 2);
  EXPECT_EQ(Std(FBox.currentText()), "Russian");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LanguageChooser, LanguageInUseThatIsNotOfferedSelectsTheFirstEntry) {
  // de_AT is not one of the offered codes, and it is not matched to German, which would be index
  // 1.
  Start("de_AT.UTF-8");
  FillLanguageChooser(&FBox);
  EXPECT_EQ(FBox.currentIndex(), 0);
}

TEST_F(LanguageChooser, OnlyEnglishOffered) {
  // English needs no catalog, so it remains when the directory is gone.
  QDir(FSettings.Path() + QStringLiteral("/locale")).removeRecursively();
  Start();
  FillLanguageChooser(&FBox);
  EXPECT_EQ(Items(), (QStringList{"English"}));
  EXPECT_EQ(FBox.currentIndex(), 0);
}

TEST_F(LanguageChooser, NewPickIsStoredAndAnnouncedOnceInTheLanguageInUse) {
  Start();
  FillLanguageChooser(&FBox);
  Pick(1);
  EXPECT_EQ(Std(GUIConf.Lang), "de");
  EXPECT_EQ(Shown(), std::vector<TShownMessage>{kRestartMessage});
  // The pick leaves the running program in English; only the stored code has changed.
  EXPECT_EQ(GetGlobalLanguageManager()->GetCurrentIndex(), 0);  // shows at the next start
  EXPECT_EQ(Std(GetLanguage()), "en");

  Pick(1);  // the stored one again
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Std(GUIConf.Lang), "de");

  // With Russian in use and "de" stored, picking English differs from both, so it is stored and
  // announced, this time in Russian.
  GetGlobalLanguageManager()->SetCurrentCode(QStringLiteral("ru"));
  Pick(0);
  EXPECT_EQ(Std(GUIConf.Lang), "en");
  EXPECT_EQ(
      Shown(),
      (std::vector<TShownMessage>{{kRestartRussian, "Информация", TMessageKind::Information}}));
}

TEST_F(LanguageChooser, PickingTheLanguageInUseDoesNothing) {
  Start();
  FillLanguageChooser(&FBox);
  Pick(1);
  // Takes the first pick's message away, so the empty check below speaks for the second pick
  // alone.
  ASSERT_EQ(Shown().size(), 1u);
  Pick(0);  // English is in use: the earlier pick stays stored
  EXPECT_EQ(Std(GUIConf.Lang), "de");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LanguageChooser, PickingTheStoredLanguageShowsNothing) {
  Start();
  FillLanguageChooser(&FBox);
  Pick(2);  // "ru" is stored from the start
  EXPECT_EQ(Std(GUIConf.Lang), "ru");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LanguageChooser, KeyboardPickReachesTheHandler) {
  Start();
  FillLanguageChooser(&FBox);
  // The box emits activated itself here, which shows that the handler is really connected.
  QTest::keyClick(&FBox, Qt::Key_Down);
  EXPECT_EQ(FBox.currentIndex(), 1);
  EXPECT_EQ(Std(GUIConf.Lang), "de");
  EXPECT_EQ(Shown(), std::vector<TShownMessage>{kRestartMessage});
}

TEST_F(LanguageChooser, TypedTextStoresNothing) {
  Start();
  FillLanguageChooser(&FBox);
  FBox.lineEdit()->selectAll();
  QTest::keyClicks(FBox.lineEdit(), QStringLiteral("Deutsch"));
  // By default an editable QComboBox adds typed text to its list on Return, so the entries are
  // compared as well as the stored code.
  QTest::keyClick(FBox.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Std(GUIConf.Lang), "ru");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Items(), (QStringList{"English", "German", "Russian"}));
}

TEST_F(LanguageChooser, WithoutAManagerNothingHappens) {
  // Start is not called, so there is no manager. The old entry shows that filling still empties
  // the box.
  FBox.addItem(QStringLiteral("stale"));
  FillLanguageChooser(&FBox);
  EXPECT_EQ(FBox.count(), 0);
  cbbLangChange(1);
  EXPECT_EQ(Std(GUIConf.Lang), "ru");
  EXPECT_TRUE(Shown().empty());
  ApplyStoredLanguage();
}

TEST_F(LanguageChooser, PickOutsideTheListIsIgnored) {
  Start();
  // The three entries have indexes 0 to 2, so 3 is the first one past the end; -1 is Qt's value
  // for no selection.
  cbbLangChange(3);
  cbbLangChange(-1);
  EXPECT_EQ(Std(GUIConf.Lang), "ru");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LanguageChooser, StoredLanguageIsAppliedWhenOffered) {
  Start();
  // There is no French catalog, so the language in use stays English.
  GUIConf.Lang = QStringLiteral("fr");
  ApplyStoredLanguage();
  EXPECT_EQ(Std(GetLanguage()), "en");
  // The code is matched without regard to case, and the lookup below confirms that the Russian
  // catalog is really in use.
  GUIConf.Lang = QStringLiteral("RU");
  ApplyStoredLanguage();
  EXPECT_EQ(Std(GetLanguage()), "ru");
  EXPECT_EQ(Std(Translate(kRestartEnglish)), kRestartRussian);
}

}  // namespace
