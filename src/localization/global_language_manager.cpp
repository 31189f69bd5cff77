#include "global_language_manager.h"

#include <memory>

#include "gnugettext.h"
#include "language_manager.h"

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
