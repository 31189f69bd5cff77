// SPDX-License-Identifier: GPL-3.0-or-later
#include "tile_map_view.h"

#include <algorithm>
#include <array>
#include <cmath>

// Converts between screen pixels, world fractions and tile cells for one view, held as a viewport,
// a centre and a real-valued zoom. Everything else is derived from these on each call, so nothing
// can go stale. Changes go through the setters, which keep the centre in the world, the zoom in
// range and each viewport side at least one pixel, so the divisions have something to divide by.
void TTileMapView::SetViewport(QSizeF size) {
  FViewport = QSizeF(std::max(1.0, size.width()), std::max(1.0, size.height()));
}

void TTileMapView::SetCenter(double worldX, double worldY) {
  // NaN from a bad settings file goes to the middle.
  FCenterX = std::isfinite(worldX) ? std::clamp(worldX, 0.0, 1.0) : 0.5;
  FCenterY = std::isfinite(worldY) ? std::clamp(worldY, 0.0, 1.0) : 0.5;
}

void TTileMapView::SetZoom(double zoom) {
  FZoom = std::isfinite(zoom) ? std::clamp(zoom, 0.0, kMaxZoom) : 0;
}

// A zoom of 3.7 shows the tiles of zoom 3, each drawn about 104 pixels wide.
int TTileMapView::CellZoom() const {
  return std::clamp(static_cast<int>(std::floor(FZoom)), 0, kMaxTileZoom);
}

double TTileMapView::WorldPixels() const { return kCellPixels * std::exp2(FZoom); }

double TTileMapView::CellPixels() const { return WorldPixels() / std::ldexp(1.0, CellZoom()); }

QPointF TTileMapView::ToScreen(double worldX, double worldY) const {
  const double world = WorldPixels();
  return {(worldX - FCenterX) * world + FViewport.width() / 2,
          (worldY - FCenterY) * world + FViewport.height() / 2};
}

QPointF TTileMapView::ToWorld(QPointF screen) const {
  const double world = WorldPixels();
  return {FCenterX + (screen.x() - FViewport.width() / 2) / world,
          FCenterY + (screen.y() - FViewport.height() / 2) / world};
}

// The anchor must be read before the zoom changes. At the edge of the world the centre is clamped,
// and the anchor may then slip from under the pointer.
void TTileMapView::ZoomAround(QPointF screen, double steps) {
  const QPointF anchor = ToWorld(screen);
  SetZoom(FZoom + steps);
  // The anchor back under the screen point.
  const QPointF moved = ToWorld(screen);
  SetCenter(FCenterX + anchor.x() - moved.x(), FCenterY + anchor.y() - moved.y());
}

void TTileMapView::Pan(QPointF delta) {
  const double world = WorldPixels();
  SetCenter(FCenterX - delta.x() / world, FCenterY - delta.y() / world);
}

void TTileMapView::Fit(const TWorldRect& rect) {
  // A margin of a tenth around. A cell never shows a tile above it: the cells stay at the rect's
  // deepest zoom, where a single tile fills one.
  const double width = std::max(rect.Right - rect.Left, 1e-12);
  // The tiny least size keeps a rect without extent from dividing by zero; the zoom limit below
  // then decides.
  const double height = std::max(rect.Bottom - rect.Top, 1e-12);
  const double scale =
      std::min(FViewport.width() / width, FViewport.height() / height) * 0.9 / kCellPixels;
  // A scale under 1 would give a negative logarithm, so it stops at zoom 0.
  SetZoom(std::min(std::log2(std::max(scale, 1.0)), rect.DeepestZoom + 0.5));
  SetCenter((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
}

TCellRect TTileMapView::VisibleCells() const {
  const int zoom = CellZoom();
  const double side = std::ldexp(1.0, zoom);
  const QPointF topLeft = ToWorld(QPointF(0, 0));
  const QPointF bottomRight = ToWorld(QPointF(FViewport.width(), FViewport.height()));
  // The first cell is rounded down and the end rounded up, one past the last. At zoom 2, a view
  // from 0.3 to 0.6 gives 1 and 3: cells 1 and 2.
  const auto cell = [side](double world) {
    return static_cast<std::int64_t>(std::floor(std::clamp(world, 0.0, 1.0) * side));
  };
  const auto end = [side](double world) {
    return static_cast<std::int64_t>(std::ceil(std::clamp(world, 0.0, 1.0) * side));
  };
  return {cell(topLeft.x()), cell(topLeft.y()), end(bottomRight.x()), end(bottomRight.y())};
}

std::optional<TTileXyz> TTileMapView::CellAt(QPointF screen) const {
  const QPointF world = ToWorld(screen);
  // The far edges are excluded: a world x of exactly 1 would give a cell index one past the last.
  if (world.x() < 0 || world.x() >= 1 || world.y() < 0 || world.y() >= 1) return std::nullopt;
  const int zoom = CellZoom();
  const double side = std::ldexp(1.0, zoom);
  return TTileXyz{zoom, static_cast<std::uint32_t>(std::floor(world.x() * side)),
                  static_cast<std::uint32_t>(std::floor(world.y() * side))};
}

QRectF TTileMapView::CellOnScreen(std::int64_t x, std::int64_t y) const {
  const double side = std::ldexp(1.0, CellZoom());
  const QPointF topLeft = ToScreen(static_cast<double>(x) / side, static_cast<double>(y) / side);
  const QPointF bottomRight =
      ToScreen(static_cast<double>(x + 1) / side, static_cast<double>(y + 1) / side);
  return {topLeft, bottomRight};
}

double TTileMapView::GraticuleStep(double minPixels) const {
  static constexpr std::array<double, 8> kCoarse = {90, 45, 30, 15, 10, 5, 2, 1};
  const double degreesPerPixel = 360.0 / WorldPixels();
  const double least = minPixels * degreesPerPixel;
  double best = kCoarse.front();
  // The steps fall, so the last one that passes is the finest allowed. A world 1024 pixels wide
  // and 96 pixels between lines need 33.75 degrees, which gives 45.
  for (const double step : kCoarse)
    if (step >= least) best = step;
  if (best == 1 && least < 1) {
    // Below a degree: 0.5, 0.2, 0.1, 0.05, ... down to what the view needs.
    for (double decade = 0.1; decade >= 1e-9; decade /= 10) {
      for (const double m : {5.0, 2.0, 1.0}) {
        // Steps keep shrinking, so the first that is too small ends the search with the one before
        // it.
        if (m * decade < least) return best;
        best = m * decade;
      }
    }
  }
  return best;
}
