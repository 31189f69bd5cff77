// SPDX-License-Identifier: GPL-3.0-or-later
// The real window in the language of the settings: Russian with the shipped catalog when
// nothing is stored, English with "lang=en".
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "config/config.h"
#include "language_ui/language_chooser.h"
#include "language_ui/qt_translations.h"
#include "localization/global_language_manager.h"
#include "localization/gnugettext.h"
#include "message_box_capture.h"
#include "monitor/filter_bar.h"
#include "monitor/monitor_page.h"
#include "monitor/url_list_model.h"
#include "options/options_page.h"
#include "settings_sandbox.h"
#include "window/keys_dialog.h"
#include "window/main_form.h"

namespace {

std::string Std(const QString& text) { return text.toStdString(); }

struct TWindowText {
  const char* What;
  std::function<QString(TForm1&)> Read;
  const char* English;
  const char* Russian;
};

const TWindowText kTexts[] = {
    {"first tab", [](TForm1& f) { return f.PageControl1->tabText(0); }, "Monitor", "Монитор"},
    {"second tab", [](TForm1& f) { return f.PageControl1->tabText(1); }, "Options", "Настройки"},
    {"chooser label", [](TForm1& f) { return f.tsMonitor->lblLang->text(); }, "Language:", "Язык:"},
    {"clear button name", [](TForm1& f) { return f.tsMonitor->sbURLClear->accessibleName(); },
     "Clear list", "Очистить список"},
    {"clear button hint", [](TForm1& f) { return f.tsMonitor->sbURLClear->toolTip(); },
     "Clear list (Ctrl+L)", "Очистить список (Ctrl+L)"},
    {"filter box", [](TForm1& f) { return f.tsMonitor->FilterBar->edtFilter->placeholderText(); },
     "Filter (Ctrl+F)", "Фильтр (Ctrl+F)"},
    {"menu item", [](TForm1& f) { return f.tsMonitor->miCopyUrl->text(); }, "Copy URL",
     "Копировать URL"},
    {"column title",
     [](TForm1& f) {
       return f.tsMonitor->URLGrid->model()->headerData(1, Qt::Horizontal).toString();
     },
     " Time", " Время"},
    {"group title", [](TForm1& f) { return f.tsOptions->gbInterface->title(); },
     " Vantoview settings ", " Настройки Vantoview "},
    {"check box", [](TForm1& f) { return f.tsOptions->chbCacheOnly->text(); }, "From Cache Only",
     "Только из кэша"},
    {"filter toggle", [](TForm1& f) { return f.tsMonitor->FilterBar->tbFromCache->toolTip(); },
     "Cache only", "Из кэша"},
    {"pause hint", [](TForm1& f) { return f.tsMonitor->sbURLPause->toolTip(); }, "Pause (Space)",
     "Приостановить (Пробел)"},
    {"keys dialog",
     [](TForm1&) {
       return TKeysDialog(TForm1::KeyboardShortcutRows()).tblKeys->item(3, 0)->text();
     },
     "Space", "Пробел"},
    {"status panel", [](TForm1& f) { return f.StatusPanels[4]->text(); }, "no connection    ",
     "нет соединения    "},
    {"window title", [](TForm1& f) { return f.windowTitle(); }, "Vantoview", "Vantoview"},
};

class WindowLanguage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    // A machine without a language of its own: only the settings decide.
    ::setenv("LANG", "C.UTF-8", 1);
    ResetTranslationLayer();
    // The catalogs that the build compiles beside the program.
    CreateGlobalLanguageManager(QStringLiteral(VV_BINARY_DIR));
  }
  void TearDown() override {
    FForm.reset();
    InstallQtTranslations(QStringLiteral("en"));
    ReleaseGlobalLanguageManager();
    ResetTranslationLayer();
  }
  // The program's start: settings from the file in the working directory, then the window.
  TForm1& Start(const char* settings) {
    if (settings != nullptr) {
      QDir().mkpath(QStringLiteral("options"));
      QFile file(GUIConfFilePath());
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(settings);
    }
    LoadGUIConf();
    GUIConf.GUIPort = 1;  // nothing listens there
    // As the program starts: Qt's own texts (key names among them) in the stored language.
    ApplyStoredLanguage();
    InstallQtTranslations(GetLanguage());
    FForm = std::make_unique<TForm1>();
    FForm->show();
    return *FForm;
  }
  QStringList Choices() const {
    QStringList items;
    for (int i = 0; i < FForm->tsMonitor->cbbLang->count(); ++i)
      items << FForm->tsMonitor->cbbLang->itemText(i);
    return items;
  }

  TSettingsSandbox FSettings;
  std::unique_ptr<TForm1> FForm;
};

