// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a picture at a path the server sent: what is no regular file is refused without
// waiting, the bounds hold before anything is decoded, and a read that hangs keeps neither the
// other reads nor the program's exit waiting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "monitor/image_file_reader.h"
#include "qt_print.h"
#include "wait_until.h"

// Found by argument-dependent lookup, so beside the enumeration: outside any namespace.
void PrintTo(TImageReadOutcome outcome, std::ostream* os) { *os << static_cast<int>(outcome); }

namespace {

class ImageFileReader : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

  QString PathOf(const QString& name) const { return FDir.filePath(name); }
  // One-bit pixels: a picture of many pixels in few bytes, in memory and on disk.
  QString WritePng(const QString& name, QSize size) const {
    QImage image(size, QImage::Format_Mono);
    image.fill(1);
    const QString path = PathOf(name);
    EXPECT_TRUE(image.save(path, "PNG")) << name.toStdString();
    return path;
  }
  QByteArray ReadAll(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QString WriteBytes(const QString& name, const QByteArray& bytes) const {
    QFile file(PathOf(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }

  QTemporaryDir FDir;
};

TEST_F(ImageFileReader, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  const QString fifo = PathOf(QStringLiteral("fifo.png"));
  ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0644), 0);
  const QString held = PathOf(QStringLiteral("held.png"));
  ASSERT_EQ(::mkfifo(held.toUtf8().constData(), 0644), 0);
  // A writer that never writes: a blocking read of it would wait for ever.
  const int writer = ::open(held.toUtf8().constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(QFile::link(fifo, PathOf(QStringLiteral("link.png"))));
  ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("folder.png")));
  const QString file = WritePng(QStringLiteral("file.png"), {4, 4});

