// SPDX-License-Identifier: GPL-3.0-or-later
#include "global_language_manager.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

#include "gnugettext.h"
#include "language_manager.h"

namespace {

// Keeps the process's one language manager in a function-local static, empty until a create call
// fills it; getting it hands out a shared pointer, so a holder's manager outlives the release
// here.
ILanguageManagerPtr& GlobalManager() {
  static ILanguageManagerPtr manager;
  return manager;
}

}  // namespace

void CreateGlobalLanguageManager() { CreateGlobalLanguageManager(ExecutableDirectory()); }

QString CatalogDirectory(const QString& executableDirectory) {
  const QDir beside(executableDirectory);
  const QString local = beside.filePath(QStringLiteral("locale"));
  // A folder, not just a name: installed in /usr/bin, /usr/bin/locale is glibc's program.
  if (QFileInfo(local).isDir()) return local;
  // cleanPath folds the ".." in the text alone: /usr/bin gives /usr/share/locale.
  const QString installed = QDir::cleanPath(beside.filePath(QStringLiteral("../share/locale")));
  // With neither folder present the answer is still the path beside the program, so callers may
  // get a directory that does not exist.
  return QFileInfo(installed).isDir() ? installed : local;
}

void CreateGlobalLanguageManager(const QString& executableDirectory) {
  GlobalManager() = std::make_shared<TLanguageManager>(QStringLiteral("Vantoview"),
                                                       CatalogDirectory(executableDirectory));
}

ILanguageManagerPtr GetGlobalLanguageManager() { return GlobalManager(); }

void ReleaseGlobalLanguageManager() { GlobalManager().reset(); }
