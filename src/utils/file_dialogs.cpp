// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "utils_translate.h"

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

QString AskPictureFileName(QWidget* parent, const QString& caption, const QString& prefix,
                           QString& folder) {
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  TSaveFileRequest request;
  request.Parent = parent;
  request.Caption = caption;
  request.Suggested = QDir(folder).filePath(
      prefix + QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-HHmmss")) +
      QStringLiteral(".png"));
  request.Filters = {utils_internal::Translate("PNG images (*.png)")};
  QString path = AskSaveFileName(request).Path;
  if (path.isEmpty()) return path;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  folder = QFileInfo(path).absolutePath();
  return path;
}
