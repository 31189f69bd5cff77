// SPDX-License-Identifier: GPL-3.0-or-later
#include "tile_map.h"

#include <QCache>
#include <QGuiApplication>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QPalette>
#include <QSet>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "localization/gnugettext.h"
#include "monitor/image_file_reader.h"
#include "monitor/url_row_rules.h"
#include "theme/theme_rules.h"
#include "tile_map_colors.h"
#include "tile_texts.h"
#include "tms_marks.h"

namespace {

// The cells around the view that are built with it: panning within them needs no new build.
constexpr std::int64_t kCellMargin = 8;
// A wheel notch zooms by half a level; + and - by a whole one.
constexpr double kWheelNotchSteps = 0.5;

// Grid lines are opaque: a translucent line the height of the map would go to Qt's thread pool
// (below).

// Qt's raster engine hands a blend of more than 96 rows to its thread pool, and on a busy machine
// waking the pool costs far more than the blending: translucent cells and scaled pictures go in
// strips of at most 64 rows, which it blends on this thread. Cells are whole pixels, so that
// neighbours and strips meet without a gap or an overlap.
constexpr int kStripRows = 64;

QRect Pixels(const QRectF& rect) {
  const int left = static_cast<int>(std::lround(rect.left()));
  const int top = static_cast<int>(std::lround(rect.top()));
  return QRect(left, top, static_cast<int>(std::lround(rect.right())) - left,
               static_cast<int>(std::lround(rect.bottom())) - top);
}

void FillInStrips(QPainter& painter, const QRect& rect, const QColor& color) {
  for (int top = rect.top(); top <= rect.bottom(); top += kStripRows)
    painter.fillRect(
        QRect(rect.left(), top, rect.width(), std::min(kStripRows, rect.bottom() + 1 - top)),
        color);
}

void DrawImageInStrips(QPainter& painter, const QRect& target, const QImage& image,
                       const QRectF& source) {
  const double scale = source.height() / target.height();
  for (int top = target.top(); top <= target.bottom(); top += kStripRows) {
    const int rows = std::min(kStripRows, target.bottom() + 1 - top);
    painter.drawImage(QRect(target.left(), top, target.width(), rows), image,
                      QRectF(source.left(), source.top() + (top - target.top()) * scale,
                             source.width(), rows * scale));
  }
}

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

// The list's row colour, and the strong one of the same hue a busy cell takes.
std::array<std::pair<QColor, QColor>, kTileOutcomeCount> MakeCellColors(bool dark) {
  const TRowColorTable rows =
      MakeRowColorTable(dark ? ThemePalette(TTheme::Dark).color(QPalette::Base) : Qt::white, dark);
  std::array<std::pair<QColor, QColor>, kTileOutcomeCount> colors;
  for (int i = 0; i < kTileOutcomeCount; ++i) {
    const QColor quiet =
        rows[static_cast<std::size_t>(LookOf(static_cast<TTileOutcome>(i)))].Background;
    colors[static_cast<std::size_t>(i)] = {quiet, BusyCellColor(quiet, dark)};
  }
  return colors;
}

}  // namespace

// The cached tiles under the map.
struct TTileMap::TImpl {
  // What a read on a worker thread reaches the map through. The map's destructor clears Map
  // under Lock, so a read either posts its result before that (and the dying map drops the
  // posted call with its other events) or finds no map.
  struct TReceiver {
    QMutex Lock;
    TTileMap* Map = nullptr;
  };
  // The picture a cell shows: the file of its own tile or of an ancestor Up levels above.
  struct TChoice {
    QString Path;
    int Up = 0;
  };

  std::shared_ptr<TReceiver> Receiver = std::make_shared<TReceiver>();
  QCache<QString, QImage> Images{static_cast<qsizetype>(kImageCacheBytes / 1024)};  // cost: KiB
  QSet<QString> Pending;
  // Files that could not be read; forgotten now and then, so a file put right shows in the end.
  QSet<QString> Failed;
  // Made again with the cells: the counts, the marks or the window moved.
  QHash<QPair<qint64, qint64>, TChoice> Choices;
  std::uint64_t ChoicesFor = 0;
  std::vector<std::uint16_t> Layers;  // the busiest few, busiest first
  std::vector<bool> Tms;
};

