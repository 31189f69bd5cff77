// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include "utils/atomic_file.h"
#include "utils/utils_translate.h"

using utils_internal::Translate;

namespace {

// Creates, reads and replaces a settings file, using raw descriptors for the first two and
// TAtomicFile for the last. The functions share no state; each takes the path anew.
// ReadSettingsFile makes its checks on the opened descriptor, not on the path, so the file that
// was checked is the file that is read. Its failures come back as a status and a text in the
// result.
QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }

 private:
  int FFd;
};

}  // namespace

void EnsureSettingsFileExists(const QString& path) {
  const QFileInfo info(path);
  // exists() follows links and is false for a dangling one, so isSymLink() is needed to leave such
  // a link alone.
  if (info.exists() || info.isSymLink()) return;
  QDir().mkpath(info.absolutePath());
  // O_EXCL makes the open fail if another process created the file since the test above, so
  // existing content is never touched. The umask narrows 0666.
  TFd fd(::open(QFile::encodeName(path).constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
}

TReadResult ReadSettingsFile(const QString& path) {
  TReadResult result;
  // Non-blocking, so that a FIFO put where the file should be cannot hold the open.
  TFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) {
    // Saved at once, since later calls may overwrite errno.
    const int err = errno;
    result.Status = err == ENOENT ? TReadStatus::Missing : TReadStatus::Unreadable;
    result.Error = ErrnoText(err);
    return result;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    result.Status = TReadStatus::Unreadable;
    result.Error = ErrnoText(errno);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.Status = TReadStatus::NotAFile;
    result.Error = Translate("not a regular file");
    return result;
  }
  // A file of exactly 4194304 bytes passes; one of 4194305 is refused before the buffer is
  // allocated.
  if (st.st_size > kMaxSettingsFileSize) {
    result.Status = TReadStatus::TooBig;
    result.Error = Translate("larger than %1 bytes").arg(kMaxSettingsFileSize);
    return result;
  }

  // The file may grow while it is read: read one byte past the bound to notice.
  QByteArray data(kMaxSettingsFileSize + 1, Qt::Uninitialized);
  qsizetype size = 0;
  while (size < data.size()) {
    const ssize_t n = ::read(fd.Get(), data.data() + size, static_cast<size_t>(data.size() - size));
    // A signal interrupted the read before any byte arrived, so the same read is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.Status = TReadStatus::Unreadable;
      result.Error = ErrnoText(errno);
      return result;
    }
    if (n == 0) break;
    size += n;
  }
  // Only a completely filled buffer, 4194305 bytes, gets here with size above the bound.
  if (size > kMaxSettingsFileSize) {
    result.Status = TReadStatus::TooBig;
    result.Error = Translate("larger than %1 bytes").arg(kMaxSettingsFileSize);
    return result;
  }
  // Cuts off the tail of the buffer that was never initialised.
  data.truncate(size);
  result.Status = TReadStatus::Ok;
  result.Data = std::move(data);
  return result;
}

bool ReplaceSettingsFile(const QString& path, const QByteArray& data, QString* error) {
  TAtomicFile file(path);
  // The order matters: a failed open or a short write ends the chain before Commit, so incomplete
  // data is not put in place.
  if (!file.Open() || file.Device().write(data) != data.size() || !file.Commit()) {
    *error = file.ErrorString().isEmpty() ? file.Device().errorString() : file.ErrorString();
    return false;
  }
  return true;
}
