// SPDX-License-Identifier: GPL-3.0-or-later
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include "utils_translate.h"

using utils_internal::Translate;

namespace {

// Writes reach the system in pieces of this size: an export writes a line at a time.
constexpr qsizetype kBufferBytes = 256 * 1024;

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The rename is on disk only once the folder is.
void SyncDirectory(const QString& dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// The new file's descriptor behind a QIODevice, buffered, keeping the errno of the first call
// that failed (QFile reports a short write on a full disk as "Unknown error").
class TAtomicFile::TDevice : public QIODevice {
 public:
  explicit TDevice(int fd) : FFd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
  ~TDevice() override { CloseFd(); }

  int Fd() const { return FFd; }
  int Errno() const { return FErrno; }
  bool Flush() {
    const char* data = FBuffer.constData();
    qsizetype left = FBuffer.size();
    while (left > 0) {
      const ssize_t n = ::write(FFd, data, static_cast<size_t>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(errno);
      data += n;
      left -= n;
    }
    FBuffer.resize(0);
    return FErrno == 0;
  }
  bool Fail(int err) {
    if (FErrno == 0) {
      FErrno = err;
      setErrorString(ErrnoText(err));
    }
    return false;
  }
  // close() reports what a network file system could not write.
  bool CloseFd() {
    if (FFd < 0) return true;
    const int rc = ::close(FFd);
    FFd = -1;
    return rc == 0 || errno == EINTR || Fail(errno);
  }

 protected:
  bool isSequential() const override { return true; }
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (FErrno != 0 || FFd < 0) return -1;
    FBuffer.append(data, size);
    if (FBuffer.size() >= kBufferBytes && !Flush()) return -1;
    return size;
  }

 private:
  int FFd;
  int FErrno = 0;
  QByteArray FBuffer;
};

TAtomicFile::TAtomicFile(const QString& path) : FPath(path), FFinal(path) {}

TAtomicFile::~TAtomicFile() { Cancel(); }

QString TAtomicFile::ErrorString() const {
  if (FError.isEmpty() && FDevice && FDevice->Errno() != 0) return ErrnoText(FDevice->Errno());
  return FError;
}

bool TAtomicFile::Open() {
  Cancel();
  FError.clear();
  FFinal = FPath;
  FOldExists = false;
  struct stat st {};
  if (::stat(QFile::encodeName(FPath).constData(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      FError = Translate("not a regular file");
      return false;
    }
    // A file this user may not write is not replaced either (root may do both).
    if (::access(QFile::encodeName(FPath).constData(), W_OK) != 0) {
      FError = ErrnoText(errno);
      return false;
    }
    FOldExists = true;
    FOldMode = st.st_mode & 0777;
    // A link at the target stays; the file it points at is replaced.
    if (QFileInfo(FPath).isSymLink()) FFinal = QFileInfo(FPath).canonicalFilePath();
  } else if (errno != ENOENT) {
    FError = ErrnoText(errno);
    return false;
  }

  const QFileInfo final(FFinal);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QString temp = final.absolutePath() + QStringLiteral("/.") + final.fileName() +
                         QStringLiteral(".%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    // 0666 less the umask, as any new file; an old file's bits are put on at the commit.
    const int fd = ::open(QFile::encodeName(temp).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      FTemp = temp;
      FDevice = std::make_unique<TDevice>(fd);
      return true;
    }
    if (errno != EEXIST) break;
  }
  FError = ErrnoText(errno);
  return false;
}

QIODevice& TAtomicFile::Device() {
  if (!FDevice) FDevice = std::make_unique<TDevice>(-1);  // writes fail; Commit says why
  return *FDevice;
}

void TAtomicFile::Cancel() {
  if (!FDevice) return;
  FDevice->CloseFd();
  if (!FTemp.isEmpty()) ::unlink(QFile::encodeName(FTemp).constData());
  FTemp.clear();
  FDevice.reset();
}

bool TAtomicFile::Commit() {
  const auto fail = [this](const QString& why) {
    FError = why;
    Cancel();
    return false;
  };
  if (!FDevice || FDevice->Fd() < 0) return fail(FError.isEmpty() ? ErrnoText(EBADF) : FError);
  if (!FDevice->Flush()) return fail(ErrnoText(FDevice->Errno()));
  // Looked at again: what stands at the name now is what the rename replaces.
  struct stat st {};
  if (::stat(QFile::encodeName(FFinal).constData(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail(Translate("not a regular file"));
    // Only the permission bits: setuid, setgid and sticky bits of an old file do not carry over
    // to what was written now.
    if (::fchmod(FDevice->Fd(), st.st_mode & 0777) != 0) return fail(ErrnoText(errno));
  } else if (FOldExists && ::fchmod(FDevice->Fd(), FOldMode) != 0) {
    return fail(ErrnoText(errno));
  }
  if (::fsync(FDevice->Fd()) != 0) return fail(ErrnoText(errno));
  if (!FDevice->CloseFd()) return fail(ErrnoText(FDevice->Errno()));
  if (::rename(QFile::encodeName(FTemp).constData(), QFile::encodeName(FFinal).constData()) != 0)
    return fail(ErrnoText(errno));
  FTemp.clear();
  FDevice.reset();
  SyncDirectory(QFileInfo(FFinal).absolutePath());
  return true;
}

QString WriteFileWhole(const QString& path, const QByteArray& bytes) {
  TAtomicFile file(path);
  if (!file.Open()) return file.ErrorString();
  if (file.Device().write(bytes) != bytes.size()) {
    const QString why = file.ErrorString();
    file.Cancel();
    return why;
  }
  if (!file.Commit()) return file.ErrorString();
  return {};
}
