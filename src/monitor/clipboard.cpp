// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

// Checks for the application before asking Qt for its clipboard, then clears it or sets the text.
void CopyTextToClipboard(const QString& text) {
  if (qGuiApp == nullptr) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return;
  if (text.isEmpty())
    clipboard->clear();
  else
    clipboard->setText(text);
}
