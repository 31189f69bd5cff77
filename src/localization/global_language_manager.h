#pragma once
// The process-wide language manager: made first in main, released at its end.
#include <QString>

#include "language_manager_interface.h"

// Makes the manager for the domain "Vantoview" with the catalogs in <executable dir>/locale.
// The first form takes the directory of the running program.
void CreateGlobalLanguageManager();
void CreateGlobalLanguageManager(const QString& executableDirectory);

// Empty before CreateGlobalLanguageManager and after ReleaseGlobalLanguageManager; callers skip
// their use of the manager then.
ILanguageManagerPtr GetGlobalLanguageManager();

void ReleaseGlobalLanguageManager();
