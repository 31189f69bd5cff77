// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two ways the program hands a choice to the desktop: asking where to save a file, and
// showing a folder in the file manager. Like the message box, each goes through one replaceable
// function: the window installs the desktop's at start; tests script the answers instead of
// blocking on a dialog.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

struct TSaveFileRequest {
  QWidget* Parent = nullptr;
  QString Caption;
  QString Suggested;    // the file name, or path, offered
  QStringList Filters;  // "CSV table (*.csv)", …; the first is offered first
  // Per filter, the extension a name typed without one gets ("csv"). The desktop's dialog adds
  // it before it asks whether to replace a file of that name.
  QStringList Suffixes;
};

struct TSaveFileAnswer {
  QString Path;    // empty: the user cancelled
  int Filter = 0;  // the index of the filter chosen
};

using TSaveFileNameFunc = std::function<TSaveFileAnswer(const TSaveFileRequest& request)>;
// False when the desktop could not show it.
using TFolderOpenerFunc = std::function<bool(const QString& folder)>;

void SetSaveFileNameFunc(TSaveFileNameFunc func);
void SetFolderOpenerFunc(TFolderOpenerFunc func);

// Without an installed function nothing is asked (as if cancelled) and no folder opens. A name
// without an extension gets its filter's suffix.
TSaveFileAnswer AskSaveFileName(const TSaveFileRequest& request);
bool OpenFolder(const QString& folder);

// Asks where to save a PNG picture, offering prefix-<date>-<time>.png in folder (the user's
// pictures the first time); a name without an extension gets ".png". Empty: cancelled. folder
// becomes the chosen one, for the next time.
QString AskPictureFileName(QWidget* parent, const QString& caption, const QString& prefix,
                           QString& folder);
