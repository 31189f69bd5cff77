// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_dialog.h"

#include <QMessageBox>
#include <QPushButton>

#include "localization/gnugettext.h"

// Builds the box in one function and runs it modally in the other; whoever calls the first owns
// the box.
std::unique_ptr<QMessageBox> MakeMessageDialog(const QString& text, const QString& title,
                                               TMessageKind kind) {
  const QMessageBox::Icon icon = kind == TMessageKind::Information ? QMessageBox::Information
                                 : kind == TMessageKind::Warning   ? QMessageBox::Warning
                                                                   : QMessageBox::NoIcon;
  auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::Ok);
  // Under Qt's default AutoText, a text that looks like HTML would be rendered as markup.
  box->setTextFormat(Qt::PlainText);
  box->button(QMessageBox::Ok)->setText(TranslateResourceString("OK"));
  return box;
}

void ShowMessageDialog(const QString& text, const QString& title, TMessageKind kind) {
  // The temporary pointer lives until exec() returns, then deletes the box.
  MakeMessageDialog(text, title, kind)->exec();
}
