// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's save dialog behind the file dialog hook: a name typed without an extension is
// checked for replacing under the name that will be written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "utils/file_dialogs.h"
#include "window/desktop_file_dialogs.h"

namespace {

TEST(DesktopFileDialogs, ANameWithoutExtensionIsAskedAboutUnderItsSuffix) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile existing(dir.filePath(QStringLiteral("chart.png")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  InstallDesktopFileDialogs();

  QString question;
  QString suffix;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    suffix = dialog->defaultSuffix();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("chart"));
    // The question whether to replace: answered no, which leaves the dialog open.
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        question = box->text();
        box->button(QMessageBox::No)->click();
      }
    });
    static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    dialog->reject();
  });
  TSaveFileRequest request;
  request.Suggested = dir.filePath(QStringLiteral("other.png"));
  request.Filters = {QStringLiteral("PNG images (*.png)")};
  request.Suffixes = {QStringLiteral("png")};
  const TSaveFileAnswer answer = AskSaveFileName(request);

  EXPECT_EQ(suffix, "png");
  EXPECT_TRUE(question.contains(QStringLiteral("chart.png"))) << question.toStdString();
  EXPECT_TRUE(answer.Path.isEmpty()) << answer.Path.toStdString();
  EXPECT_TRUE(QFile::exists(existing.fileName()));
}

}  // namespace
