// SPDX-License-Identifier: GPL-3.0-or-later
#include "language_chooser.h"

#include <QComboBox>

#include "config/config.h"
#include "localization/global_language_manager.h"
#include "localization/gnugettext.h"
#include "utils/utils.h"

namespace {

// Connects a combo box with the language manager and the stored GUIConf.Lang. RunLanguage holds an
// override for the current run, which must be set before ApplyStoredLanguage to count there. A
// user's pick goes to cbbLangChange, which stores the code but leaves the manager's current
// language alone. Box rows and the manager's language list share the same indexes.
QString& RunLanguage() {
  static QString code;
  return code;
}

}  // namespace

void SetLanguageForThisRun(const QString& code) { RunLanguage() = code; }

void ApplyStoredLanguage() {
  const ILanguageManagerPtr manager = GetGlobalLanguageManager();
  if (!manager) return;
  int index = 0;
  const QString code = RunLanguage().isEmpty() ? GUIConf.Lang : RunLanguage();
  // A code that is not in the list leaves the manager's current language in place; the locale
  // below is set either way.
  if (manager->GetLanguageList()->FindCode(code, index)) manager->SetCurrentIndex(index);
  // Numbers in the window's own texts follow the language they stand in.
  QLocale::setDefault(LocaleOfLanguage(GetLanguage()));
}

void ConnectLanguageChooser(QComboBox* cbbLang) {
  cbbLang->setInsertPolicy(QComboBox::NoInsert);
  // activated comes from the user only: never from filling the box or setting its selection.
  QObject::connect(cbbLang, &QComboBox::activated, cbbLang,
                   [](int index) { cbbLangChange(index); });
}

void FillLanguageChooser(QComboBox* cbbLang) {
  // Cleared before the manager is checked, so without a manager the box ends up empty, and a
  // second fill adds no duplicates.
  cbbLang->clear();
  const ILanguageManagerPtr manager = GetGlobalLanguageManager();
  if (!manager) return;
  const int count = manager->GetLanguageList()->GetCount();
  // Added in list order, so that row i is language i; the selection below and cbbLangChange rely
  // on this.
  for (int i = 0; i < count; ++i) cbbLang->addItem(manager->GetLanguageName(i));
  cbbLang->setCurrentIndex(manager->GetCurrentIndex());
}

void cbbLangChange(int sel) {
  const ILanguageManagerPtr manager = GetGlobalLanguageManager();
  if (!manager) return;
  const ILanguageListStaticPtr list = manager->GetLanguageList();
  // Guards GetCode: with three languages only 0 to 2 pass, and -1 for no selection is dropped.
  if (sel < 0 || sel >= list->GetCount()) return;
  if (sel == manager->GetCurrentIndex()) return;
  const QString code = list->GetCode(sel);
  // Picking the stored language again shows no second message.
  if (code == GUIConf.Lang) return;
  GUIConf.Lang = code;
  ShowMessageBox(Translate("Changes will take effect after restarting the program."),
                 TranslateResourceString("Information"), TMessageKind::Information);
}
