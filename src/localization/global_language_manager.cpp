// SPDX-License-Identifier: GPL-3.0-or-later
#include "global_language_manager.h"

#include <QDir>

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

QString CatalogDirectory(const QString& executableDirectory) {
  const QDir beside(executableDirectory);
  if (beside.exists(QStringLiteral("locale"))) return beside.filePath(QStringLiteral("locale"));
  const QString installed = QDir::cleanPath(beside.filePath(QStringLiteral("../share/locale")));
  return QDir(installed).exists() ? installed : beside.filePath(QStringLiteral("locale"));
}

void CreateGlobalLanguageManager(const QString& executableDirectory) {
  GlobalManager() = std::make_shared<TLanguageManager>(QStringLiteral("Vantoview"),
                                                       CatalogDirectory(executableDirectory));
}

ILanguageManagerPtr GetGlobalLanguageManager() { return GlobalManager(); }

void ReleaseGlobalLanguageManager() { GlobalManager().reset(); }
