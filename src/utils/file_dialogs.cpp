// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "utils_translate.h"

namespace {

// Routes save-name questions and folder requests through two replaceable functions. Each sits in a
// function-local static, built on first use, so a setter works however early it runs. The setters
// fill these slots and the asking calls read them anew each time; the picture question goes
// through the general one and shares its suffix rule.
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
  TSaveFileAnswer answer = func ? func(request) : TSaveFileAnswer();
  // Any text after the last dot counts as a suffix: "shot" with filter 0 and "png" becomes
  // "shot.png", but "map.v2" stays. A filter index without a matching suffix adds nothing.
  if (!answer.Path.isEmpty() && QFileInfo(answer.Path).suffix().isEmpty() && answer.Filter >= 0 &&
      answer.Filter < request.Suffixes.size())
    answer.Path += QLatin1Char('.') + request.Suffixes[answer.Filter];
  return answer;
}

bool OpenFolder(const QString& folder) {
  const TFolderOpenerFunc& func = FolderOpenerFunc();
  // Tested first because calling an empty std::function throws.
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
  request.Suffixes = {QStringLiteral("png")};
  const QString path = AskSaveFileName(request).Path;
  if (path.isEmpty()) return path;
  // Reached only with a chosen path, so cancelling keeps the folder offered.
  folder = QFileInfo(path).absolutePath();
  return path;
}
