// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file written whole or not at all. The bytes go to a new file beside the target; only when
// all of them were written, flushed and synced to disk does it take the target's place, with
// the mode the old file had. Anything less leaves no half file and the old file as it was.
#include <QString>

#include <memory>

class QIODevice;
class QSaveFile;

class TAtomicFile {
 public:
  explicit TAtomicFile(const QString& path);
  ~TAtomicFile();  // drops what was not committed
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  bool Open();
  // Where to write, between Open and Commit.
  QIODevice& Device();
  // Checks every byte reached the disk, then renames. False: nothing changed, see ErrorString.
  bool Commit();
  void Cancel();
  QString ErrorString() const { return FError; }

 private:
  QString FPath;
  std::unique_ptr<QSaveFile> FFile;
  QString FError;
};
