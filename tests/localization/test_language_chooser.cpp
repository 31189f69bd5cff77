// The language chooser on a bare drop-down box, over a global manager with real catalogs, and
// the stored language applied while the window is built.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <vector>

#include "catalog_files.h"
#include "config.h"
#include "gnugettext.h"
#include "language_chooser.h"
#include "qt_app.h"
#include "u_GlobalLanguageManager.h"
#include "utils.h"

namespace {

// Drives the chooser with three separate values in play: the language in use, held by the global
// manager; the stored one in GUIConf.Lang; and the entry selected in the box. SetUp connects the
// box, Start creates the manager over the temporary catalogs, FillLanguageChooser loads the names,
// and a pick then arrives through the box's activated signal. Messages go into a list instead of a
// dialog. The configuration, manager, translation layer and message function are global, so
// TearDown puts them back after each test.
const char kRestartEnglish[] = "Changes will take effect after restarting the program.";
const char kRestartRussian[] = "Изменения вступят в силу после перезапуска программы.";

struct TShown {
  std::string text;
  std::string title;
  bool operator==(const TShown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print both texts when a
// comparison fails.
void PrintTo(const TShown& m, std::ostream* os) { *os << "{" << m.text << " | " << m.title << "}"; }

class LanguageChooser : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    WriteCatalog(Locale("ru"), {{kRestartEnglish, kRestartRussian}, {"Information", "Информация"}});
    WriteCatalog(Locale("de"), {{"Information", "Hinweis"}});
    // The function captures the fixture, so TearDown must remove it before the fixture is
    // destroyed.
    SetMessageBoxFunc([this](const QString& text, const QString& title) {
      shown_.push_back({Std(text), Std(title)});
    });
    GUIConf = TGUIConf();  // stored language "ru"
    // A QComboBox has a line edit only while it is editable; the typing test needs one.
    box_.setEditable(true);
    ConnectLanguageChooser(&box_);
  }
  void TearDown() override {
    SetMessageBoxFunc(nullptr);
    ReleaseGlobalLanguageManager();
    ResetTranslationLayer();
    GUIConf = TGUIConf();
  }

  QString Locale(const char* code) const {
    return dir_.path() + QStringLiteral("/locale/") + QLatin1String(code) +
           QStringLiteral("/LC_MESSAGES/Vantoview.mo");
  }
  // The program's start: LANG as given, the manager over <dir>/locale.
  void Start(const char* lang = "en_US.UTF-8") {
    // LANG has to be set before the manager is created, because the language in use at the start
    // follows from it.
    TScopedEnv env("LANG", lang);
    ResetTranslationLayer();
    CreateGlobalLanguageManager(dir_.path());
  }
  QStringList Items() const {
    QStringList items;
    for (int i = 0; i < box_.count(); ++i) items << box_.itemText(i);
    return items;
  }
  // The user picks entry i from the list.
  void Pick(int i) {
    box_.setCurrentIndex(i);
    // Changing the index from code does not emit activated, which Qt keeps for user action, so the
    // signal is sent by hand.
    emit box_.activated(i);
  }
  // Taking the list also empties it, so each check sees just the messages since the previous one.
  std::vector<TShown> Shown() { return std::exchange(shown_, {}); }

  QTemporaryDir dir_;
  QComboBox box_;
  std::vector<TShown> shown_;
};

const TShown kRestartMessage{kRestartEnglish, "Information"};

TEST_F(LanguageChooser, ShowingFillsTheNamesAndSelectsTheLanguageInUse) {
  Start();
  FillLanguageChooser(&box_);
  FillLanguageChooser(&box_);  // shown again: filled anew, not appended
  EXPECT_EQ(Items(), (QStringList{"English", "German", "Russian"}));
  EXPECT_EQ(box_.currentIndex(), 0);
  EXPECT_TRUE(Shown().empty());
  // Stored is "ru" while English is selected: the selection follows the language in use, and
  // filling the box stores nothing.
  EXPECT_EQ(Std(GUIConf.Lang), "ru");

  GetGlobalLanguageManager()->SetCurrentCode(QStringLiteral("ru"));
  FillLanguageChooser(&box_);
  EXPECT_EQ(box_.currentIndex(), 2);
  EXPECT_EQ(Std(box_.currentText()), "Russian");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LanguageChooser, LanguageInUseThatIsNotOfferedSelectsTheFirstEntry) {
  // German is offered as "de" at index 1, yet de_AT does not fall back to it; index 0 is selected.
  Start("de_AT.UTF-8");
  FillLanguageChooser(&box_);
  EXPECT_EQ(box_.currentIndex(), 0);
}

TEST_F(LanguageChooser, OnlyEnglishOffered) {
  // The catalogs go before Start, so the manager is created with no translations to find.
  QDir(dir_.path() + QStringLiteral("/locale")).removeRecursively();
  Start();
  FillLanguageChooser(&box_);
  EXPECT_EQ(Items(), (QStringList{"English"}));
  EXPECT_EQ(box_.currentIndex(), 0);
}

TEST_F(LanguageChooser, NewPickIsStoredAndAnnouncedOnceInTheLanguageInUse) {
  Start();
  FillLanguageChooser(&box_);
  // German is neither in use (en) nor stored (ru), so the pick is stored and announced.
  Pick(1);
  EXPECT_EQ(Std(GUIConf.Lang), "de");
  EXPECT_EQ(Shown(), std::vector<TShown>{kRestartMessage});
  EXPECT_EQ(GetGlobalLanguageManager()->GetCurrentIndex(), 0);  // shows at the next start
  EXPECT_EQ(Std(GetLanguage()), "en");

  Pick(1);  // the stored one again
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Std(GUIConf.Lang), "de");

