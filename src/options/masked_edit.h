// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A port box: five optional digits (Qt's mask character 0), an empty position reads as a blank.
#include <QLineEdit>

// QLineEdit::text() drops the blanks of a mask ("12 34" reads "1234"), so the five-position
// text, blanks included, is read with MaskedText().
class TMaskedEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TMaskedEdit(QWidget* parent = nullptr);
  QString MaskedText() const;  // e.g. "8080 " after 8080 was typed from the left
};
