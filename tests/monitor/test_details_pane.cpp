// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <memory>
#include <optional>

#include "file_dialog_script.h"
#include "monitor/details_pane.h"
#include "monitor/image_file_reader.h"
#include "qt_print.h"
#include "wait_until.h"

namespace {

const QString kLoading = QStringLiteral("Loading preview...");

class DetailsPane : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FPane = std::make_unique<TDetailsPane>();
    FPane->resize(320, 640);
    FPane->show();
  }
  void TearDown() override {
    FPane.reset();
    Drain();
  }

  QString PathOf(const QString& name) const { return FDir.filePath(name); }
  QString WriteImage(const QString& name, QSize size, const char* format = "PNG",
                     QImage::Format pixels = QImage::Format_RGB32) const {
    QImage image(size, pixels);
    image.fill(pixels == QImage::Format_Mono ? 1 : QColor(40, 120, 200).rgb());
    const QString path = PathOf(name);
    EXPECT_TRUE(image.save(path, format)) << name.toStdString();
    return path;
  }
  QString WriteBytes(const QString& name, const QByteArray& bytes) const {
    QFile file(PathOf(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  static TRequestDetails Request(qint64 number, const QString& filePath) {
    TRequestDetails details;
    details.Number = number;
    details.Time = QStringLiteral("10:11:12");
    details.Url = QStringLiteral("http://tiles.example/%1.png").arg(number);
    details.State = QStringLiteral("Ready");
    details.Finished = true;
    details.HttpCode = 200;
    details.FilePath = filePath;
    return details;
  }
  // Every read started so far has finished and its result has been handed to the pane.
  static void Drain() {
    ASSERT_TRUE(WaitForImageReads(kWaitMs));
    QCoreApplication::sendPostedEvents();
  }
  void WaitSettled() {
    ASSERT_TRUE(WaitUntil([this] { return FPane->lblPreview->text() != kLoading; }));
  }
  QString Reason() const { return FPane->lblPreview->text(); }
  QSize ShownSize() const { return FPane->imgTile->pixmap().deviceIndependentSize().toSize(); }

  QTemporaryDir FDir;
  std::unique_ptr<TDetailsPane> FPane;
};

TEST_F(DetailsPane, NamesEveryControl) {
  EXPECT_EQ(FPane->objectName(), "pnlDetails");
  EXPECT_EQ(FPane->accessibleName(), "Request details");
  const struct {
    QWidget* Control;
    const char* Name;
  } controls[] = {{FPane->memDetails, "memDetails"},
                  {FPane->btnOpenFolder, "btnOpenFolder"},
                  {FPane->imgTile, "imgTile"},
                  {FPane->lblPreview, "lblPreview"}};
  for (const auto& c : controls) {
    ASSERT_NE(c.Control, nullptr) << c.Name;
    EXPECT_EQ(c.Control->objectName(), c.Name);
    EXPECT_FALSE(c.Control->accessibleName().isEmpty()) << c.Name;
    EXPECT_TRUE(FPane->isAncestorOf(c.Control)) << c.Name;
  }
  EXPECT_EQ(FPane->btnOpenFolder->text(), "Open folder");
}

TEST_F(DetailsPane, ShowsEveryFieldAsPlainTextAndTheWholeUrl) {
  TRequestDetails details;
  details.Number = 4711;
  details.Time = QStringLiteral("23:59:58");
  details.Url = QStringLiteral("http://t/<i>?q=") + QString(64 * 1024 - 15, u'a');
  details.State = QStringLiteral("Error");
  details.Finished = true;
  details.HttpCode = 404;
  details.Response = QStringLiteral("<b>x</b> &amp; <a href=\"y\">z</a>");
  details.SocketError = 10061;
  details.TotalBytes = 1234567;
  details.InetBytes = 1000000;
  details.CacheBytes = 234567;
  details.FilePath = PathOf(QStringLiteral("<b>dir</b>/t.png"));
  FPane->ShowRequest(details);

  const QLocale locale;
  const QStringList expected = {
      "Number: 4711",
      "Time: 23:59:58",
      "URL: " + details.Url,
      "State: Error",
      "HTTP code: 404",
      "Response: <b>x</b> &amp; <a href=\"y\">z</a>",
      "Socket error: 10061 (connection refused)",
      "Bytes total: " + locale.toString(quint64{1234567}),
      "From network: " + locale.toString(quint64{1000000}),
      "From cache: " + locale.toString(quint64{234567}),
      "Cache file: " + details.FilePath,
  };
  EXPECT_EQ(FPane->memDetails->toPlainText().split(u'\n'), expected);
  EXPECT_EQ(details.Url.size(), 64 * 1024);
  // Wrapped anywhere: the URL has no blank to break at, yet needs no sideways scrolling.
  QApplication::processEvents();
  EXPECT_EQ(FPane->memDetails->horizontalScrollBar()->maximum(), 0);

  FPane->ShowNothing();
  EXPECT_TRUE(FPane->memDetails->toPlainText().isEmpty());
  EXPECT_FALSE(FPane->btnOpenFolder->isEnabled());
  EXPECT_TRUE(Reason().isEmpty());
}

TEST_F(DetailsPane, TextIsReachedByTabAndSelectedByKeyboard) {
  FPane->ShowRequest(Request(7, PathOf(QStringLiteral("t.png"))));
  WaitSettled();  // the folder is looked at with the tile
  QApplication::setActiveWindow(FPane.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(FPane.get()));

  FPane->btnOpenFolder->setFocus();
  QTest::keyClick(FPane->btnOpenFolder, Qt::Key_Tab);
  ASSERT_TRUE(FPane->memDetails->hasFocus());

  QTest::keyClick(FPane->memDetails, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(FPane->memDetails, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(FPane->memDetails->textCursor().selectedText(), "Number: 7");

  // Tab leaves the text instead of typing into it.
  QTest::keyClick(FPane->memDetails, Qt::Key_Tab);
  EXPECT_TRUE(FPane->btnOpenFolder->hasFocus());
}

TEST_F(DetailsPane, ShowsTheCachedTileScaledToFit) {
  const struct {
    const char* Name;
    const char* Format;
    QSize Size;
  } cases[] = {
      {"tiny.png", "PNG", {16, 8}},          // enlarged, but only four times
      {"tile.jpg", "JPEG", {256, 256}},      // shrunk to the room
      {"wide.png", "PNG", {2000, 500}},      // shrunk to the width
      {"named-wrong.jpg", "PNG", {64, 64}},  // the content decides, not the name
      {"no-extension", "PNG", {32, 48}},
  };
  qint64 number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FPane->resize(320, 640);
    const QString path = WriteImage(QString::fromLatin1(c.Name), c.Size, c.Format);
    FPane->ShowRequest(Request(++number, path));
    EXPECT_EQ(Reason(), kLoading);
    EXPECT_TRUE(FPane->Tile().isNull());
    WaitSettled();
    EXPECT_EQ(Reason(), "");
    EXPECT_EQ(FPane->TileFullSize(), c.Size);

    for (const QSize paneSize : {QSize(320, 640), QSize(220, 420)}) {
      FPane->resize(paneSize);
      QApplication::processEvents();
      const QSize room = FPane->imgTile->contentsRect().size();
      const QSize shown = ShownSize();
      ASSERT_FALSE(shown.isEmpty());
      EXPECT_LE(shown.width(), room.width());
      EXPECT_LE(shown.height(), room.height());
      EXPECT_LE(shown.width(), c.Size.width() * TDetailsPane::kMaxUpscale);
      EXPECT_LE(shown.height(), c.Size.height() * TDetailsPane::kMaxUpscale);
      // Aspect kept, to the pixel of rounding.
      EXPECT_NEAR(double(shown.width()) * c.Size.height() / c.Size.width(), shown.height(), 1.0);
      // As large as allowed: it touches the room or the upscale bound.
      const bool fills = shown.width() == room.width() || shown.height() == room.height() ||
                         shown.width() == c.Size.width() * TDetailsPane::kMaxUpscale;
      EXPECT_TRUE(fills) << shown.width() << "x" << shown.height() << " in " << room.width() << "x"
                         << room.height();
    }
  }
}

// The worker scales a large tile down to the room once; a smaller pane reuses that tile, and
// only a pane grown past it has the tile read again, on the worker.
TEST_F(DetailsPane, ScalesOnTheWorkerOnceAndReusesTheTileOnResize) {
  const QString path = WriteImage(QStringLiteral("large.png"), {2000, 2000});
  FPane->resize(320, 640);
  QApplication::processEvents();
  FPane->ShowRequest(Request(1, path));
  WaitSettled();
  ASSERT_EQ(Reason(), "");
  EXPECT_EQ(FPane->TileFullSize(), QSize(2000, 2000));
  const auto room = [this] {
    return FPane->imgTile->contentsRect().size() * FPane->imgTile->devicePixelRatioF();
  };
  const QImage first = FPane->Tile();
  EXPECT_LE(first.width(), room().width());
  EXPECT_LE(first.height(), room().height());
  // Scaled to the room, not below it.
  EXPECT_TRUE(first.width() >= room().width() - 1 || first.height() >= room().height() - 1);

  FPane->resize(220, 420);
  QApplication::processEvents();
  Drain();
  EXPECT_EQ(FPane->Tile().cacheKey(), first.cacheKey());  // no read, the same picture
  EXPECT_LE(ShownSize().width(), FPane->imgTile->contentsRect().width());

  FPane->resize(700, 1200);
  QApplication::processEvents();
  ASSERT_TRUE(WaitUntil([&] { return FPane->Tile().width() > first.width(); }));
  EXPECT_LE(FPane->Tile().width(), room().width());
  EXPECT_EQ(Reason(), "");
  // Read once for the larger room, and not again while it stays.
  Drain();
  const qint64 grown = FPane->Tile().cacheKey();
  FPane->resize(690, 1190);
  QApplication::processEvents();
  Drain();
  EXPECT_EQ(FPane->Tile().cacheKey(), grown);
}

TEST_F(DetailsPane, GivesTheReasonWhenNoTileShows) {
  const QString full = WriteImage(QStringLiteral("full.png"), {8, 8});
  QFile fullFile(full);
  ASSERT_TRUE(fullFile.open(QIODevice::ReadOnly));
  const QByteArray head = fullFile.read(40);  // signature and the start of the header only
  ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("folder.png")));
  // A FIFO would hold a reader that opened it as a file until someone wrote to it.
  ASSERT_EQ(::mkfifo(PathOf(QStringLiteral("fifo.png")).toUtf8().constData(), 0644), 0);
  ASSERT_TRUE(QFile::link(PathOf(QStringLiteral("fifo.png")), PathOf(QStringLiteral("link.png"))));
  // 122 KB or so on disk, 125 MB decoded: its size is read, and it is not decoded.
  const QString huge =
      WriteImage(QStringLiteral("huge.png"), {5600, 5600}, "PNG", QImage::Format_Mono);

  const struct {
    const char* Name;
    QString Path;
    const char* Reason;
  } cases[] = {
      {"no path", QString(), "No cached file"},
      {"missing", PathOf(QStringLiteral("gone.png")), "File not found"},
      {"a folder", PathOf(QStringLiteral("folder.png")), "Not a regular file"},
      {"a FIFO", PathOf(QStringLiteral("fifo.png")), "Not a regular file"},
      {"a link to a FIFO", PathOf(QStringLiteral("link.png")), "Not a regular file"},
      {"a device", QStringLiteral("/dev/zero"), "Not a regular file"},
      {"too many pixels", huge,
       "Image too large to preview: 5600 x 5600 pixels, at most 4096 x 4096"},
      {"text", WriteBytes(QStringLiteral("text.png"), "<html>404 Not Found</html>\n"),
       "Not an image"},
      {"empty", WriteBytes(QStringLiteral("empty.png"), QByteArray()), "Not an image"},
      {"cut short", WriteBytes(QStringLiteral("cut.png"), head), "Cannot read the image"},
  };
  qint64 number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each after a shown tile, which must go.
    FPane->ShowRequest(Request(++number, full));
    WaitSettled();
    ASSERT_FALSE(FPane->Tile().isNull());

    FPane->ShowRequest(Request(++number, c.Path));
    WaitSettled();
    EXPECT_EQ(Reason(), c.Reason);
    EXPECT_EQ(FPane->lblPreview->accessibleDescription(), c.Reason);
    EXPECT_TRUE(FPane->Tile().isNull());
    EXPECT_TRUE(FPane->imgTile->pixmap().isNull());
    EXPECT_EQ(FPane->btnOpenFolder->isEnabled(), !c.Path.isEmpty());
  }
}

