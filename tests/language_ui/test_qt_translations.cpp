// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts follow the language in use, from the catalogs Qt ships.
#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTranslator>

#include "language_ui/qt_translations.h"
#include "localization/gnugettext.h"

namespace {

QString Undo() { return QCoreApplication::translate("QLineEdit", "&Undo"); }

TEST(QtTranslations, RussianFromQtsCatalogThenBackToEnglish) {
  ASSERT_EQ(Undo(), "&Undo");
  ASSERT_TRUE(InstallQtTranslations(QStringLiteral("ru")));
  EXPECT_NE(Undo(), "&Undo");
  EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"),
            QString::fromUtf8("Выделить всё"));
  // No catalog for this language: Qt's texts are English again, and nothing else happens.
  EXPECT_FALSE(InstallQtTranslations(QStringLiteral("xx")));
  EXPECT_EQ(Undo(), "&Undo");
}

// Qt's catalog has no Russian for the file dialog's "Folder"; the program's own fills the gap,
// in the language the program uses, and leaves Qt's other texts to Qt.
TEST(QtTranslations, TheFileDialogsTypesComeFromTheProgramsCatalog) {
  QTranslator qtOnly;
  ASSERT_TRUE(qtOnly.load(QLocale(QStringLiteral("ru")), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
  EXPECT_TRUE(qtOnly.translate("QAbstractFileIconProvider", "Folder").isEmpty());

  ResetTranslationLayer();
  BindDomainToDirectory(QStringLiteral("Vantoview"), QStringLiteral(VV_BINARY_DIR "/locale/"));
  SelectTextDomain(QStringLiteral("Vantoview"));
  SetLanguage(QStringLiteral("ru"));
  ASSERT_TRUE(InstallQtTranslations(QStringLiteral("ru")));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QAbstractFileIconProvider icons;
  EXPECT_EQ(icons.type(QFileInfo(dir.path())), QString::fromUtf8("Папка"));
  EXPECT_EQ(Undo(), QString::fromUtf8("&Отменить действие"));  // still Qt's own

  SetLanguage(QStringLiteral("en"));
  EXPECT_FALSE(InstallQtTranslations(QStringLiteral("xx")));
  EXPECT_EQ(icons.type(QFileInfo(dir.path())), "Folder");
  ResetTranslationLayer();
}

}  // namespace
