// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's message box: what ShowMessageBox shows once the application is running.
#include <QString>

#include <memory>

#include "utils/utils.h"

class QMessageBox;

// The box: the text as plain text, the title, the icon of its kind, one translated OK button.
std::unique_ptr<QMessageBox> MakeMessageDialog(const QString& text, const QString& title,
                                               TMessageKind kind);

// Shows that box and waits until the user closes it.
void ShowMessageDialog(const QString& text, const QString& title, TMessageKind kind);