  const struct {
    const char* Name;
    QString Path;
    TImageReadOutcome Outcome;
  } cases[] = {
      {"FIFO", fifo, TImageReadOutcome::NotARegularFile},
      {"FIFO held open", held, TImageReadOutcome::NotARegularFile},
      {"link to a FIFO", PathOf(QStringLiteral("link.png")), TImageReadOutcome::NotARegularFile},
      {"endless device", QStringLiteral("/dev/zero"), TImageReadOutcome::NotARegularFile},
      {"folder", PathOf(QStringLiteral("folder.png")), TImageReadOutcome::NotARegularFile},
      {"missing", PathOf(QStringLiteral("gone.png")), TImageReadOutcome::NotFound},
      {"below a file", file + QStringLiteral("/x.png"), TImageReadOutcome::NotFound},
      {"file", file, TImageReadOutcome::Read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TImageRead read = ReadImageFile(c.Path);
    EXPECT_EQ(read.Outcome, c.Outcome);
    EXPECT_EQ(read.Image.isNull(), c.Outcome != TImageReadOutcome::Read);
  }
  ::close(writer);
}

// The bytes are counted before reading, the pixels before decoding; a tile far too large in
// either is refused at once.
TEST_F(ImageFileReader, BoundsHoldBeforeDecoding) {
  const QString big = WritePng(QStringLiteral("big.png"), {5600, 5600});
  // That picture cut a few bytes into its pixel data: its size can only come from the header,
  // and decoding it would fail.
  const QByteArray bigBytes = ReadAll(big);
  ASSERT_GT(bigBytes.indexOf("IDAT"), 0);
  const QString header =
      WriteBytes(QStringLiteral("header.png"), bigBytes.left(bigBytes.indexOf("IDAT") + 20));
  const QString padded = WritePng(QStringLiteral("padded.png"), {8, 8});
  ASSERT_TRUE(QFile(padded).resize(kMaxImageFileBytes + 1));  // sparse
  const QString atBound = WritePng(QStringLiteral("bound.png"), {8, 8});
  ASSERT_TRUE(QFile(atBound).resize(kMaxImageFileBytes));

  const struct {
    const char* Name;
    QString Path;
    TImageReadOutcome Outcome;
    QSize FullSize;
  } cases[] = {
      {"side at the bound",
       WritePng(QStringLiteral("wide.png"), {kMaxImageSide, 1}),
       TImageReadOutcome::Read,
       {kMaxImageSide, 1}},
      {"wider",
       WritePng(QStringLiteral("wider.png"), {kMaxImageSide + 1, 1}),
       TImageReadOutcome::TooManyPixels,
       {kMaxImageSide + 1, 1}},
      {"higher",
       WritePng(QStringLiteral("higher.png"), {1, kMaxImageSide + 1}),
       TImageReadOutcome::TooManyPixels,
       {1, kMaxImageSide + 1}},
      {"5600 square", big, TImageReadOutcome::TooManyPixels, {5600, 5600}},
      {"cut short", header, TImageReadOutcome::TooManyPixels, {5600, 5600}},
      {"bytes at the bound", atBound, TImageReadOutcome::Read, {8, 8}},
      {"a byte more", padded, TImageReadOutcome::TooLarge, {}},
      {"text",
       WriteBytes(QStringLiteral("t.png"), "<html>404</html>"),
       TImageReadOutcome::NotAnImage,
       {}},
      {"empty", WriteBytes(QStringLiteral("e.png"), {}), TImageReadOutcome::NotAnImage, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TImageRead read = ReadImageFile(c.Path);
    EXPECT_EQ(read.Outcome, c.Outcome);
    EXPECT_EQ(read.FullSize, c.FullSize);
    EXPECT_EQ(read.Image.isNull(), c.Outcome != TImageReadOutcome::Read);
  }
  // Smaller bounds, as a caller may give them.
  EXPECT_EQ(ReadImageFile(atBound, {}, 100).Outcome, TImageReadOutcome::TooLarge);
  EXPECT_EQ(ReadImageFile(PathOf(QStringLiteral("wide.png")), {}, kMaxImageFileBytes, 64).Outcome,
            TImageReadOutcome::TooManyPixels);
}

TEST_F(ImageFileReader, ScalesDownToTheFitAndNeverUp) {
  const struct {
    QSize Picture;
    QSize Fit;
    QSize Image;
  } cases[] = {
      {{2000, 500}, {100, 100}, {100, 25}},
      {{500, 2000}, {100, 100}, {25, 100}},
      {{300, 300}, {256, 512}, {256, 256}},
      {{16, 8}, {100, 100}, {16, 8}},  // a small one stays as it is
      {{300, 200}, {}, {300, 200}},    // no fit: as it is
      {{300, 200}, {300, 200}, {300, 200}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const QString path = WritePng(QStringLiteral("p%1.png").arg(n++), c.Picture);
    const TImageRead read = ReadImageFile(path, c.Fit);
    ASSERT_EQ(read.Outcome, TImageReadOutcome::Read);
    EXPECT_EQ(read.Image.size(), c.Image) << c.Picture.width() << "x" << c.Picture.height();
    EXPECT_EQ(read.FullSize, c.Picture);
  }
}

// A job that blocks for ever: the open of a FIFO that no one ever writes to, as a read on a
// stalled network file system would.
std::function<void()> HungJob(const QString& fifo, std::atomic<bool>& started) {
  return [path = QFile::encodeName(fifo), &started] {
    started = true;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  };
}

TEST_F(ImageFileReader, AHungReadHoldsNoOtherRead) {
  const QString fifo = PathOf(QStringLiteral("hang"));
  ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0644), 0);
  std::atomic<bool> started{false};
  RunImageReadDetached(HungJob(fifo, started));
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));

  std::atomic<int> done{0};
  for (int i = 0; i < 50; ++i) RunImageReadDetached([&done] { ++done; });
  EXPECT_TRUE(WaitUntil([&] { return done.load() == 50; }));
  EXPECT_FALSE(WaitForImageReads(100));  // the hung one still runs

  // Let it go: a writer ends its open.
  const int writer = ::open(fifo.toUtf8().constData(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  EXPECT_TRUE(WaitForImageReads(kWaitMs));
  ::close(writer);
}

// What main() does, with a read that hangs: the application object ends, then the settings are
// saved. A hang ends the process by SIGALRM instead.
[[noreturn]] void EndWithAHungRead(const QString& fifo) {
  ::alarm(30);
  std::atomic<bool> started{false};
  {
    int argc = 1;
    char name[] = "test_image_file_reader";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    RunImageReadDetached(HungJob(fifo, started));
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::fprintf(stderr, "settings saved\n");
  std::_Exit(0);
}

// The application's destructor waits for the global thread pool; it must not wait for a read
// that hangs, and what main() does after it must still happen.
TEST(ImageReadPoolDeathTest, ExitDoesNotWaitForAHungRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath(QStringLiteral("hang"));
  ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0644), 0);
  EXPECT_EXIT(EndWithAHungRead(fifo), ::testing::ExitedWithCode(0), "settings saved");
}

}  // namespace
