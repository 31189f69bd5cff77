// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process-wide language manager: made first in main, released at its end.
#include <QString>

#include "language_manager_interface.h"

// Where the catalogs of a program in this directory are: locale/ beside it when it has one (the
// build folder), else share/locale of the prefix it is installed under (bin/../share/locale).
QString CatalogDirectory(const QString& executableDirectory);

// Makes the manager for the domain "Vantoview" with the catalogs in CatalogDirectory().
// The first form takes the directory of the running program.
void CreateGlobalLanguageManager();
void CreateGlobalLanguageManager(const QString& executableDirectory);

// Empty before CreateGlobalLanguageManager and after ReleaseGlobalLanguageManager; callers skip
// their use of the manager then.
ILanguageManagerPtr GetGlobalLanguageManager();

void ReleaseGlobalLanguageManager();
