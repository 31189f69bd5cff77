// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file written whole or not at all. The bytes go to a new file beside the target; only when
// all of them were written, flushed and synced to disk does it take the target's place, with
// the permission bits the old file had. Anything less leaves no half file and the old file as
// it was. A target that exists and is no regular file (a FIFO, a device, a folder) is refused:
// replacing it would quietly turn it into a file, and writing into it could block or do harm.
// Failures name the system's reason ("No space left on device"), from the call that failed.
#include <QString>

#include <memory>

class QByteArray;
class QIODevice;

class TAtomicFile {
 public:
  explicit TAtomicFile(const QString& path);
  ~TAtomicFile();  // drops what was not committed
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  bool Open();
  // Where to write, between Open and Commit. A failed write returns -1 and ErrorString says why.
  QIODevice& Device();
  // Checks every byte reached the disk, then renames. False: nothing changed, see ErrorString.
  bool Commit();
  void Cancel();
  QString ErrorString() const;

 private:
  class TDevice;

  QString FPath;   // the target, as given
  QString FFinal;  // where the file goes: the target, or where a link at it points
  QString FTemp;   // the new file, until it is renamed or removed
  bool FOldExists = false;
  unsigned FOldMode = 0;
  std::unique_ptr<TDevice> FDevice;
  QString FError;
};

// Writes bytes to path through a TAtomicFile; empty when written, else why not.
QString WriteFileWhole(const QString& path, const QByteArray& bytes);
