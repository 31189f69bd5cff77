// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Offers the languages that have catalogs in the locale directory (English always), binds the
// program's text domain to them and switches the translation layer's current language.
#include <QString>
#include <QStringList>

#include "framework/changeable_base.h"
#include "language_manager_interface.h"

class TLanguageManager : public TChangeableBase, public ILanguageManager {
 public:
  // domain: the text domain ("default" when empty); localeDirectory: where the catalogs are,
  // flat <code>.mo or <code>/LC_MESSAGES/<domain>.mo; empty for none.
  TLanguageManager(const QString& domain, const QString& localeDirectory);

  QString GetCurrentCode() const override;
  void SetCurrentCode(const QString& code) override;
  int GetCurrentIndex() const override;
  void SetCurrentIndex(int index) override;
  ILanguageListStaticPtr GetLanguageList() const override;
  QString GetLanguageName(int index) const override;

  // True when the locale directory held an entry named *.mo at construction.
  bool HasFlatCatalogs() const { return FHasFlatCatalogs; }

 private:
  void BuildLanguageList();
  void ReconcileStartingLanguage();
  // Binds the domain to the flat catalog of code when there is one. Otherwise a file binding
  // made for an earlier language is dropped, so the directory catalogs serve the new one.
  void BindFlatCatalog(const QString& code);

  ILanguageListStaticPtr FLanguageList;
  QString FDefaultCode;
  QString FDomain;
  QStringList FNames;
  QString FLocaleDirectory;  // with a trailing "/", or empty
  bool FHasFlatCatalogs = false;
  bool FFileBound = false;
};

// The codes named by embedded catalog items "locale_<code>_...": the prefix is matched without
// regard to case and stripped once; an item without a further "_", or with "_" right after the
// prefix, names nothing. Each code once, in the order of the items.
QStringList EmbeddedCatalogCodes(const QStringList& itemNames);
