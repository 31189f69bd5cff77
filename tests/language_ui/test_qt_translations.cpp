// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts follow the language in use, from the catalogs Qt ships.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "language_ui/qt_translations.h"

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

}  // namespace
