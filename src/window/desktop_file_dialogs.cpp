// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_file_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "utils/file_dialogs.h"

namespace {

// Connects the save-file and folder-opening hooks to Qt's file dialog and the desktop's URL
// handler. InstallDesktopFileDialogs must run before the hooks are used for these to answer. A
// cancelled dialog yields a default-constructed answer.
TSaveFileAnswer AskWithFileDialog(const TSaveFileRequest& request) {
  QFileDialog dialog(request.Parent, request.Caption);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(request.Filters);
  dialog.selectFile(request.Suggested);
  // Added before the dialog asks whether to replace a file: it asks of the name that is written.
  dialog.setDefaultSuffix(request.Suffixes.value(0));
  // Filters and Suffixes are matched by index. An unknown filter gives index -1, for which value()
  // returns an empty suffix, so nothing is appended.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    dialog.setDefaultSuffix(request.Suffixes.value(request.Filters.indexOf(filter)));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return {dialog.selectedFiles().constFirst(),
          std::max(0, static_cast<int>(request.Filters.indexOf(dialog.selectedNameFilter())))};
}

}  // namespace

void InstallDesktopFileDialogs() {
  SetSaveFileNameFunc(&AskWithFileDialog);
  SetFolderOpenerFunc(
      [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
}
