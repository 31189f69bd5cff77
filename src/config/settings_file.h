// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File access for the settings: creation of a missing file, a bounded read that cannot block,
// and a replacement that never leaves a half-written file behind.
#include <QByteArray>
#include <QString>

// A settings file of ours is well under a kilobyte, but people keep notes and old sections in
// it; anything beyond this is not ours and is not read at all (a bound on memory and time as
// well: every line costs a record).
inline constexpr qsizetype kMaxSettingsFileSize = 4 * 1024 * 1024;

// Creates the file empty, with any missing parent directories, when nothing exists at the path.
// Failures are left to the read or write that follows.
void EnsureSettingsFileExists(const QString& path);

enum class TReadStatus { Ok, Missing, NotAFile, Unreadable, TooBig };

struct TReadResult {
  TReadStatus Status = TReadStatus::Missing;
  QByteArray Data;
  QString Error;  // why, for anything but Ok
};

// Reads a regular file of at most kMaxSettingsFileSize bytes. A FIFO, a device or a directory at
// the path is refused without waiting on it.
TReadResult ReadSettingsFile(const QString& path);

// Writes the bytes to a new file beside the old one, with the old one's mode, flushes it to disk
// and renames it over the old one. On failure the old file is left as it was and error says why.
bool ReplaceSettingsFile(const QString& path, const QByteArray& data, QString* error);
