// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tile map: the Web Mercator world with a cell per tile of the shown zoom, coloured by what
// most of the requests under it came to and as strong as their number (on a log scale), the
// lat/lon graticule and the tile grid with their labels, and, when asked, the cached tiles
// themselves under the colours. Drag pans; the wheel and + and - zoom around the pointer; the
// arrow keys pan; Home fits the requested tiles; a click (or Enter, for the cell in the middle)
// asks for that tile's requests.
#include <QWidget>

#include <memory>

#include "tile_cells.h"
#include "tile_map_view.h"

class QPainter;
class TTmsMarks;
struct TImageRead;

class TTileMap : public QWidget {
  Q_OBJECT
 public:
  // Pixels a press may move and still be a click.
  static constexpr int kClickSlop = 4;
  // The cached tiles read for the map: at most this many bytes of them are kept, each read at
  // most kTileImageSide pixels square, and at most kMaxPendingReads are read at once.
  static constexpr qint64 kImageCacheBytes = 64 * 1024 * 1024;
  static constexpr int kTileImageSide = 256;
  static constexpr int kMaxPendingReads = 16;
  // A cell without a cached tile of its own shows a part of the nearest ancestor that has one,
  // at most this many levels up (beyond, the part is a smear of a few pixels).
  static constexpr int kMaxAncestorLevels = 8;

  TTileMap(const TTileStats* stats, const TTmsMarks* marks, QWidget* parent = nullptr);
  ~TTileMap() override;

  TTileMapView& View() { return FView; }
  const TTileMapView& View() const { return FView; }
  // The counts or the marks moved on: the cells are built again before the next drawing.
  void DataChanged();
  // The view was set from outside (settings, tests): draws it and says what it shows.
  void ViewChanged();
  void FitRequested();

  void SetShowCachedTiles(bool show);
  bool ShowCachedTiles() const { return FShowCached; }
  // Cached tiles read and kept now, and reads under way (for tests).
  int CachedImageCount() const;
  int PendingImageReads() const;

  // The fill of a cell whose requests mostly came to outcome, at a strength of 0..1: the monitor
  // list's colour of that outcome, in the light or the dark theme, strengthened as it grows.
  static QColor CellColor(TTileOutcome outcome, double strength, bool dark = false);
  // Draws the map as it is now, the size of the widget.
  void Render(QPainter& painter);

 signals:
  void cellClicked(const TTileXyz& cell);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct TImpl;

  // The cells of the window around the view, built again when stale or left behind.
  const TTileCells& Cells();
  void Moved();
  void UpdateDescription();
  void DrawImages(QPainter& painter, const TCellRect& visible);
  void DrawCells(QPainter& painter, const TCellRect& visible, const TTileCells& cells);
  void DrawGrid(QPainter& painter, const TCellRect& visible);
  void DrawGraticule(QPainter& painter);
  void DrawNotes(QPainter& painter);
  void ClickAt(QPointF pos);
  // Runs on the GUI thread when a read that a worker did is in.
  void ImageRead(const QString& path, const TImageRead& read);

  const TTileStats* FStats;
  const TTmsMarks* FMarks;
  TTileMapView FView;
  TTileCells FCells;
  bool FCellsStale = true;
  std::uint64_t FCellBuilds = 0;
  bool FShowCached = false;
  bool FDark = false;  // the palette's, judged at each paint
  QPointF FPressPos;
  QPointF FLastDragPos;
  bool FPressed = false;
  bool FDragging = false;
  std::unique_ptr<TImpl> FImpl;
};
