// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_sandbox.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TSettingsSandbox::TSettingsSandbox()
    : FDir(std::make_unique<QTemporaryDir>()), FPrevious(QDir::currentPath()), FSavedConf(GUIConf) {
  GUIConf = TGUIConf();
  SetGUIConfFilePath(QStringLiteral("options/Vantoview.ini"), true);
  FEntered = FDir->isValid() && QDir::setCurrent(FDir->path());
}

TSettingsSandbox::~TSettingsSandbox() {
  // A test may have taken the rights to the settings folder away; the directory must still go.
  if (FDir->isValid()) ::chmod(QFile::encodeName(FDir->filePath(QStringLiteral("options"))), 0755);
  QDir::setCurrent(FPrevious);
  GUIConf = FSavedConf;
  SetGUIConfFilePath(QStringLiteral("options/Vantoview.ini"), true);
}

bool TSettingsSandbox::IsValid() const { return FEntered; }

QString TSettingsSandbox::Path() const { return FDir->path(); }

QString TSettingsSandbox::FilePath(const QString& relative) const {
  return FDir->filePath(relative);
}
