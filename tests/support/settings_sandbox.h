// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test's own settings: while the object lives, the working directory is a new temporary one
// (so options/Vantoview.ini is the test's, and the settings file) and GUIConf holds its defaults.
// They come back when the object goes; the settings file as options/Vantoview.ini.
#include <QString>

#include <memory>

#include "config/config.h"

class QTemporaryDir;

class TSettingsSandbox {
 public:
  TSettingsSandbox();
  ~TSettingsSandbox();
  TSettingsSandbox(const TSettingsSandbox&) = delete;
  TSettingsSandbox& operator=(const TSettingsSandbox&) = delete;

  // False when the directory could not be made or entered; check it in SetUp.
  bool IsValid() const;
  QString Path() const;
  QString FilePath(const QString& relative) const;

 private:
  std::unique_ptr<QTemporaryDir> FDir;
  QString FPrevious;
  TGUIConf FSavedConf;
  bool FEntered = false;
};
