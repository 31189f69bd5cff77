// SPDX-License-Identifier: GPL-3.0-or-later
#include "details_pane.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStringList>
#include <QTextDocument>
#include <QVBoxLayout>

#include <atomic>
#include <functional>

#include "image_file_reader.h"
#include "localization/gnugettext.h"
#include "url_row_rules.h"
#include "utils/file_dialogs.h"

namespace {

constexpr int kMinTileHeight = 64;

// The tile scaled to the room it has, aspect kept. The label never asks the layout for room
// of its own: a size taken from the pixmap would grow the label, and the label the pixmap.
// The tile it gets is already no larger than the room was, so scaling it here is cheap; when the
// room grows past it, the label asks for the tile again, scaled on the worker.
class TTileLabel : public QLabel {
 public:
  TTileLabel(QWidget* parent, std::function<void()> roomGrew)
      : QLabel(parent), FRoomGrew(std::move(roomGrew)) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumHeight(kMinTileHeight);
    setAlignment(Qt::AlignCenter);
  }

  void SetTile(const QImage& tile, QSize fullSize) {
    FTile = tile;
    FFullSize = fullSize;
    Rescale();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Rescale();
  }

 private:
  void Rescale() {
    QSize fit;
    if (!FTile.isNull()) {
      // From the picture's own size: the tile's may have lost the aspect to rounding.
      fit = FFullSize.scaled(contentsRect().size(), Qt::KeepAspectRatio);
      if (fit.width() > FFullSize.width() * TDetailsPane::kMaxUpscale)
        fit = FFullSize * TDetailsPane::kMaxUpscale;
    }
    if (fit.isEmpty()) {
      clear();
      return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = fit * ratio;
    if (FTile.size() != FFullSize &&
        (pixels.width() > FTile.width() || pixels.height() > FTile.height()))
      FRoomGrew();
    QPixmap pixmap =
        QPixmap::fromImage(pixels == FTile.size() ? FTile
                                                  : FTile.scaled(pixels, Qt::IgnoreAspectRatio,
                                                                 Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    setPixmap(pixmap);
  }

  std::function<void()> FRoomGrew;
  QImage FTile;
  QSize FFullSize;
};

// Why the folder of a cached file cannot be opened; empty when it can. The path comes from the
// server: its parent may be a file (an executable one, for the desktop to run) or nothing.
QString FolderProblem(const QString& filePath) {
  if (filePath.isEmpty()) return Translate("No cached file");
  if (!QDir::isAbsolutePath(filePath)) return Translate("Not an absolute path: %1").arg(filePath);
  const QString folder = QFileInfo(filePath).absolutePath();
  struct stat st {};
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
    return Translate("No such folder: %1").arg(folder);
  if (!S_ISDIR(st.st_mode)) return Translate("Not a folder: %1").arg(folder);
  return QString();
}

// The number and, for the common ones, what it means.
QString SocketErrorText(quint32 code) {
  const char* meaning = SocketErrorMeaning(code);
  return meaning == nullptr ? QString::number(code)
                            : QStringLiteral("%1 (%2)").arg(code).arg(Translate(meaning));
}

QString DetailsText(const TRequestDetails& details) {
  const QLocale locale;
  const QChar blank = u' ';
  const QStringList lines = {
      Translate("Number:") + blank + QString::number(details.Number),
      Translate("Time:") + blank + details.Time,
      Translate("URL:") + blank + details.Url,
      Translate("State:") + blank + details.State,
      Translate("HTTP code:") + blank + QString::number(details.HttpCode),
      Translate("Response:") + blank + details.Response,
      Translate("Socket error:") + blank + SocketErrorText(details.SocketError),
      Translate("Bytes total:") + blank + locale.toString(details.TotalBytes),
      Translate("From network:") + blank + locale.toString(details.InetBytes),
      Translate("From cache:") + blank + locale.toString(details.CacheBytes),
      Translate("Cache file:") + blank + details.FilePath,
  };
  return lines.join(u'\n');
}

}  // namespace

// What a read on a worker thread reaches the pane through. The pane's destructor clears Pane
// under Lock, so a read either posts its result before that (and the dying pane drops the
// posted call with its other events) or finds no pane.
struct TDetailsPane::TReceiver {
  QMutex Lock;
  TDetailsPane* Pane = nullptr;
  // Bumped whenever the pane shows something else: a read started earlier is then stale.
  std::atomic<quint64> Generation{0};
};

TDetailsPane::TDetailsPane(QWidget* parent)
    : QWidget(parent), FReceiver(std::make_shared<TReceiver>()) {
  FReceiver->Pane = this;
  setObjectName(QStringLiteral("pnlDetails"));
  setAccessibleName(N_("Request details"));
  setMinimumWidth(kMinWidth);

  memDetails = new QPlainTextEdit(this);
  memDetails->setObjectName(QStringLiteral("memDetails"));
  memDetails->setAccessibleName(N_("Details"));
  memDetails->setPlaceholderText(N_("No request selected"));
  memDetails->setReadOnly(true);
  // After setReadOnly, which resets them to selection by mouse only.
  memDetails->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memDetails->setFocusPolicy(Qt::StrongFocus);
  memDetails->setTabChangesFocus(true);
  memDetails->setUndoRedoEnabled(false);
  // Breaking at word boundaries first costs seconds on a long URL with none in it (a token in
  // its query); the texts here are URLs and paths, which break anywhere anyway.
  memDetails->setWordWrapMode(QTextOption::WrapAnywhere);

  imgTile = new TTileLabel(this, [this] { TileRoomGrew(); });
  imgTile->setObjectName(QStringLiteral("imgTile"));
  imgTile->setAccessibleName(N_("Cached tile"));

  lblPreview = new QLabel(this);
  lblPreview->setObjectName(QStringLiteral("lblPreview"));
  lblPreview->setAccessibleName(N_("Preview status"));
  lblPreview->setTextFormat(Qt::PlainText);
  lblPreview->setWordWrap(true);

  btnOpenFolder = new QPushButton(N_("Open folder"), this);
  btnOpenFolder->setObjectName(QStringLiteral("btnOpenFolder"));
  btnOpenFolder->setAccessibleName(N_("Open folder"));
  btnOpenFolder->setToolTip(N_("Open the folder of the cached file"));
  btnOpenFolder->setEnabled(false);
  connect(btnOpenFolder, &QPushButton::clicked, this, &TDetailsPane::btnOpenFolderClick);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnOpenFolder);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(memDetails, 3);
  layout->addWidget(imgTile, 2);
  layout->addWidget(lblPreview);
  layout->addLayout(buttons);

  setTabOrder(memDetails, btnOpenFolder);
}

TDetailsPane::~TDetailsPane() {
  QMutexLocker lock(&FReceiver->Lock);
  FReceiver->Pane = nullptr;
  ++FReceiver->Generation;
}

void TDetailsPane::ShowRequest(const TRequestDetails& details) {
  // The page shows the selected row again on each of its changes; the same file of the same
  // request is not read again, and the reader's selection stays while the text is the same.
  const bool sameFile = FShowing && details.Seq == FShown.Seq &&
                        details.FilePath == FShown.FilePath && details.Finished == FShown.Finished;
  QString text = DetailsText(details);
  if (!FShowing || text != FText) {
    memDetails->setPlainText(text);
    FText = std::move(text);
  }
  FShown = details;
  FShowing = true;
  if (sameFile) return;
  // Looked at with the tile, on the worker: a stalled file system must not hold the window.
  SetOpenFolder(details.FilePath.isEmpty() ? Translate("No cached file")
                                           : Translate("Checking the folder..."));
  StartPreview(details.FilePath);
}

void TDetailsPane::ShowNothing() {
  ++FReceiver->Generation;
  FShowing = false;
  FShown = TRequestDetails();
  FText.clear();
  memDetails->clear();
  SetOpenFolder(Translate("No request selected"));
  SetPreview(TPreview::None);
}

void TDetailsPane::ShowGone() {
  if (!FShowing) return;
  ++FReceiver->Generation;
  FShowing = false;
  FText = Translate("This request is no longer in the list.") + QStringLiteral("\n\n") +
          DetailsText(FShown);
  memDetails->setPlainText(FText);
  SetOpenFolder(Translate("This request is no longer in the list."));
  SetPreview(TPreview::None);
}

void TDetailsPane::SetOpenFolder(const QString& problem) {
  btnOpenFolder->setEnabled(problem.isEmpty());
  btnOpenFolder->setToolTip(Qt::convertFromPlainText(
      problem.isEmpty() ? Translate("Open the folder of the cached file") : problem));
}

void TDetailsPane::btnOpenFolderClick() {
  if (!FShowing) return;
  // What the folder is at the moment of opening, not when the row was shown.
  const QString problem = FolderProblem(FShown.FilePath);
  SetOpenFolder(problem);
  if (!problem.isEmpty()) return;
  const QString folder = QFileInfo(FShown.FilePath).absolutePath();
  OpenFolder(folder);
}

void TDetailsPane::StartPreview(const QString& filePath) {
  const quint64 generation = ++FReceiver->Generation;
  FRescaling = false;
  if (filePath.isEmpty()) {
    SetPreview(TPreview::NoFile);
    return;
  }
  SetPreview(TPreview::Loading);
  StartRead(generation, filePath, false);
}

QSize TDetailsPane::TileRoom() const {
  const QSize room =
      imgTile->contentsRect().size().expandedTo(QSize(kMinTileHeight, kMinTileHeight));
  return room * imgTile->devicePixelRatioF();
}

void TDetailsPane::StartRead(quint64 generation, const QString& filePath, bool rescale) {
  FReadFit = TileRoom();
  RunImageReadDetached([receiver = FReceiver, generation, filePath, fit = FReadFit, rescale] {
    // Rows passed over by the arrow keys are not read at all.
    if (receiver->Generation != generation) return;
    const TImageRead read = ReadImageFile(filePath, fit);
    const QString folderProblem = rescale ? QString() : FolderProblem(filePath);
    QMutexLocker lock(&receiver->Lock);
    TDetailsPane* pane = receiver->Pane;
    if (pane == nullptr) return;
    QMetaObject::invokeMethod(
        pane,
        [pane, generation, read, rescale, folderProblem] {
          pane->TileRead(generation, read, rescale);
          if (!rescale && generation == pane->FReceiver->Generation)
            pane->SetOpenFolder(folderProblem);
        },
        Qt::QueuedConnection);
  });
}

void TDetailsPane::TileRoomGrew() {
  if (FRescaling || FTile.isNull() || !FShowing) return;
  // Within the room of the last read, a larger tile there is not: only rounding differs.
  const QSize room = TileRoom();
  if (room.width() <= FReadFit.width() && room.height() <= FReadFit.height()) return;
  FRescaling = true;
  StartRead(FReceiver->Generation, FShown.FilePath, true);
}

void TDetailsPane::TileRead(quint64 generation, const TImageRead& read, bool rescale) {
  if (generation != FReceiver->Generation) return;
  if (!rescale) {
    SetPreview(TPreview::Shown, &read);
    return;
  }
  FRescaling = false;
  // The tile already shown stays when the file has changed since.
  if (read.Outcome == TImageReadOutcome::Read && read.FullSize == FTileFullSize)
    SetPreview(TPreview::Shown, &read);
}

void TDetailsPane::SetPreview(TPreview preview, const TImageRead* read) {
  if (preview == TPreview::Shown && read != nullptr) {
    switch (read->Outcome) {
      case TImageReadOutcome::Read: break;
      case TImageReadOutcome::NotFound: preview = TPreview::NotFound; break;
      case TImageReadOutcome::NotARegularFile: preview = TPreview::NotARegularFile; break;
      case TImageReadOutcome::TooLarge: preview = TPreview::TooLarge; break;
      case TImageReadOutcome::TooManyPixels: preview = TPreview::TooManyPixels; break;
      case TImageReadOutcome::NotAnImage: preview = TPreview::NotAnImage; break;
      case TImageReadOutcome::Unreadable: preview = TPreview::Unreadable; break;
    }
  }
  const bool shown = preview == TPreview::Shown && read != nullptr;
  FTile = shown ? read->Image : QImage();
  FTileFullSize = read != nullptr ? read->FullSize : QSize();
  static_cast<TTileLabel*>(imgTile)->SetTile(FTile, FTileFullSize);
  QString reason;
  switch (preview) {
    case TPreview::None:
    case TPreview::Shown: break;
    case TPreview::Loading: reason = Translate("Loading preview..."); break;
    case TPreview::NoFile: reason = Translate("No cached file"); break;
    case TPreview::NotFound: reason = Translate("File not found"); break;
    case TPreview::NotARegularFile: reason = Translate("Not a regular file"); break;
    case TPreview::TooLarge: reason = Translate("File too large to preview"); break;
    case TPreview::TooManyPixels:
      reason = Translate("Image too large to preview: %1 x %2 pixels, at most %3 x %3")
                   .arg(FTileFullSize.width())
                   .arg(FTileFullSize.height())
                   .arg(kMaxImageSide);
      break;
    case TPreview::NotAnImage: reason = Translate("Not an image"); break;
    case TPreview::Unreadable: reason = Translate("Cannot read the image"); break;
  }
  lblPreview->setText(reason);
  lblPreview->setAccessibleDescription(reason);
}
