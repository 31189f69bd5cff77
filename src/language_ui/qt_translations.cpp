// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

#include "localization/gnugettext.h"

namespace {

// Qt's texts that its own catalogs leave out (6.4: the file dialog's type column, "Folder"),
// answered from the program's catalog in the language in use.
constexpr char kGapContext[] = "QAbstractFileIconProvider";
// TRANSLATORS: what the file dialog's "Type" column says of a drive, a folder, a symbolic link
// and anything else that is no regular file.
[[maybe_unused]] const QString kGapTexts[] = {N_("Drive"), N_("Folder"), N_("Shortcut"),
                                              N_("Unknown")};

class TQtCatalogGaps : public QTranslator {
 public:
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    if (context == nullptr || sourceText == nullptr || qstrcmp(context, kGapContext) != 0)
      return {};
    QString translated = Translate(sourceText);
    return translated == QLatin1String(sourceText) ? QString() : translated;
  }
};

}  // namespace

bool InstallQtTranslations(const QString& languageCode) {
  static std::unique_ptr<QTranslator> installed;
  static std::unique_ptr<QTranslator> gaps;
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  // Again for each application object: the command line is read under one of its own.
  if (!gaps) gaps = std::make_unique<TQtCatalogGaps>();
  QCoreApplication::removeTranslator(gaps.get());
  QCoreApplication::installTranslator(gaps.get());
  auto translator = std::make_unique<QTranslator>();
  // qtbase_pt_BR.qm for "pt_br", then qtbase_pt.qm: the locale supplies the spellings.
  if (!translator->load(QLocale(languageCode), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  installed = std::move(translator);
  return true;
}