TEST_F(DetailsPane, ReadsNoFileLargerThanTheBound) {
  // A tile followed by zeros: a reader that looked at such a file would find the tile, so only
  // the size keeps it from showing.
  const struct {
    qint64 Size;
    const char* Reason;
  } cases[] = {
      {kMaxImageFileBytes, ""},
      {kMaxImageFileBytes + 1, "File too large to preview"},
  };
  qint64 number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Size);
    const QString path = WriteImage(QStringLiteral("padded%1.png").arg(number), {24, 24});
    QFile file(path);
    ASSERT_TRUE(file.resize(c.Size));  // sparse: no 16 MB written
    FPane->ShowRequest(Request(++number, path));
    WaitSettled();
    EXPECT_EQ(Reason(), c.Reason);
    EXPECT_EQ(FPane->Tile().isNull(), c.Reason[0] != '\0');
  }
}

// Only a folder is handed to the desktop, and only what is a folder at the moment of opening;
// otherwise the button is disabled and its tool tip says why.
TEST_F(DetailsPane, OpensOnlyAFolder) {
  TFileDialogScript desktop;
  const auto opened = [&desktop] {
    return desktop.OpenedFolders.empty() ? QString() : desktop.OpenedFolders.back();
  };
  ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("z3/x5")));
  const QString script = WriteBytes(QStringLiteral("evil.sh"), "#!/bin/sh\necho run\n");
  ASSERT_TRUE(
      QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  ASSERT_EQ(::mkfifo(PathOf(QStringLiteral("pipe")).toUtf8().constData(), 0644), 0);
  ASSERT_TRUE(QFile::link(PathOf(QStringLiteral("z3")), PathOf(QStringLiteral("linked"))));
  const auto tip = [](const QString& text) { return Qt::convertFromPlainText(text); };

  const struct {
    const char* Name;
    QString Path;
    QString Opened;  // empty: nothing may be opened
    QString Tip;
  } cases[] = {
      {"a folder", PathOf("z3/x5/y2.png"), PathOf("z3/x5"), "Open the folder of the cached file"},
      {"a link to a folder", PathOf("linked/t.png"), PathOf("linked"),
       "Open the folder of the cached file"},
      {"an executable file", script + "/tile.png", QString(), "Not a folder: " + script},
      {"a FIFO", PathOf("pipe/tile.png"), QString(), "Not a folder: " + PathOf("pipe")},
      {"no such folder", PathOf("gone/tile.png"), QString(), "No such folder: " + PathOf("gone")},
      {"a relative path", "z3/x5/y2.png", QString(), "Not an absolute path: z3/x5/y2.png"},
      {"no path", QString(), QString(), "No cached file"},
  };
  qint64 number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    desktop.OpenedFolders.clear();
    FPane->ShowRequest(Request(++number, c.Path));
    WaitSettled();
    EXPECT_EQ(FPane->btnOpenFolder->isEnabled(), !c.Opened.isEmpty());
    EXPECT_EQ(FPane->btnOpenFolder->toolTip(), tip(c.Tip));
    FPane->btnOpenFolderClick();  // as a shortcut might, past a disabled button
    EXPECT_EQ(opened(), c.Opened);
  }

  // A folder when shown, a file by the time of the click: not opened.
  const QString swapped = PathOf(QStringLiteral("swapped"));
  ASSERT_TRUE(QDir().mkdir(swapped));
  FPane->ShowRequest(Request(++number, swapped + "/tile.png"));
  WaitSettled();
  ASSERT_TRUE(FPane->btnOpenFolder->isEnabled());
  ASSERT_TRUE(QDir().rmdir(swapped));
  WriteBytes(QStringLiteral("swapped"), "#!/bin/sh\n");
  desktop.OpenedFolders.clear();
  QTest::mouseClick(FPane->btnOpenFolder, Qt::LeftButton);
  EXPECT_TRUE(opened().isEmpty());
  EXPECT_FALSE(FPane->btnOpenFolder->isEnabled());
  EXPECT_EQ(FPane->btnOpenFolder->toolTip(), tip("Not a folder: " + swapped));

  desktop.OpenedFolders.clear();
  FPane->ShowNothing();
  EXPECT_FALSE(FPane->btnOpenFolder->isEnabled());
  FPane->btnOpenFolderClick();
  EXPECT_TRUE(opened().isEmpty());
}

