// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language chooser at the bottom right of the Monitor page, and the stored language applied
// while the window is built. A new choice goes into GUIConf.Lang and shows at the next start.
#include <QString>

class QComboBox;

// The window's constructor, before it translates itself: makes GUIConf.Lang the language in
// use when the manager offers it, or the language the command line asked for this run.
void ApplyStoredLanguage();
// --lang: the language of this run; GUIConf.Lang, and what the chooser stores, stay as they are.
void SetLanguageForThisRun(const QString& code);

// Lets the box report the user's picks to cbbLangChange. Typed text never becomes an entry.
void ConnectLanguageChooser(QComboBox* cbbLang);

// FormShow: the English names of the offered languages, the one in use selected. Filling never
// reaches cbbLangChange.
void FillLanguageChooser(QComboBox* cbbLang);

// The user picked entry sel (below 0: nothing picked). Stores the code and tells the user once
// that the choice applies at the next start; the language in use and a code already stored
// change nothing.
void cbbLangChange(int sel);
