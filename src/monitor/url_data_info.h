// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of one monitor row: what the list keeps of a request besides its cell texts.
#include <QString>

#include <cstdint>

struct TURLDataInfo {
  std::int32_t Id = 0;
  bool IsError = false;
  bool Finished = false;
  bool FromInet = false;
  bool FromCache = false;
  QString FilePath;
};
