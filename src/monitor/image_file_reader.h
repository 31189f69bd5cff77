// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a picture the server points at: the path is hostile (it may name a FIFO, a device or a
// file far too large to be a tile), and a read may hang on a stalled network file system. So the
// file is opened without blocking and checked for what it is, read into memory within a bound,
// its dimensions read before it is decoded, and the reads run on threads that the program's exit
// does not wait for. No widgets here.
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

inline constexpr qint64 kMaxImageFileBytes = 16 * 1024 * 1024;
// 64 MiB decoded, as 32-bit pixels; a tile is 256 or 512 pixels square.
inline constexpr int kMaxImageSide = 4096;

enum class TImageReadOutcome {
  Read,
  NotFound,
  NotARegularFile,  // a folder, a FIFO, a device, a socket
  TooLarge,         // more bytes than the bound
  TooManyPixels,    // wider or higher than the bound; FullSize says how large
  NotAnImage,
  Unreadable,  // no access, a read error, or a picture that does not decode
};

struct TImageRead {
  TImageReadOutcome Outcome = TImageReadOutcome::NotFound;
  QImage Image;    // scaled down to fit, when a fit was given; null unless Read
  QSize FullSize;  // the picture's own dimensions, where they could be read
};

// Reads the picture at path on the calling thread. When fit is valid, a larger picture comes back
// scaled down (aspect kept) to fit it; a smaller one as it is.
TImageRead ReadImageFile(const QString& path, QSize fit = {}, qint64 maxBytes = kMaxImageFileBytes,
                         int maxSide = kMaxImageSide);

// Runs a job on one of a few worker threads that are detached: the program ends without waiting
// for them, so a read that hangs cannot keep it from exiting (the global QThreadPool is waited
// for by the application's destructor). Jobs beyond the threads' count wait in a queue.
void RunImageReadDetached(std::function<void()> job);
// Waits until no job is queued or running; false when some still are after timeoutMs. For tests,
// which need to know that a read has handed on its result.
bool WaitForImageReads(int timeoutMs);
