// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own texts (the edit boxes' context menu, standard dialog buttons) in the language in use,
// from the catalogs Qt ships (Debian: qt6-translations-l10n).
#include <QString>

// Loads Qt's catalog for the language and installs it in the application, replacing one loaded
// before. Returns false when Qt has none for it: Qt's texts then stay English, silently. The few
// texts Qt's catalogs lack come from the program's own, in whatever language is in use.
bool InstallQtTranslations(const QString& languageCode);
