// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The details pane of the Monitor page: the selected request in full, as plain text, and the
// cached tile itself when the cache file is an image.
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "request_details.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TDetailsPane : public QWidget {
  Q_OBJECT
 public:
  // A tile is a few kilobytes; a larger file is no tile, and reading it would hold a worker and
  // the memory for nothing.
  static constexpr qint64 kMaxPreviewBytes = 16 * 1024 * 1024;
  // A tiny tile is enlarged to be seen, but not into a blur of squares.
  static constexpr int kMaxUpscale = 4;
  static constexpr int kMinWidth = 200;

  explicit TDetailsPane(QWidget* parent = nullptr);
  ~TDetailsPane() override;

  void ShowRequest(const TRequestDetails& details);
  void ShowNothing();
  void btnOpenFolderClick();

  // The tile as read from the file, before scaling; null while none shows.
  QImage Tile() const { return FTile; }

  QPlainTextEdit* memDetails = nullptr;
  QPushButton* btnOpenFolder = nullptr;
  QLabel* imgTile = nullptr;
  QLabel* lblPreview = nullptr;  // why no tile shows, in one line; empty when one does

 private:
  enum class TPreview { None, Loading, Shown, NoFile, NotFound, TooLarge, NotAnImage, Unreadable };
  struct TReceiver;

  // Runs on a worker thread.
  static TPreview ReadTile(const QString& filePath, QImage& image);
  void StartPreview(const QString& filePath);
  void TileRead(quint64 generation, const QImage& image, TPreview outcome);
  void SetPreview(TPreview preview, const QImage& tile = QImage());

  // Shared with the reads still running: they reach the pane only through it.
  std::shared_ptr<TReceiver> FReceiver;
  bool FShowing = false;
  TRequestDetails FShown;
  QString FText;
  QImage FTile;
};