TEST_F(WindowLanguage, WithoutSettingsTheWindowIsRussian) {
  TForm1& form = Start(nullptr);
  for (const auto& text : kTexts) EXPECT_EQ(Std(text.Read(form)), text.Russian) << text.What;
  EXPECT_EQ(Choices(), (QStringList{"English", "Russian"}));
  EXPECT_EQ(form.tsMonitor->cbbLang->currentIndex(), 1);
}

// In Russian one thing has one name: the list's state and its column, the pane and the filter;
// the filter's toggle is not named like the server's cache-only setting.
TEST_F(WindowLanguage, RussianCallsOneThingByOneName) {
  TForm1& form = Start(nullptr);
  TMonitorPage* page = form.tsMonitor;
  EXPECT_NE(Std(page->FilterBar->tbFromCache->toolTip()),
            Std(form.tsOptions->chbCacheOnly->text()));
  const QString stateColumn =
      page->Model()->headerData(TUrlListModel::colState, Qt::Horizontal).toString().trimmed();
  EXPECT_EQ(Std(stateColumn), "Состояние");
  EXPECT_EQ(Std(stateColumn + ":"), Std(Translate("State:")));  // the details pane's caption
  TUrlData start;
  start.Id = 1;
  start.Url = "http://t/1";
  form.HandleUrlDataBatch(&start, 1);
  const QString running = page->Model()->CellText(0, TUrlListModel::colState);
  EXPECT_EQ(Std(running), "Загрузка");
  EXPECT_EQ(Std(page->FilterBar->tbShowRunning->toolTip()), Std(running));
}

TEST_F(WindowLanguage, StoredEnglishKeepsTheWindowEnglish) {
  TForm1& form = Start("[gui]\nlang=en\n");
  ASSERT_EQ(Std(GUIConf.Lang), "en");
  for (const auto& text : kTexts) EXPECT_EQ(Std(text.Read(form)), text.English) << text.What;
  EXPECT_EQ(Choices(), (QStringList{"English", "Russian"}));
  EXPECT_EQ(form.tsMonitor->cbbLang->currentIndex(), 0);
}

TEST_F(WindowLanguage, StoredLanguageWithoutCatalogLeavesTheStartingOne) {
  TForm1& form = Start("[gui]\nlang=de\n");
  EXPECT_EQ(Std(GetLanguage()), "<unknown>");
  for (const auto& text : kTexts) EXPECT_EQ(Std(text.Read(form)), text.English) << text.What;
  EXPECT_EQ(form.tsMonitor->cbbLang->currentIndex(), 0);
}

// Showing the window again (after a restore, or a change of the stay-on-top style) keeps what
// the user picked for the next start in the box.
TEST_F(WindowLanguage, ShowingTheWindowAgainKeepsThePick) {
  TForm1& form = Start(nullptr);
  TMessageBoxCapture boxes;
  QComboBox* box = form.tsMonitor->cbbLang;
  ASSERT_EQ(box->currentIndex(), 1);
  box->setCurrentIndex(0);
  emit box->activated(0);
  ASSERT_EQ(Std(GUIConf.Lang), "en");
  form.hide();
  form.show();
  EXPECT_EQ(box->currentIndex(), 0);
  form.tsOptions->chbAlwaysOnTop->click();  // re-shows the window with the new style
  EXPECT_EQ(box->currentIndex(), 0);
  EXPECT_EQ(boxes.Take().size(), 1u);  // the restart note, once
}

// The box has its design width at least, beside a right-aligned caption.
TEST_F(WindowLanguage, LanguageBoxKeepsItsWidth) {
  TForm1& form = Start(nullptr);
  EXPECT_GE(form.tsMonitor->cbbLang->width(), 212);
  EXPECT_EQ(form.tsMonitor->cbbLang->minimumWidth(), 212);
  EXPECT_TRUE(form.tsMonitor->lblLang->alignment().testFlag(Qt::AlignRight));
}

}  // namespace
