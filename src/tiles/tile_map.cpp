// SPDX-License-Identifier: GPL-3.0-or-later
#include "tile_map.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

#include "localization/gnugettext.h"
#include "monitor/url_row_rules.h"
#include "tile_texts.h"
#include "tms_marks.h"

namespace {

// The cells around the view that are built with it: panning within them needs no new build.
constexpr std::int64_t kCellMargin = 8;
// A wheel notch zooms by half a level; + and - by a whole one.
constexpr double kWheelNotchSteps = 0.5;

const QColor kOffWorld(0xd8, 0xd8, 0xd8);
const QColor kGridLine(0x80, 0x80, 0x80, 0x60);
const QColor kGraticuleLine(0x1f, 0x5f, 0xb4, 0x90);
const QColor kLabel(0x30, 0x30, 0x30);

TRowLook LookOf(TTileOutcome outcome) {
  switch (outcome) {
    case TTileOutcome::Network: return TRowLook::FinishedInet;
    case TTileOutcome::Cache: return TRowLook::FinishedCache;
    case TTileOutcome::Both: return TRowLook::FinishedBoth;
    case TTileOutcome::Error: return TRowLook::Error;
    case TTileOutcome::None: break;
  }
  return TRowLook::FinishedNone;
}

// The list's pale row colour, and the deep one of the same hue a busy cell takes.
std::array<std::pair<QColor, QColor>, kTileOutcomeCount> MakeCellColors() {
  const TRowColorTable rows = MakeRowColorTable(QColor(Qt::white));
  std::array<std::pair<QColor, QColor>, kTileOutcomeCount> colors;
  for (int i = 0; i < kTileOutcomeCount; ++i) {
    const QColor pale =
        rows[static_cast<std::size_t>(LookOf(static_cast<TTileOutcome>(i)))].Background;
    const float hue = pale.hsvHueF();
    const QColor deep =
        hue < 0 ? QColor::fromHsvF(0, 0, 0.55f) : QColor::fromHsvF(hue, 0.8f, 0.85f);
    colors[static_cast<std::size_t>(i)] = {pale, deep};
  }
  return colors;
}

double Mix(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

struct TTileMap::TImpl {};

QColor TTileMap::CellColor(TTileOutcome outcome, double strength) {
  static const auto colors = MakeCellColors();
  const auto& [pale, deep] = colors[static_cast<std::size_t>(outcome)];
  const double t = std::clamp(strength, 0.0, 1.0);
  return QColor::fromRgbF(static_cast<float>(Mix(pale.redF(), deep.redF(), t)),
                          static_cast<float>(Mix(pale.greenF(), deep.greenF(), t)),
                          static_cast<float>(Mix(pale.blueF(), deep.blueF(), t)));
}

TTileMap::TTileMap(const TTileStats* stats, const TTmsMarks* marks, QWidget* parent)
    : QWidget(parent), FStats(stats), FMarks(marks), FImpl(std::make_unique<TImpl>()) {
  setObjectName(QStringLiteral("mapTiles"));
  setAccessibleName(N_("Tile map"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(240, 180);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  UpdateDescription();
}

TTileMap::~TTileMap() = default;

void TTileMap::DataChanged() {
  FCellsStale = true;
  UpdateDescription();
  update();
}

void TTileMap::ViewChanged() { Moved(); }

void TTileMap::Moved() {
  UpdateDescription();
  update();
}

void TTileMap::FitRequested() {
  if (const std::optional<TWorldRect> bounds = RequestedBounds(*FStats, *FMarks))
    FView.Fit(*bounds);
  else
    FView.Fit({0, 0, 1, 1});
  Moved();
}

void TTileMap::SetShowCachedTiles(bool show) {
  if (FShowCached == show) return;
  FShowCached = show;
  update();
}

const TTileCells& TTileMap::Cells() {
  const TCellRect visible = FView.VisibleCells();
  const int zoom = FView.CellZoom();
  const bool current = !FCellsStale && FCells.Built() && FCells.Zoom() == zoom &&
                       FCells.Rect().Contains(visible) &&
                       FCells.MarksGeneration() == FMarks->Generation();
  if (!current) {
    FCells.Build(*FStats, *FMarks, zoom,
                 {visible.X0 - kCellMargin, visible.Y0 - kCellMargin, visible.X1 + kCellMargin,
                  visible.Y1 + kCellMargin});
    FCellsStale = false;
  }
  return FCells;
}

void TTileMap::UpdateDescription() {
  const TTileCells& cells = Cells();
  const TTileCells::TSummary summary = cells.Summarise(FView.VisibleCells());
  const QString text = MapDescription(FView.CellZoom(), summary.Tiles, summary.Requests);
  if (accessibleDescription() != text) setAccessibleDescription(text);
}

void TTileMap::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FView.SetViewport(QSizeF(size()));
  UpdateDescription();
}

void TTileMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Render(painter);
}

void TTileMap::Render(QPainter& painter) {
  FView.SetViewport(QSizeF(size()));
  const TTileCells& cells = Cells();
  const TCellRect visible = FView.VisibleCells();
  painter.fillRect(rect(), kOffWorld);
  const QRectF world(FView.ToScreen(0, 0), FView.ToScreen(1, 1));
  painter.fillRect(world.intersected(QRectF(rect())), palette().color(QPalette::Base));
  DrawCells(painter, visible, cells);
  DrawGrid(painter, visible);
  DrawGraticule(painter);
  DrawNotes(painter);
}

void TTileMap::DrawCells(QPainter& painter, const TCellRect& visible, const TTileCells& cells) {
  const std::uint64_t most = cells.Summarise(visible).MostRequests;
  for (std::int64_t y = visible.Y0; y < visible.Y1; ++y) {
    for (std::int64_t x = visible.X0; x < visible.X1; ++x) {
      const TCellCounts* cell = cells.At(x, y);
      if (cell == nullptr) continue;
      QColor color = CellColor(cell->Dominant(), CellStrength(cell->Requests, most));
      if (FShowCached) color.setAlpha(150);
      painter.fillRect(FView.CellOnScreen(x, y), color);
    }
  }
}

void TTileMap::DrawGrid(QPainter& painter, const TCellRect& visible) {
  const double cell = FView.CellPixels();
  painter.setPen(QPen(kGridLine, 0));
  for (std::int64_t x = visible.X0; x <= visible.X1; ++x) {
    const double sx = std::round(FView.CellOnScreen(x, 0).left());
    painter.drawLine(QPointF(sx, 0), QPointF(sx, height()));
  }
  for (std::int64_t y = visible.Y0; y <= visible.Y1; ++y) {
    const double sy = std::round(FView.CellOnScreen(0, y).top());
    painter.drawLine(QPointF(0, sy), QPointF(width(), sy));
  }
  // Each cell's x/y where it fits; the zoom once, in the corner.
  QFont small = font();
  small.setPixelSize(10);
  painter.setFont(small);
  painter.setPen(kLabel);
  const QFontMetrics metrics(small);
  for (std::int64_t y = visible.Y0; y < visible.Y1; ++y) {
    for (std::int64_t x = visible.X0; x < visible.X1; ++x) {
      const QString label = QStringLiteral("%1/%2").arg(x).arg(y);
      if (metrics.horizontalAdvance(label) + 6 > cell) continue;
      const QRectF r = FView.CellOnScreen(x, y);
      painter.drawText(r.topLeft() + QPointF(3, 3 + metrics.ascent()), label);
    }
  }
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  const QString zoom = Translate("Zoom %1").arg(FView.CellZoom());
  const QRect box = QFontMetrics(bold).boundingRect(zoom).adjusted(-4, -2, 4, 2);
  const QRect corner(QPoint(width() - box.width() - 6, height() - box.height() - 6), box.size());
  painter.fillRect(corner, QColor(255, 255, 255, 200));
  painter.drawText(corner, Qt::AlignCenter, zoom);
}

void TTileMap::DrawGraticule(QPainter& painter) {
  const double step = FView.GraticuleStep();
  const QPointF topLeft = FView.ToWorld(QPointF(0, 0));
  const QPointF bottomRight = FView.ToWorld(QPointF(width(), height()));
  const double west = LongitudeOf(std::clamp(topLeft.x(), 0.0, 1.0));
  const double east = LongitudeOf(std::clamp(bottomRight.x(), 0.0, 1.0));
  const double north = LatitudeOf(std::clamp(topLeft.y(), 0.0, 1.0));
  const double south = LatitudeOf(std::clamp(bottomRight.y(), 0.0, 1.0));
  QFont small = font();
  small.setPixelSize(10);
  painter.setFont(small);
  const QFontMetrics metrics(small);
  const auto label = [&](const QString& text, QPointF at) {
    const QRectF box = QRectF(metrics.boundingRect(text)).translated(at).adjusted(-2, -1, 2, 1);
    painter.fillRect(box, QColor(255, 255, 255, 190));
    painter.setPen(kGraticuleLine.darker(150));
    painter.drawText(at, text);
  };
  // Lines at whole steps, counted rather than summed, so that no error builds up.
  for (double k = std::ceil(west / step); k <= std::floor(east / step); ++k) {
    const double lon = k * step;
    const double sx = FView.ToScreen(WorldXOf(lon), 0).x();
    painter.setPen(QPen(kGraticuleLine, 0));
    painter.drawLine(QPointF(sx, 0), QPointF(sx, height()));
    label(LongitudeText(lon, step), QPointF(sx + 3, metrics.ascent() + 2));
  }
  for (double k = std::ceil(south / step); k <= std::floor(north / step); ++k) {
    const double lat = k * step;
    const double sy = FView.ToScreen(0, WorldYOf(lat)).y();
    painter.setPen(QPen(kGraticuleLine, 0));
    painter.drawLine(QPointF(0, sy), QPointF(width(), sy));
    label(LatitudeText(lat, step), QPointF(3, sy - 3));
  }
}

void TTileMap::DrawNotes(QPainter& painter) {
  QString note;
  if (FStats->TileCount() == 0)
    note = Translate("No tile requests yet");
  else if (FStats->Full())
    note = Translate("The map keeps %1 tiles and is full: newer tiles count only in the tables")
               .arg(CountText(FStats->MaxTiles()));
  if (note.isEmpty()) return;
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  const QRect box = QFontMetrics(bold)
                        .boundingRect(rect().adjusted(20, 0, -20, 0), Qt::TextWordWrap, note)
                        .adjusted(-8, -4, 8, 4);
  const QRect placed(QPoint((width() - box.width()) / 2, 8), box.size());
  painter.fillRect(placed, QColor(255, 255, 224, 230));
  painter.setPen(kLabel);
  painter.drawText(placed, Qt::AlignCenter | Qt::TextWordWrap, note);
}

void TTileMap::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  FPressed = true;
  FDragging = false;
  FPressPos = FLastDragPos = event->position();
  setFocus(Qt::MouseFocusReason);
}

void TTileMap::mouseMoveEvent(QMouseEvent* event) {
  if (!FPressed) return QWidget::mouseMoveEvent(event);
  const QPointF pos = event->position();
  if (!FDragging && (pos - FPressPos).manhattanLength() > kClickSlop) {
    FDragging = true;
    setCursor(Qt::ClosedHandCursor);
  }
  if (!FDragging) return;
  FView.Pan(pos - FLastDragPos);
  FLastDragPos = pos;
  update();
}

void TTileMap::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FPressed) return QWidget::mouseReleaseEvent(event);
  FPressed = false;
  if (FDragging) {
    FDragging = false;
    unsetCursor();
    Moved();
    return;
  }
  ClickAt(event->position());
}

