// SPDX-License-Identifier: GPL-3.0-or-later
#include "language_manager.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

#include "framework/list_errors.h"
#include "gnugettext.h"
#include "language_list_static.h"
#include "languages_ex.h"

namespace {

const QString kEmbeddedPrefix = QStringLiteral("locale_");
const QString kCatalogSuffix = QStringLiteral(".mo");

// Catalog data carried inside the program: resource items at the root of the program's
// resources. This build carries none.
QStringList EmbeddedCatalogItems() {
  return QDir(QStringLiteral(":/")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

// Entries of the directory, alphabetically: the system lists them in no particular order.
QStringList DirectoryEntries(const QString& directory) {
  if (directory.isEmpty()) return {};
  return QDir(directory).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
      QDir::Name | QDir::IgnoreCase);
}

bool IsCatalogName(const QString& name) {
  return name.endsWith(kCatalogSuffix, Qt::CaseInsensitive);
}

// The flat catalog <code>.mo in the directory, found the way a file system that ignores case
// finds it: ru.mo stands for RU as well.
QString FlatCatalogFile(const QString& directory, const QString& code) {
  if (directory.isEmpty() || code.isEmpty()) return {};
  const QString name = code + kCatalogSuffix;
  if (QFileInfo(directory + name).isFile()) return directory + name;
  for (const QString& entry : DirectoryEntries(directory))
    if (entry.compare(name, Qt::CaseInsensitive) == 0 && QFileInfo(directory + entry).isFile())
      return directory + entry;
  return {};
}

}  // namespace

QStringList EmbeddedCatalogCodes(const QStringList& itemNames) {
  QStringList codes;
  for (const QString& item : itemNames) {
    if (!item.startsWith(kEmbeddedPrefix, Qt::CaseInsensitive)) continue;
    const QString rest = item.mid(kEmbeddedPrefix.size());
    const qsizetype end = rest.indexOf(QLatin1Char('_'));
    if (end <= 0) continue;  // no further "_", or one right after the prefix
    const QString code = rest.left(end);
    if (!codes.contains(code)) codes.append(code);
  }
  return codes;
}

TLanguageManager::TLanguageManager(const QString& domain, const QString& localeDirectory) {
  FDomain = domain;
  if (!FDomain.isEmpty()) {
    RegisterComponentDomain(FDomain);
    RegisterResourceStringDomain(FDomain);
  } else {
    FDomain = QStringLiteral("default");
  }

  FLocaleDirectory = localeDirectory;
  if (!FLocaleDirectory.isEmpty()) {
    if (!FLocaleDirectory.endsWith(QLatin1Char('/'))) FLocaleDirectory += QLatin1Char('/');
    BindDomainToDirectory(FDomain, FLocaleDirectory);
  }

  SelectTextDomain(FDomain);

  FDefaultCode = QStringLiteral("en");
  FHasFlatCatalogs = false;

  // Texts that are no user texts. Fonts are never objects of a window tree here; the other
  // names are kept for windows that bring such properties.
  IgnoreClass(QStringLiteral("QFont"));
  IgnoreClassProperty(QStringLiteral("QAction"), QStringLiteral("Category"));
  IgnoreClassProperty(QStringLiteral("QWidget"), QStringLiteral("HelpKeyword"));
  IgnoreClassProperty(QStringLiteral("QWidget"), QStringLiteral("ImeName"));
  IgnoreClassProperty(QStringLiteral("QFileDialog"), QStringLiteral("defaultSuffix"));

  BuildLanguageList();
}

void TLanguageManager::BuildLanguageList() {
  const TLanguagesEx locales;
  QStringList offered;
  const auto merge = [&](const QStringList& candidates) {
    for (const QString& code : candidates) {
      const TLocaleId id = locales.GetLocaleIdByCode(code);
      if (id == 0 || offered.contains(code, Qt::CaseInsensitive)) continue;
      FNames.append(locales.GetNameByLocaleId(id));
      offered.append(code);
    }
  };

  merge({FDefaultCode});

  merge(EmbeddedCatalogCodes(EmbeddedCatalogItems()));

  QStringList flat;
  for (const QString& entry : DirectoryEntries(FLocaleDirectory)) {
    if (!IsCatalogName(entry)) continue;
    FHasFlatCatalogs = true;
    flat.append(QString(entry).remove(kCatalogSuffix, Qt::CaseInsensitive));
  }
  merge(flat);

  QStringList directories;
  ListDomainLanguages(FDomain, directories);
  merge(directories);

  FLanguageList = std::make_shared<TLanguageListStatic>(offered);

  ReconcileStartingLanguage();
}

void TLanguageManager::ReconcileStartingLanguage() {
  const QString current = GetLanguage();
  int index = 0;
  if (!FLanguageList->FindCode(current, index)) {
    const TLanguagesEx locales;
    SetLanguage(locales.GetCodeByLocaleId(locales.GetLocaleIdByCode(current)));
  }
  // The flat catalog of the language in use serves it from the start, whether or not the list
  // already held its code.
  BindFlatCatalog(GetLanguage());
}

void TLanguageManager::BindFlatCatalog(const QString& code) {
  if (!FHasFlatCatalogs) return;
  const QString file = FlatCatalogFile(FLocaleDirectory, code);
  if (!file.isEmpty()) {
    BindDomainToFile(FDomain, file);
    FFileBound = true;
  } else if (FFileBound) {
    BindDomainToDirectory(FDomain, FLocaleDirectory);
    FFileBound = false;
  }
}

int TLanguageManager::GetCurrentIndex() const {
  int index = 0;
  if (FLanguageList->FindCode(GetLanguage(), index)) return index;
  return 0;
}

QString TLanguageManager::GetCurrentCode() const {
  return FLanguageList->GetCode(GetCurrentIndex());
}

void TLanguageManager::SetCurrentIndex(int index) {
  const QString previous = GetLanguage();
  SetLanguage(index < 0 ? FDefaultCode : FLanguageList->GetCode(index));
  const QString now = GetLanguage();
  if (now == previous) return;
  BindFlatCatalog(now);
  DoChangeNotify();
}

void TLanguageManager::SetCurrentCode(const QString& code) {
  int index = 0;
  if (FLanguageList->FindCode(code, index)) SetCurrentIndex(index);
}

ILanguageListStaticPtr TLanguageManager::GetLanguageList() const { return FLanguageList; }

QString TLanguageManager::GetLanguageName(int index) const {
  if (index < 0 || index >= FNames.size()) RaiseListIndexError(index);
  return FNames[index];
}