TEST_F(DetailsPane, DropsTheTileOfARequestNoLongerShown) {
  const QString tileA = WriteImage(QStringLiteral("a.png"), {16, 16});
  const QString tileB = WriteImage(QStringLiteral("b.png"), {30, 10});
  const struct {
    const char* Name;
    std::optional<QString> PathB;  // none: nothing shown
    const char* Reason;
    QSize Tile;
  } cases[] = {
      {"nothing", std::nullopt, "", {0, 0}},
      {"no path", QString(), "No cached file", {0, 0}},
      {"missing", PathOf(QStringLiteral("gone.png")), "File not found", {0, 0}},
      {"another tile", tileB, "", {30, 10}},
  };
  qint64 number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FPane->ShowNothing();
    FPane->ShowRequest(Request(++number, tileA));
    // A's tile is read and on its way, not yet delivered, when B takes its place.
    ASSERT_TRUE(WaitForImageReads(kWaitMs));
    if (c.PathB)
      FPane->ShowRequest(Request(++number, *c.PathB));
    else
      FPane->ShowNothing();
    Drain();
    WaitSettled();
    Drain();
    EXPECT_EQ(Reason(), c.Reason);
    EXPECT_EQ(FPane->Tile().size(), c.Tile);
    EXPECT_EQ(ShownSize().isEmpty(), c.Tile.isEmpty());
  }
}

