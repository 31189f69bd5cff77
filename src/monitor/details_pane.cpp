// SPDX-License-Identifier: GPL-3.0-or-later
#include "details_pane.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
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
#include <QThreadPool>
#include <QVBoxLayout>

#include <atomic>
#include <functional>

#include "localization/gnugettext.h"
#include "utils/file_dialogs.h"

namespace {

constexpr int kMinTileHeight = 64;

// The tile scaled to the room it has, aspect kept. The label never asks the layout for room
// of its own: a size taken from the pixmap would grow the label, and the label the pixmap.
class TTileLabel : public QLabel {
 public:
  explicit TTileLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumHeight(kMinTileHeight);
    setAlignment(Qt::AlignCenter);
  }

  void SetTile(const QImage& tile) {
    FTile = tile;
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
      fit = FTile.size().scaled(contentsRect().size(), Qt::KeepAspectRatio);
      if (fit.width() > FTile.width() * TDetailsPane::kMaxUpscale)
        fit = FTile.size() * TDetailsPane::kMaxUpscale;
    }
    if (fit.isEmpty()) {
      clear();
      return;
    }
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        FTile.scaled(fit * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    setPixmap(pixmap);
  }

  QImage FTile;
};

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
      Translate("Socket error:") + blank + QString::number(details.SocketError),
      Translate("Bytes total:") + blank + locale.toString(details.TotalBytes),
      Translate("From network:") + blank + locale.toString(details.InetBytes),
      Translate("From cache:") + blank + locale.toString(details.CacheBytes),
      Translate("Cache file:") + blank + details.FilePath,
  };
  return lines.join(u'\n');
}

}  // namespace

namespace {

// The thread pool's queue lock already orders a task's making before its run, but that lock is
// invisible to ThreadSanitizer; this release and acquire state the same order where it can see.
std::atomic<quint64>& PreviewTasks() {
  static std::atomic<quint64> tasks{0};
  return tasks;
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

  imgTile = new TTileLabel(this);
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
  const bool sameFile = FShowing && details.Number == FShown.Number &&
                        details.FilePath == FShown.FilePath && details.Finished == FShown.Finished;
  QString text = DetailsText(details);
  if (!FShowing || text != FText) {
    memDetails->setPlainText(text);
    FText = std::move(text);
  }
  FShown = details;
  FShowing = true;
  btnOpenFolder->setEnabled(!details.FilePath.isEmpty());
  if (!sameFile) StartPreview(details.FilePath);
}

void TDetailsPane::ShowNothing() {
  ++FReceiver->Generation;
  FShowing = false;
  FShown = TRequestDetails();
  FText.clear();
  memDetails->clear();
  btnOpenFolder->setEnabled(false);
  SetPreview(TPreview::None);
}

void TDetailsPane::btnOpenFolderClick() {
  if (!FShowing || FShown.FilePath.isEmpty()) return;
  const QString folder = QFileInfo(FShown.FilePath).absolutePath();
  OpenFolder(folder);
}

TDetailsPane::TPreview TDetailsPane::ReadTile(const QString& filePath, QImage& image) {
  const QFileInfo info(filePath);
  if (!info.isFile()) return TPreview::NotFound;
  if (info.size() > kMaxPreviewBytes) return TPreview::TooLarge;
  QImageReader reader(filePath);
  // The cache names files after the request, not after what the server sent back.
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return TPreview::NotAnImage;
  image = reader.read();
  return image.isNull() ? TPreview::Unreadable : TPreview::Shown;
}

void TDetailsPane::StartPreview(const QString& filePath) {
  const quint64 generation = ++FReceiver->Generation;
  if (filePath.isEmpty()) {
    SetPreview(TPreview::NoFile);
    return;
  }
  SetPreview(TPreview::Loading);
  std::function<void()> read = [receiver = FReceiver, generation, filePath] {
    PreviewTasks().load(std::memory_order_acquire);  // before anything of the task is read
    // Rows passed over by the arrow keys are not read at all.
    if (receiver->Generation != generation) return;
    QImage image;
    const TPreview outcome = ReadTile(filePath, image);
    QMutexLocker lock(&receiver->Lock);
    TDetailsPane* pane = receiver->Pane;
    if (pane == nullptr) return;
    QMetaObject::invokeMethod(
        pane, [pane, generation, image, outcome] { pane->TileRead(generation, image, outcome); },
        Qt::QueuedConnection);
  };
  PreviewTasks().fetch_add(1, std::memory_order_release);
  QThreadPool::globalInstance()->start(std::move(read));
}

void TDetailsPane::TileRead(quint64 generation, const QImage& image, TPreview outcome) {
  if (generation != FReceiver->Generation) return;
  SetPreview(outcome, image);
}

void TDetailsPane::SetPreview(TPreview preview, const QImage& tile) {
  FTile = preview == TPreview::Shown ? tile : QImage();
  static_cast<TTileLabel*>(imgTile)->SetTile(FTile);
  QString reason;
  switch (preview) {
    case TPreview::None:
    case TPreview::Shown: break;
    case TPreview::Loading: reason = Translate("Loading preview..."); break;
    case TPreview::NoFile: reason = Translate("No cached file"); break;
    case TPreview::NotFound: reason = Translate("File not found"); break;
    case TPreview::TooLarge: reason = Translate("File too large to preview"); break;
    case TPreview::NotAnImage: reason = Translate("Not an image"); break;
    case TPreview::Unreadable: reason = Translate("Cannot read the image"); break;
  }
  lblPreview->setText(reason);
  lblPreview->setAccessibleDescription(reason);
}
