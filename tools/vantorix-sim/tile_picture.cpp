// SPDX-License-Identifier: GPL-3.0-or-later
#include "tile_picture.h"

#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <system_error>
#include <vector>

#include "world_outline.h"

namespace sim {
namespace {

// Draws a square map tile of land and sea and saves it as JPEG or PNG. WriteTilePicture makes the
// directory, lets DrawTile paint, then saves under a temporary name and renames. DrawTile projects
// each world outline to Web Mercator, scales it to the tile's pixels, cuts it to the picture and
// fills it. The border and the address label go on top.
constexpr int kSide = 256;
// Polygons are cut a little outside the picture, so that no edge of the cut shows.
constexpr double kClipMargin = 4;

// Maps longitude to 0..1 from west to east: -180 gives 0, 0 gives 0.5, 180 gives 1.
double WorldX(double lon) { return (lon + 180.0) / 360.0; }

// Maps latitude to 0..1 from north to south, with the equator at 0.5. The projection runs to
// infinity at the poles, so latitude is limited to where the world becomes a square.
double WorldY(double lat) {
  const double limited = std::clamp(lat, -85.05112878, 85.05112878);
  const double phi = limited * std::numbers::pi / 180.0;
  return (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0;
}

struct Point {
  double x;
  double y;
};

// Sutherland-Hodgman against one edge: inside(p) says which side is kept, cut(a, b) where the
// segment crosses the edge.
template <typename Inside, typename Cut>
std::vector<Point> ClipEdge(const std::vector<Point>& in, Inside inside, Cut cut) {
  std::vector<Point> out;
  if (in.empty()) return out;
  // Starting from the last point includes the edge that closes the polygon.
  Point prev = in.back();
  for (const Point& p : in) {
    if (inside(p)) {
      // An edge coming in adds the crossing before the point itself; an edge going out adds only
      // the crossing.
      if (!inside(prev)) out.push_back(cut(prev, p));
      out.push_back(p);
    } else if (inside(prev)) {
      out.push_back(cut(prev, p));
    }
    prev = p;
  }
  return out;
}

// Each cut works on the result of the one before. The bounds are -4 and 260 pixels.
std::vector<Point> ClipToTile(std::vector<Point> polygon) {
  const double lo = -kClipMargin, hi = kSide + kClipMargin;
  const auto atX = [](double x) {
    // ClipEdge calls this only for points on different sides, so b.x - a.x is not zero. Cutting
    // (-14, 0) to (6, 20) at x = -4 gives y = 10.
    return [x](Point a, Point b) { return Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  };
  const auto atY = [](double y) {
    return [y](Point a, Point b) { return Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  };
  polygon = ClipEdge(
      polygon, [lo](Point p) { return p.x >= lo; }, atX(lo));
  polygon = ClipEdge(
      polygon, [hi](Point p) { return p.x <= hi; }, atX(hi));
  polygon = ClipEdge(
      polygon, [lo](Point p) { return p.y >= lo; }, atY(lo));
  polygon = ClipEdge(
      polygon, [hi](Point p) { return p.y <= hi; }, atY(hi));
  return polygon;
}

QColor Rgb(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

// Digits and the slash in 3 x 5 dots, a row of three bits each, high bit left: the pictures need
// no font, and so no application object.
constexpr std::uint8_t kGlyphs[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {1, 1, 2, 4, 4},
};

void DrawLabel(QPainter& painter, const std::string& text) {
  constexpr int kDot = 2;
  // Three dots for the glyph and one for the gap.
  constexpr int kAdvance = 4 * kDot;
  // "0/0/0" has five characters, so the box is 5 * 8 + 4 = 44 pixels wide, with a margin of one
  // dot on each side.
  const int width = static_cast<int>(text.size()) * kAdvance + 2 * kDot;
  painter.fillRect(QRect(2, 2, width, 7 * kDot), QColor(255, 255, 255, 200));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The slash comes just before '0' in ASCII and would give -1, so it is sent to the last glyph
    // by hand.
    const int glyph = c == '/' ? 10 : c - '0';
    if (glyph < 0 || glyph > 10) continue;
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if ((kGlyphs[glyph][row] >> (2 - col)) & 1)
          painter.fillRect(QRect(2 + kDot + static_cast<int>(i) * kAdvance + col * kDot,
                                 2 + kDot + row * kDot, kDot, kDot),
                           QColor(0x30, 0x30, 0x30));
  }
}

QImage DrawTile(int z, std::int64_t x, std::int64_t y, const TileStyle& style) {
  QImage image(kSide, kSide, QImage::Format_RGB32);
  image.fill(Rgb(style.sea));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Without a pen only the area is filled, so the edges of the cut get no line.
  painter.setPen(Qt::NoPen);

  // The world is 2^z tiles wide and high. At z = 1 the tile x = 1 spans 0.5 to 1.
  const double n = std::ldexp(1.0, z);
  const double west = static_cast<double>(x) / n, east = static_cast<double>(x + 1) / n;
  const double north = static_cast<double>(y) / n, south = static_cast<double>(y + 1) / n;
  for (const Outline& outline : WorldOutlines()) {
    std::vector<Point> points;
    points.reserve(outline.count);
    // Starts inside out, so that the first point sets all four bounds.
    double left = 1, right = 0, top = 1, bottom = 0;
    for (std::size_t i = 0; i < outline.count; ++i) {
      const double wx = WorldX(outline.points[i].lon), wy = WorldY(outline.points[i].lat);
      left = std::min(left, wx);
      right = std::max(right, wx);
      top = std::min(top, wy);
      bottom = std::max(bottom, wy);
      // World position to pixels of this tile: with z = 1 and x = 1, wx = 0.75 gives (1.5 - 1) *
      // 256 = 128.
      points.push_back(
          {(wx * n - static_cast<double>(x)) * kSide, (wy * n - static_cast<double>(y)) * kSide});
    }
    // Spares outlines wholly outside the tile the cost of clipping.
    if (right < west || left > east || bottom < north || top > south) continue;
    const std::vector<Point> clipped = ClipToTile(std::move(points));
    if (clipped.size() < 3) continue;
    QPolygonF polygon;
    for (const Point& p : clipped) polygon << QPointF(p.x, p.y);
    // Outlines are painted in list order, so water shows only over land that was painted before
    // it.
    painter.setBrush(Rgb(outline.water ? style.sea : style.land));
    painter.drawPolygon(polygon);
  }

  // The tile's edge, so that neighbours tell apart on a map, and its address.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
  painter.setBrush(Qt::NoBrush);
  // A pen one pixel wide also draws on the far edge, so 255 keeps the right and bottom lines
  // inside the picture.
  painter.drawRect(0, 0, kSide - 1, kSide - 1);
  DrawLabel(painter, std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y));
  return image;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool WriteTilePicture(const std::string& path, int z, std::int64_t x, std::int64_t y,
                      const TileStyle& style, std::string& error) {
  std::error_code ec;
  const std::filesystem::path target(path);
  // A bare file name has no parent and needs no directory. Directories that already exist are no
  // error.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) {
    error = "cannot make " + target.parent_path().string() + ": " + ec.message();
    return false;
  }
  // The comparison minds case, and any other ending gives a PNG.
  const bool jpeg = EndsWith(path, ".jpg") || EndsWith(path, ".jpeg");
  const QImage image = DrawTile(z, x, y, style);
  // The temporary file lies beside the target, so the rename stays within one directory. The
  // process id keeps simulators that share a cache from writing to the same one.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  // The format is named outright because the temporary name does not end in a picture suffix that
  // Qt could go by.
  if (!image.save(QString::fromStdString(temp), jpeg ? "JPG" : "PNG", jpeg ? 85 : -1)) {
    std::remove(temp.c_str());
    error = "cannot write " + temp;
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    error = "cannot rename " + temp + " to " + path;
    return false;
  }
  return true;
}

}  // namespace sim
