// SPDX-License-Identifier: GPL-3.0-or-later
#include "masked_edit.h"

TMaskedEdit::TMaskedEdit(QWidget* parent) : QLineEdit(parent) {
  setInputMask(QStringLiteral("00000; "));
}

QString TMaskedEdit::MaskedText() const {
  // With a mask and normal echo, the displayed text is every position, blanks included.
  return displayText();
}
