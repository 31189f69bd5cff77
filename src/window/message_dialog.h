#pragma once
// The program's message box: what ShowMessageBox shows once the application is running.
#include <QString>

// A modal box with the text as plain text, the title, and one translated OK button.
void ShowMessageDialog(const QString& text, const QString& title);
