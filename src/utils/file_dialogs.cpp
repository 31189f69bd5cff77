// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_dialogs.h"

namespace {

TSaveFileNameFunc& SaveFileNameFunc() {
  static TSaveFileNameFunc func;
  return func;
}

TFolderOpenerFunc& FolderOpenerFunc() {
  static TFolderOpenerFunc func;
  return func;
}

}  // namespace

void SetSaveFileNameFunc(TSaveFileNameFunc func) { SaveFileNameFunc() = std::move(func); }
void SetFolderOpenerFunc(TFolderOpenerFunc func) { FolderOpenerFunc() = std::move(func); }

TSaveFileAnswer AskSaveFileName(const TSaveFileRequest& request) {
  const TSaveFileNameFunc& func = SaveFileNameFunc();
  return func ? func(request) : TSaveFileAnswer();
}

bool OpenFolder(const QString& folder) {
  const TFolderOpenerFunc& func = FolderOpenerFunc();
  return func && func(folder);
}
