// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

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

// Reads at most limit + 1 bytes: one past the bound tells a file that grew after fstat.
bool ReadBounded(int fd, qint64 limit, QByteArray& data) {
  data.resize(limit + 1);
  qint64 size = 0;
  while (size < data.size()) {
    const ssize_t n = ::read(fd, data.data() + size, static_cast<size_t>(data.size() - size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    size += n;
  }
  data.truncate(size);
  return true;
}

// A few threads, made when jobs come and gone after a while without any. The pool is never
// destroyed: a thread stuck in a read may outlive main().
constexpr int kMaxThreads = 4;
constexpr std::chrono::seconds kIdleEnd{10};

struct TDetachedPool {
  std::mutex Lock;
  std::condition_variable Wake;
  std::condition_variable Done;
  std::deque<std::function<void()>> Jobs;
  int Threads = 0;
  int Idle = 0;
  int Running = 0;
};

TDetachedPool& Pool() {
  static auto* pool = new TDetachedPool;
  return *pool;
}

void Work(TDetachedPool& pool) {
  std::unique_lock lock(pool.Lock);
  for (;;) {
    ++pool.Idle;
    const bool woken = pool.Wake.wait_for(lock, kIdleEnd, [&pool] { return !pool.Jobs.empty(); });
    --pool.Idle;
    if (!woken) {
      --pool.Threads;
      return;
    }
    std::function<void()> job = std::move(pool.Jobs.front());
    pool.Jobs.pop_front();
    ++pool.Running;
    lock.unlock();
    job();
    job = nullptr;  // what it holds goes before the lock is taken again
    lock.lock();
    --pool.Running;
    pool.Done.notify_all();
  }
}

}  // namespace

TImageRead ReadImageFile(const QString& path, QSize fit, qint64 maxBytes, int maxSide) {
  TImageRead result;
  // Non-blocking, so that a FIFO cannot hold the open; what was opened is then checked, not the
  // path, which may have changed in between.
  const TFd fd(
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) {
    result.Outcome = errno == ENOENT || errno == ENOTDIR ? TImageReadOutcome::NotFound
                                                         : TImageReadOutcome::Unreadable;
    return result;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    result.Outcome = TImageReadOutcome::Unreadable;
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.Outcome = TImageReadOutcome::NotARegularFile;
    return result;
  }
  if (st.st_size > maxBytes) {
    result.Outcome = TImageReadOutcome::TooLarge;
    return result;
  }
  QByteArray data;
  if (!ReadBounded(fd.Get(), maxBytes, data)) {
    result.Outcome = TImageReadOutcome::Unreadable;
    return result;
  }
  if (data.size() > maxBytes) {
    result.Outcome = TImageReadOutcome::TooLarge;
    return result;
  }

  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // A backstop for a format that cannot tell its size before decoding: 32-bit pixels at most.
  reader.setAllocationLimit(static_cast<int>(qint64{maxSide} * maxSide * 4 / (1024 * 1024)) + 1);
  if (!reader.canRead()) {
    result.Outcome = TImageReadOutcome::NotAnImage;
    return result;
  }
  result.FullSize = reader.size();
  if (result.FullSize.width() > maxSide || result.FullSize.height() > maxSide) {
    result.Outcome = TImageReadOutcome::TooManyPixels;
    return result;
  }
  QImage image = reader.read();
  if (image.isNull()) {
    result.Outcome = TImageReadOutcome::Unreadable;
    return result;
  }
  result.FullSize = image.size();
  if (image.width() > maxSide || image.height() > maxSide) {
    result.Outcome = TImageReadOutcome::TooManyPixels;
    return result;
  }
  if (fit.isValid() && !fit.isEmpty() &&
      (image.width() > fit.width() || image.height() > fit.height()))
    image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  result.Outcome = TImageReadOutcome::Read;
  result.Image = std::move(image);
  return result;
}

void RunImageReadDetached(std::function<void()> job) {
  TDetachedPool& pool = Pool();
  const std::lock_guard lock(pool.Lock);
  pool.Jobs.push_back(std::move(job));
  // A thread of its own while there are more jobs waiting than threads idle, up to the bound.
  if (pool.Jobs.size() > static_cast<std::size_t>(pool.Idle) && pool.Threads < kMaxThreads) {
    ++pool.Threads;
    std::thread([&pool] { Work(pool); }).detach();
  }
  pool.Wake.notify_one();
}

bool WaitForImageReads(int timeoutMs) {
  TDetachedPool& pool = Pool();
  std::unique_lock lock(pool.Lock);
  return pool.Done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&pool] { return pool.Jobs.empty() && pool.Running == 0; });
}