  // With Russian now in use and "de" stored, picking English is a change again, and the message
  // comes in Russian.
  GetGlobalLanguageManager()->SetCurrentCode(QStringLiteral("ru"));
  Pick(0);
  EXPECT_EQ(Std(GUIConf.Lang), "en");
  EXPECT_EQ(Shown(), (std::vector<TShown>{{kRestartRussian, "Информация"}}));
}

TEST_F(LanguageChooser, PickingTheLanguageInUseDoesNothing) {
  Start();
  FillLanguageChooser(&box_);
  Pick(1);
  ASSERT_EQ(Shown().size(), 1u);
  Pick(0);  // English is in use: the earlier pick stays stored
  EXPECT_EQ(Std(GUIConf.Lang), "de");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LanguageChooser, PickingTheStoredLanguageShowsNothing) {
  Start();
  FillLanguageChooser(&box_);
  Pick(2);  // "ru" is stored from the start
  EXPECT_EQ(Std(GUIConf.Lang), "ru");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LanguageChooser, KeyboardPickReachesTheHandler) {
  Start();
  FillLanguageChooser(&box_);
  // Here Qt emits activated itself, so the connection is tested without the hand-sent signal of
  // Pick.
  QTest::keyClick(&box_, Qt::Key_Down);
  EXPECT_EQ(box_.currentIndex(), 1);
  EXPECT_EQ(Std(GUIConf.Lang), "de");
  EXPECT_EQ(Shown(), std::vector<TShown>{kRestartMessage});
}

TEST_F(LanguageChooser, TypedTextStoresNothing) {
  Start();
  FillLanguageChooser(&box_);
  box_.lineEdit()->selectAll();
  QTest::keyClicks(box_.lineEdit(), QStringLiteral("Deutsch"));
  // By default Return in an editable box adds the typed text as a new item, so the item list is
  // checked as well as the stored language.
  QTest::keyClick(box_.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Std(GUIConf.Lang), "ru");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Items(), (QStringList{"English", "German", "Russian"}));
}

TEST_F(LanguageChooser, WithoutAManagerNothingHappens) {
  // Start is not called, so no manager exists; the old entry shows that the box is still cleared.
  box_.addItem(QStringLiteral("stale"));
  FillLanguageChooser(&box_);
  EXPECT_EQ(box_.count(), 0);
  cbbLangChange(1);
  EXPECT_EQ(Std(GUIConf.Lang), "ru");
  EXPECT_TRUE(Shown().empty());
  ApplyStoredLanguage();
}

TEST_F(LanguageChooser, PickOutsideTheListIsIgnored) {
  Start();
  // Three languages give the indexes 0 to 2, so 3 is just past the end; -1 is Qt's index for no
  // selection.
  cbbLangChange(3);
  cbbLangChange(-1);
  EXPECT_EQ(Std(GUIConf.Lang), "ru");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LanguageChooser, StoredLanguageIsAppliedWhenOffered) {
  Start();
  GUIConf.Lang = QStringLiteral("fr");
  ApplyStoredLanguage();
  EXPECT_EQ(Std(GetLanguage()), "en");
  // The code matches "ru" regardless of case, and the language in use is then reported in the
  // list's spelling.
  GUIConf.Lang = QStringLiteral("RU");
  ApplyStoredLanguage();
  EXPECT_EQ(Std(GetLanguage()), "ru");
  EXPECT_EQ(Std(Translate(kRestartEnglish)), kRestartRussian);
}

}  // namespace
