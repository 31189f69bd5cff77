#include "message_dialog.h"

#include <QMessageBox>
#include <QPushButton>

#include "localization/gnugettext.h"

void ShowMessageDialog(const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setText(TranslateResourceString("OK"));
  box.exec();
}