void TTileMap::ClickAt(QPointF pos) {
  const std::optional<TTileXyz> cell = FView.CellAt(pos);
  if (!cell) return;
  // Only where something was asked for: an empty cell's term would show nothing.
  if (Cells().At(cell->X, cell->Y) == nullptr) return;
  emit cellClicked(*cell);
}

void TTileMap::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return QWidget::wheelEvent(event);
  FView.ZoomAround(event->position(), notches * kWheelNotchSteps);
  Moved();
  event->accept();
}

void TTileMap::keyPressEvent(QKeyEvent* event) {
  // + and - about the pointer when it is over the map, else about the middle.
  const QPointF pointer = mapFromGlobal(QCursor::pos());
  const QPointF anchor = rect().contains(pointer.toPoint()) ? pointer : QPointF(rect().center());
  const double pan = TTileMapView::kCellPixels;
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: FView.ZoomAround(anchor, 1); break;
    case Qt::Key_Minus: FView.ZoomAround(anchor, -1); break;
    case Qt::Key_Left: FView.Pan(QPointF(pan, 0)); break;
    case Qt::Key_Right: FView.Pan(QPointF(-pan, 0)); break;
    case Qt::Key_Up: FView.Pan(QPointF(0, pan)); break;
    case Qt::Key_Down: FView.Pan(QPointF(0, -pan)); break;
    case Qt::Key_Home: FitRequested(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: ClickAt(QPointF(width() / 2.0, height() / 2.0)); return;
    default: return QWidget::keyPressEvent(event);
  }
  Moved();
}

bool TTileMap::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<TTileXyz> cell = FView.CellAt(help->pos());
    if (!cell) {
      QToolTip::hideText();
      return true;
    }
    const QRect area = FView.CellOnScreen(cell->X, cell->Y).toAlignedRect();
    // Numbers only, but shown as plain text all the same.
    QToolTip::showText(help->globalPos(),
                       Qt::convertFromPlainText(CellText(*cell, Cells().At(cell->X, cell->Y)),
                                                Qt::WhiteSpaceNoWrap),
                       this, area);
    return true;
  }
  return QWidget::event(event);
}
