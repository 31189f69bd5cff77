// SPDX-License-Identifier: GPL-3.0-or-later
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The rename is on disk only once the folder is.
void SyncDirectory(const QString& dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

TAtomicFile::TAtomicFile(const QString& path)
    : FPath(path), FFile(std::make_unique<QSaveFile>(path)) {
  FFile->setDirectWriteFallback(false);  // never write into the old file in place
}

TAtomicFile::~TAtomicFile() {
  if (FFile->isOpen()) FFile->cancelWriting();
}

bool TAtomicFile::Open() {
  if (FFile->open(QIODevice::WriteOnly)) return true;
  FError = FFile->errorString();
  return false;
}

QIODevice& TAtomicFile::Device() { return *FFile; }

void TAtomicFile::Cancel() {
  if (FFile->isOpen()) FFile->cancelWriting();
}

bool TAtomicFile::Commit() {
  // Flushed here and checked: commit() alone renames a file whose buffered tail failed to write.
  errno = 0;
  if (FFile->error() != QFileDevice::NoError || !FFile->flush()) {
    FError = errno != 0 ? ErrnoText(errno) : FFile->errorString();
    FFile->cancelWriting();
    return false;
  }
  // The new file takes the old one's mode: QSaveFile derives it from what the current user may
  // do, so run as root it would make a read-only file writable.
  struct stat old {};
  if (::stat(QFile::encodeName(FPath).constData(), &old) == 0 &&
      ::fchmod(FFile->handle(), old.st_mode & 07777) != 0) {
    FError = ErrnoText(errno);
    FFile->cancelWriting();
    return false;
  }
  if (::fsync(FFile->handle()) != 0) {
    FError = ErrnoText(errno);
    FFile->cancelWriting();
    return false;
  }
  if (!FFile->commit()) {
    FError = FFile->errorString();
    return false;
  }
  SyncDirectory(QFileInfo(FPath).absolutePath());
  return true;
}
