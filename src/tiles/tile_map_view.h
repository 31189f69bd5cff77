// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which part of the Web Mercator world the tile map shows, and at which scale. World points are
// fractions (0..1 each, y from the north); screen points are pixels of the map widget.
//
// The view's zoom is a real number: the world is kCellPixels * 2^zoom pixels wide, and the cells
// drawn are the tiles of the whole part of it (the shown zoom), 64 to 128 pixels each.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

#include "tile_address.h"
#include "tile_cells.h"

class TTileMapView {
 public:
  static constexpr double kCellPixels = 64;
  static constexpr double kMaxZoom = kMaxTileZoom + 0.75;

  void SetViewport(QSizeF size);
  QSizeF Viewport() const { return FViewport; }
  // Both kept within the world.
  void SetCenter(double worldX, double worldY);
  double CenterX() const { return FCenterX; }
  double CenterY() const { return FCenterY; }
  // Kept within 0..kMaxZoom.
  void SetZoom(double zoom);
  double Zoom() const { return FZoom; }
  int CellZoom() const;
  double CellPixels() const;
  double WorldPixels() const;

  QPointF ToScreen(double worldX, double worldY) const;
  QPointF ToWorld(QPointF screen) const;
  // Zooms by steps (one is a whole zoom level) keeping the world point under screen in place.
  void ZoomAround(QPointF screen, double steps);
  // Moves the picture by delta pixels, as a drag does.
  void Pan(QPointF delta);
  // The rect whole in view, as large as the zoom range and its deepest zoom allow.
  void Fit(const TWorldRect& rect);

  // The cells of the shown zoom that are at least partly in view.
  TCellRect VisibleCells() const;
  // The cell under a screen point; none off the world.
  std::optional<TTileXyz> CellAt(QPointF screen) const;
  QRectF CellOnScreen(std::int64_t x, std::int64_t y) const;
  // Degrees between two lines of the graticule: a round step at least minPixels apart.
  double GraticuleStep(double minPixels = 96) const;

 private:
  QSizeF FViewport{640, 480};
  double FCenterX = 0.5;
  double FCenterY = 0.5;
  double FZoom = 2;
};
