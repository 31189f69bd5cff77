/*
 * Keeps the language manager that the whole program shares. Creating it builds a manager over the
 * locale folder under the given directory and replaces any earlier one. Before creation and after
 * release the getter returns null, so callers have to check.
 */
#include "u_GlobalLanguageManager.h"

#include <memory>

#include "gnugettext.h"
#include "u_LanguageManager.h"

namespace {

ILanguageManagerPtr& GlobalManager() {
  static ILanguageManagerPtr manager;
  return manager;
}

}  // namespace

void CreateGlobalLanguageManager() { CreateGlobalLanguageManager(ExecutableDirectory()); }

void CreateGlobalLanguageManager(const QString& executableDirectory) {
  QString directory = executableDirectory;
  if (!directory.endsWith(QLatin1Char('/'))) directory += QLatin1Char('/');
  GlobalManager() =
      std::make_shared<TLanguageManager>(QStringLiteral("Vantoview"), directory + "locale");
}

ILanguageManagerPtr GetGlobalLanguageManager() { return GlobalManager(); }

void ReleaseGlobalLanguageManager() { GlobalManager().reset(); }
