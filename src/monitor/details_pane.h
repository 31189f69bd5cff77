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
struct TImageRead;
class QPlainTextEdit;
class QPushButton;

class TDetailsPane : public QWidget {
  Q_OBJECT
 public:
  // A tiny tile is enlarged to be seen, but not into a blur of squares.
  static constexpr int kMaxUpscale = 4;
  static constexpr int kMinWidth = 200;

  explicit TDetailsPane(QWidget* parent = nullptr);
  ~TDetailsPane() override;

  void ShowRequest(const TRequestDetails& details);
  void ShowNothing();
  // The request shown has left the list: it says so over what it showed last.
  void ShowGone();
  bool Showing() const { return FShowing; }
  quint64 ShownSeq() const { return FShown.Seq; }
  void btnOpenFolderClick();

  // The tile as the worker read it: scaled down to the room the pane had, so that a resize only
  // scales a small picture. Null while none shows.
  QImage Tile() const { return FTile; }
  // The picture's own dimensions; also where it is too large to show.
  QSize TileFullSize() const { return FTileFullSize; }

  QPlainTextEdit* memDetails = nullptr;
  QPushButton* btnOpenFolder = nullptr;
  QLabel* imgTile = nullptr;
  QLabel* lblPreview = nullptr;  // why no tile shows, in one line; empty when one does

 private:
  enum class TPreview {
    None,
    Loading,
    Shown,
    NoFile,
    NotFound,
    NotARegularFile,
    TooLarge,
    TooManyPixels,
    NotAnImage,
    Unreadable
  };
  struct TReceiver;

  void StartPreview(const QString& filePath);
  // Reads on a detached worker; rescale: the same tile again, for a pane that grew.
  void StartRead(quint64 generation, const QString& filePath, bool rescale);
  void TileRead(quint64 generation, const TImageRead& read, bool rescale);
  void TileRoomGrew();
  // What the tile label can show, in device pixels: what a read scales down to.
  QSize TileRoom() const;
  void SetPreview(TPreview preview, const TImageRead* read = nullptr);
  // Enables "Open folder" when problem is empty; otherwise its tool tip gives the problem.
  void SetOpenFolder(const QString& problem);

  // Shared with the reads still running: they reach the pane only through it.
  std::shared_ptr<TReceiver> FReceiver;
  bool FShowing = false;
  TRequestDetails FShown;
  QString FText;
  QImage FTile;
  QSize FTileFullSize;
  bool FRescaling = false;  // a read for a larger room is under way
  QSize FReadFit;           // the room the last read scaled to
};
