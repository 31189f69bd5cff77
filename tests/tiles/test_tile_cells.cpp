// SPDX-License-Identifier: GPL-3.0-or-later
// The map's cells and view: what a cell sums, where TMS layers land, how strongly a cell shows,
// and how the view pans, zooms and fits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "server_events.h"
#include "tiles/tile_cells.h"
#include "tiles/tile_map_view.h"
#include "tiles/tms_marks.h"

namespace {

const std::string kOsm = "https://tile.example-osm.test/{z}/{x}/{y}.png";
const std::string kTms = "http://tms.example/{z}/{x}/{y}.png";

std::string Url(const char* host, int z, std::uint32_t x, std::uint32_t y) {
  return std::string(host) + "/" + std::to_string(z) + "/" + std::to_string(x) + "/" +
         std::to_string(y) + ".png";
}

class TileCells : public ::testing::Test {
 protected:
  void Finish(const std::string& url, std::uint16_t http, std::uint64_t inet, std::uint64_t cache,
              int times = 1) {
    for (int i = 0; i < times; ++i)
      FStats.HandleUrlData(FinishEvent(FNextId++, http, inet, cache, 0, url));
  }

  std::int32_t FNextId = 1;
  TTileStats FStats;
  TTmsMarks FMarks;
};

TEST_F(TileCells, ACellSumsItsTileAndEveryTileUnderItButNoneAbove) {
  const char* osm = "https://tile.example-osm.test";
  Finish(Url(osm, 3, 4, 2), 200, 10, 0, 2);           // the cell's own tile
  Finish(Url(osm, 5, 17, 11), 200, 0, 10, 3);         // under it
  Finish(Url(osm, 18, 4 << 15, 2 << 15), 404, 0, 0);  // deep under it
  Finish(Url(osm, 2, 2, 1), 200, 10, 0, 5);           // above it: not in it
  Finish(Url(osm, 3, 5, 2), 200, 10, 10);             // its neighbour

  TTileCells cells;
  cells.Build(FStats, FMarks, 3, {0, 0, 8, 8});
  const TCellCounts* cell = cells.At(4, 2);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Requests, 6u);
  EXPECT_EQ(cell->Tiles, 3u);
  EXPECT_EQ(cell->Count(TTileOutcome::Network), 2u);
  EXPECT_EQ(cell->Count(TTileOutcome::Cache), 3u);
  EXPECT_EQ(cell->Count(TTileOutcome::Error), 1u);
  EXPECT_EQ(cell->Dominant(), TTileOutcome::Cache);
  ASSERT_NE(cells.At(5, 2), nullptr);
  EXPECT_EQ(cells.At(5, 2)->Dominant(), TTileOutcome::Both);
  EXPECT_EQ(cells.At(4, 3), nullptr);    // nothing asked there
  EXPECT_EQ(cells.At(100, 2), nullptr);  // outside the window

  const TTileCells::TSummary all = cells.Summarise({0, 0, 8, 8});
  EXPECT_EQ(all.Requests, 7u);  // the tile above counts in no cell of zoom 3
  EXPECT_EQ(all.Cells, 2u);
  EXPECT_EQ(all.Tiles, 4u);
  EXPECT_EQ(all.MostRequests, 6u);
  EXPECT_EQ(cells.Summarise({5, 0, 8, 8}).Requests, 1u);

  // At zoom 0 the one cell holds everything.
  cells.Build(FStats, FMarks, 0, {0, 0, 1, 1});
  ASSERT_NE(cells.At(0, 0), nullptr);
  EXPECT_EQ(cells.At(0, 0)->Requests, 12u);
  EXPECT_EQ(cells.StatsGeneration(), FStats.Generation());
}

TEST_F(TileCells, TmsLayersLandFlippedAndAMarkMovesThemAtOnce) {
  Finish(Url("http://tms.example", 3, 4, 2), 200, 10, 0);
  Finish(Url("https://tile.example-osm.test", 3, 4, 2), 200, 0, 10);
  TTileCells cells;
  cells.Build(FStats, FMarks, 3, {0, 0, 8, 8});
  EXPECT_EQ(cells.At(4, 2)->Requests, 2u);

  ASSERT_TRUE(FMarks.Set(kTms, true));
  cells.Build(FStats, FMarks, 3, {0, 0, 8, 8});
  EXPECT_EQ(cells.At(4, 2)->Requests, 1u);
  EXPECT_EQ(cells.At(4, 2)->Dominant(), TTileOutcome::Cache);
  ASSERT_NE(cells.At(4, 5), nullptr);  // 2^3 - 1 - 2
  EXPECT_EQ(cells.At(4, 5)->Dominant(), TTileOutcome::Network);
  EXPECT_EQ(cells.MarksGeneration(), FMarks.Generation());

  const std::optional<TWorldRect> bounds = RequestedBounds(FStats, FMarks);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_DOUBLE_EQ(bounds->Left, 4.0 / 8);
  EXPECT_DOUBLE_EQ(bounds->Right, 5.0 / 8);
  EXPECT_DOUBLE_EQ(bounds->Top, 2.0 / 8);
  EXPECT_DOUBLE_EQ(bounds->Bottom, 6.0 / 8);
  EXPECT_FALSE(RequestedBounds(TTileStats(), FMarks).has_value());
}