QColor TTileMap::CellColor(TTileOutcome outcome, double strength, bool dark) {
  static const auto light = MakeCellColors(false);
  static const auto deep = MakeCellColors(true);
  const auto& [quiet, busy] = (dark ? deep : light)[static_cast<std::size_t>(outcome)];
  return MixColors(quiet, busy, strength);
}

TTileMap::TTileMap(const TTileStats* stats, const TTmsMarks* marks, QWidget* parent)
    : QWidget(parent), FStats(stats), FMarks(marks), FImpl(std::make_unique<TImpl>()) {
  FImpl->Receiver->Map = this;
  setObjectName(QStringLiteral("mapTiles"));
  setAccessibleName(N_("Tile map"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(240, 180);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  UpdateDescription();
}

TTileMap::~TTileMap() {
  QMutexLocker lock(&FImpl->Receiver->Lock);
  FImpl->Receiver->Map = nullptr;
}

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
    ++FCellBuilds;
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
  FDark = DarkThemeInUse();
  painter.fillRect(rect(), TileMapColors(FDark).OffWorld);
  const QRectF world(FView.ToScreen(0, 0), FView.ToScreen(1, 1));
  painter.fillRect(world.intersected(QRectF(rect())), palette().color(QPalette::Base));
  if (FShowCached) DrawImages(painter, visible);
  DrawCells(painter, visible, cells);
  DrawGrid(painter, visible);
  DrawGraticule(painter);
  DrawNotes(painter);
}

int TTileMap::CachedImageCount() const { return static_cast<int>(FImpl->Images.count()); }

int TTileMap::PendingImageReads() const { return static_cast<int>(FImpl->Pending.size()); }

void TTileMap::DrawImages(QPainter& painter, const TCellRect& visible) {
  TImpl& d = *FImpl;
  if (d.ChoicesFor != FCellBuilds) {
    d.ChoicesFor = FCellBuilds;
    d.Choices.clear();
    // The busiest layers first: where two have a file for the same place, the busier one shows.
    d.Tms = TmsByLayer(*FStats, *FMarks);
    d.Layers.resize(FStats->LayerCount());
    std::iota(d.Layers.begin(), d.Layers.end(), std::uint16_t{0});
    const auto requests = [this](std::uint16_t layer) {
      return FStats->Layer(layer).Total().Requests;
    };
    std::stable_sort(d.Layers.begin(), d.Layers.end(),
                     [&](std::uint16_t a, std::uint16_t b) { return requests(a) > requests(b); });
    if (d.Layers.size() > 8) d.Layers.resize(8);
  }
  const int zoom = FView.CellZoom();
  // The busiest layer that has a picture here or above: one layer over as much of the map as
  // it covers, rather than a patchwork of whichever had the cell's own tile.
  const auto choose = [&](std::int64_t x, std::int64_t y) {
    for (const std::uint16_t layer : d.Layers) {
      for (int up = 0; up <= std::min(zoom, kMaxAncestorLevels); ++up) {
        const int z = zoom - up;
        const auto ax = static_cast<std::uint32_t>(x >> up);
        const auto ay = static_cast<std::uint32_t>(y >> up);
        const std::uint32_t urlY = d.Tms[layer] ? FlipY(z, ay) : ay;
        const std::optional<std::size_t> found = FStats->FindTile(layer, {z, ax, urlY});
        if (found && FStats->Tile(*found).Path != 0)
          return TImpl::TChoice{QString::fromStdString(FStats->TilePath(FStats->Tile(*found))), up};
      }
    }
    return TImpl::TChoice{};
  };

  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (std::int64_t y = visible.Y0; y < visible.Y1; ++y) {
    for (std::int64_t x = visible.X0; x < visible.X1; ++x) {
      const QPair<qint64, qint64> key(x, y);
      auto found = d.Choices.find(key);
      if (found == d.Choices.end()) found = d.Choices.insert(key, choose(x, y));
      const TImpl::TChoice& choice = *found;
      if (choice.Path.isEmpty() || d.Failed.contains(choice.Path)) continue;
      const QImage* image = d.Images.object(choice.Path);
      if (image == nullptr) {
        if (!d.Pending.contains(choice.Path) && d.Pending.size() < kMaxPendingReads) {
          d.Pending.insert(choice.Path);
          RunImageReadDetached([receiver = d.Receiver, path = choice.Path] {
            const TImageRead read = ReadImageFile(path, QSize(kTileImageSide, kTileImageSide));
            QMutexLocker lock(&receiver->Lock);
            TTileMap* map = receiver->Map;
            if (map == nullptr) return;
            QMetaObject::invokeMethod(
                map, [map, path, read] { map->ImageRead(path, read); }, Qt::QueuedConnection);
          });
        }
        continue;
      }
      // An ancestor's picture: the part over this cell, scaled up.
      const double parts = std::ldexp(1.0, choice.Up);
      const double w = image->width() / parts, h = image->height() / parts;
      const double col = static_cast<double>(x - ((x >> choice.Up) << choice.Up));
      const double row = static_cast<double>(y - ((y >> choice.Up) << choice.Up));
      DrawImageInStrips(painter, Pixels(FView.CellOnScreen(x, y)), *image,
                        QRectF(col * w, row * h, w, h));
    }
  }
  painter.restore();
}

void TTileMap::ImageRead(const QString& path, const TImageRead& read) {
  TImpl& d = *FImpl;
  d.Pending.remove(path);
  if (read.Outcome == TImageReadOutcome::Read && !read.Image.isNull()) {
    const auto cost = std::max<qsizetype>(1, read.Image.sizeInBytes() / 1024);
    d.Images.insert(path, new QImage(read.Image), cost);
  } else {
    if (d.Failed.size() >= 4096) d.Failed.clear();
    d.Failed.insert(path);
  }
  if (FShowCached) update();
}

void TTileMap::DrawCells(QPainter& painter, const TCellRect& visible, const TTileCells& cells) {
  const std::uint64_t most = cells.Summarise(visible).MostRequests;
  for (std::int64_t y = visible.Y0; y < visible.Y1; ++y) {
    for (std::int64_t x = visible.X0; x < visible.X1; ++x) {
      const TCellCounts* cell = cells.At(x, y);
      if (cell == nullptr) continue;
      QColor color = CellColor(cell->Dominant(), CellStrength(cell->Requests, most), FDark);
      if (FShowCached) color.setAlpha(120);  // the picture under it still shows
      FillInStrips(painter, Pixels(FView.CellOnScreen(x, y)), color);
    }
  }
}

void TTileMap::DrawGrid(QPainter& painter, const TCellRect& visible) {
  const TTileMapColors colors = TileMapColors(FDark);
  const double cell = FView.CellPixels();
  for (std::int64_t x = visible.X0; x <= visible.X1; ++x)
    painter.fillRect(QRect(Pixels(FView.CellOnScreen(x, 0)).left(), 0, 1, height()),
                     colors.GridLine);
  for (std::int64_t y = visible.Y0; y <= visible.Y1; ++y)
    painter.fillRect(QRect(0, Pixels(FView.CellOnScreen(0, y)).top(), width(), 1), colors.GridLine);
  // Each cell's x/y where it fits; the zoom once, in the corner.
  QFont small = font();
  small.setPixelSize(10);
  painter.setFont(small);
  painter.setPen(colors.CellLabel);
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
  painter.fillRect(corner, colors.ZoomBack);
  painter.drawText(corner, Qt::AlignCenter, zoom);
}

void TTileMap::DrawGraticule(QPainter& painter) {
  const TTileMapColors colors = TileMapColors(FDark);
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
    painter.fillRect(box, colors.GraticuleBack);
    painter.setPen(colors.GraticuleText);
    painter.drawText(at, text);
  };
  // Lines at whole steps, counted rather than summed, so that no error builds up.
  for (double k = std::ceil(west / step); k <= std::floor(east / step); ++k) {
    const double lon = k * step;
    const double sx = FView.ToScreen(WorldXOf(lon), 0).x();
    painter.fillRect(QRect(static_cast<int>(std::lround(sx)), 0, 1, height()), colors.Graticule);
    label(LongitudeText(lon, step), QPointF(sx + 3, metrics.ascent() + 2));
  }
  for (double k = std::ceil(south / step); k <= std::floor(north / step); ++k) {
    const double lat = k * step;
    const double sy = FView.ToScreen(0, WorldYOf(lat)).y();
    painter.fillRect(QRect(0, static_cast<int>(std::lround(sy)), width(), 1), colors.Graticule);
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
  const TTileMapColors colors = TileMapColors(FDark);
  painter.fillRect(placed, colors.NoteBack);
  painter.setPen(colors.NoteText);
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