TEST_F(DetailsPane, KeepsTheTileWhileTheSameRequestChanges) {
  const QString path = WriteImage(QStringLiteral("t.png"), {20, 20});
  TRequestDetails details = Request(5, path);
  details.Finished = false;
  FPane->ShowRequest(details);
  WaitSettled();
  ASSERT_FALSE(FPane->Tile().isNull());

  details.State = QStringLiteral("Again");
  FPane->ShowRequest(details);
  EXPECT_TRUE(FPane->memDetails->toPlainText().contains("State: Again"));
  EXPECT_EQ(Reason(), "");
  EXPECT_FALSE(FPane->Tile().isNull());

  // A download that ends may have just written the file: read it again.
  details.Finished = true;
  FPane->ShowRequest(details);
  EXPECT_EQ(Reason(), kLoading);
  WaitSettled();
  EXPECT_FALSE(FPane->Tile().isNull());
}

TEST_F(DetailsPane, PaneMayGoWhileItsTileIsRead) {
  const QString path = WriteImage(QStringLiteral("big.png"), {1500, 1500});
  for (int i = 0; i < 20; ++i) {
    auto pane = std::make_unique<TDetailsPane>();
    pane->ShowRequest(Request(i + 1, path));
    pane.reset();
  }
  // The reads end with no pane to hand their tiles to; a sanitizer build sees any touch of a
  // dead one.
  ASSERT_TRUE(WaitForImageReads(kWaitMs));
  QCoreApplication::sendPostedEvents();

  FPane->ShowRequest(Request(99, path));
  WaitSettled();
  EXPECT_EQ(FPane->TileFullSize(), QSize(1500, 1500));
}

}  // namespace