TEST_F(TileCells, TiesGoToTheMissAndStrengthIsLogarithmic) {
  TCellCounts cell;
  cell.ByOutcome = {3, 3, 3, 3, 3};
  EXPECT_EQ(cell.Dominant(), TTileOutcome::Error);
  cell.ByOutcome = {3, 3, 3, 0, 3};
  EXPECT_EQ(cell.Dominant(), TTileOutcome::Network);
  cell.ByOutcome = {0, 3, 3, 0, 0};
  EXPECT_EQ(cell.Dominant(), TTileOutcome::Both);
  cell.ByOutcome = {0, 0, 0, 0, 1};
  EXPECT_EQ(cell.Dominant(), TTileOutcome::None);

  EXPECT_EQ(CellStrength(0, 100), 0.0);
  EXPECT_EQ(CellStrength(100, 100), 1.0);
  EXPECT_NEAR(CellStrength(9, 99), 0.5, 1e-12);  // log 10 / log 100
  EXPECT_LT(CellStrength(1, 1000000), CellStrength(2, 1000000));
}

TEST_F(TileCells, WindowsStayInsideTheWorldAndTheirBound) {
  Finish(Url("http://h.example", 20, 1, 1), 200, 10, 0);
  TTileCells cells;
  cells.Build(FStats, FMarks, 20, {-50, -50, 1000000, 1000000});
  EXPECT_EQ(cells.Rect().X0 >= 0 && cells.Rect().Y0 >= 0, true);
  EXPECT_LE(cells.Rect().Width() * cells.Rect().Height(), TTileCells::kMaxCells);
  cells.Build(FStats, FMarks, 20, {-50, -50, 100, 100});
  EXPECT_EQ(cells.Rect(), (TCellRect{0, 0, 100, 100}));
  ASSERT_NE(cells.At(1, 1), nullptr);
}

TEST(TileMapView, ZoomingKeepsThePointUnderTheCursor) {
  TTileMapView view;
  view.SetViewport(QSizeF(800, 600));
  view.SetZoom(5);
  view.SetCenter(0.6, 0.3);
  const QPointF cursor(123, 456);
  const QPointF before = view.ToWorld(cursor);
  view.ZoomAround(cursor, 1.5);
  EXPECT_DOUBLE_EQ(view.Zoom(), 6.5);
  EXPECT_NEAR(view.ToWorld(cursor).x(), before.x(), 1e-12);
  EXPECT_NEAR(view.ToWorld(cursor).y(), before.y(), 1e-12);
  EXPECT_EQ(view.CellZoom(), 6);
  EXPECT_NEAR(view.CellPixels(), 64 * std::sqrt(2.0), 1e-9);

  // A drag moves the picture with the mouse.
  const QPointF screen = view.ToScreen(0.6, 0.3);
  view.Pan(QPointF(40, -25));
  EXPECT_NEAR(view.ToScreen(0.6, 0.3).x(), screen.x() + 40, 1e-9);
  EXPECT_NEAR(view.ToScreen(0.6, 0.3).y(), screen.y() - 25, 1e-9);

  // Limits: the zoom range, the world's edges, nonsense from a settings file.
  view.ZoomAround(cursor, 100);
  EXPECT_EQ(view.Zoom(), TTileMapView::kMaxZoom);
  view.SetZoom(-3);
  EXPECT_EQ(view.Zoom(), 0.0);
  view.SetCenter(7, -1);
  EXPECT_EQ(view.CenterX(), 1.0);
  EXPECT_EQ(view.CenterY(), 0.0);
  view.SetCenter(std::nan(""), 0.25);
  EXPECT_EQ(view.CenterX(), 0.5);
}

TEST(TileMapView, CellsInViewAndUnderThePointer) {
  TTileMapView view;
  view.SetViewport(QSizeF(640, 384));
  view.SetZoom(3);  // cells of zoom 3, 64 px each: 10 by 6 in view
  view.SetCenter(0.5, 0.5);
  EXPECT_EQ(view.VisibleCells(), (TCellRect{0, 1, 8, 7}));
  EXPECT_EQ(view.CellAt(QPointF(320, 192)), (TTileXyz{3, 4, 4}));
  EXPECT_EQ(view.CellAt(QPointF(319, 191)), (TTileXyz{3, 3, 3}));
  EXPECT_FALSE(view.CellAt(QPointF(10, 10)).has_value());  // off the world
  EXPECT_EQ(view.CellOnScreen(4, 4), QRectF(320, 192, 64, 64));
}

TEST(TileMapView, FitShowsTheRectWholeButNeverZoomsPastIt) {
  TTileMapView view;
  view.SetViewport(QSizeF(800, 600));
  view.Fit({0.25, 0.25, 0.5, 0.375});
  EXPECT_NEAR(view.CenterX(), 0.375, 1e-12);
  EXPECT_NEAR(view.CenterY(), 0.3125, 1e-12);
  const QPointF topLeft = view.ToScreen(0.25, 0.25);
  const QPointF bottomRight = view.ToScreen(0.5, 0.375);
  EXPECT_GE(topLeft.x(), 0);
  EXPECT_LE(bottomRight.x(), 800);
  EXPECT_GT(bottomRight.x() - topLeft.x(), 0.8 * 800);  // and fills most of it
  // One tile of zoom 18: shown as one cell, not as cells below it that hold nothing.
  const double side = std::ldexp(1.0, -18);
  view.Fit({0.5, 0.5, 0.5 + side, 0.5 + side, 18});
  EXPECT_EQ(view.CellZoom(), 18);
}

TEST(TileMapView, GraticuleStepsAreRoundAndFarEnoughApart) {
  TTileMapView view;
  view.SetViewport(QSizeF(800, 600));
  for (const double zoom : {0.0, 2.0, 5.5, 9.0, 14.0, 20.0, 32.0}) {
    view.SetZoom(zoom);
    const double step = view.GraticuleStep(96);
    const double pixels = step / 360.0 * view.WorldPixels();
    if (step < 90) {
      EXPECT_GE(pixels, 96) << zoom;
    }
    EXPECT_LT(pixels, 96 * 3.1) << zoom;
  }
}

}  // namespace
