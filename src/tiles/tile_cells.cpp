// SPDX-License-Identifier: GPL-3.0-or-later
#include "tile_cells.h"

#include <algorithm>
#include <cmath>

#include "tms_marks.h"

// Sums tile records into a window of cells at one zoom, then answers lookups and summaries from
// those sums instead of the records. Build has to run first: At and Summarise read the window it
// stored and yield nothing before that. Build and RequestedBounds each walk the records
// themselves, and both use TmsByLayer to learn which layers count their rows from the south.
TTileOutcome TCellCounts::Dominant() const {
  static constexpr TTileOutcome kOrder[] = {TTileOutcome::Error, TTileOutcome::Network,
                                            TTileOutcome::Both, TTileOutcome::Cache,
                                            TTileOutcome::None};
  TTileOutcome best = kOrder[0];
  // The comparison is strict, so the earlier entry of kOrder keeps a tie: 3 errors and 3 cache
  // hits give Error. A cell with all counts zero gives Error too.
  for (const TTileOutcome outcome : kOrder)
    if (Count(outcome) > Count(best)) best = outcome;
  return best;
}

// With most = 99, a cell of 9 requests gets log 10 / log 100 = 0.5. The early returns also keep
// the divisor from being log1p(0) = 0.
double CellStrength(std::uint64_t requests, std::uint64_t most) {
  if (requests == 0 || most == 0) return 0;
  if (requests >= most) return 1;
  return std::log1p(static_cast<double>(requests)) / std::log1p(static_cast<double>(most));
}

// The result is indexed by layer number, as r.Layer() gives it. A layer with IsOther set stays
// false whatever its key.
std::vector<bool> TmsByLayer(const TTileStats& stats, const TTmsMarks& marks) {
  std::vector<bool> tms(stats.LayerCount(), false);
  if (marks.Empty()) return tms;
  for (std::size_t i = 0; i < tms.size(); ++i) {
    const TTileLayer& layer = stats.Layer(i);
    tms[i] = !layer.IsOther && marks.Contains(layer.Key);
  }
  return tms;
}

void TTileCells::Build(const TTileStats& stats, const TTmsMarks& marks, int zoom, TCellRect rect) {
  zoom = std::clamp(zoom, 0, kMaxTileZoom);
  const std::int64_t side = std::int64_t{1} << zoom;
  rect.X0 = std::clamp<std::int64_t>(rect.X0, 0, side);
  // The lower limit is the X0 just clamped, so a reversed rect becomes empty rather than negative:
  // at zoom 2, 5..3 turns into 4..4.
  rect.X1 = std::clamp<std::int64_t>(rect.X1, rect.X0, side);
  rect.Y0 = std::clamp<std::int64_t>(rect.Y0, 0, side);
  rect.Y1 = std::clamp<std::int64_t>(rect.Y1, rect.Y0, side);
  // Too big a window keeps its middle.
  const auto shrink = [](std::int64_t& a, std::int64_t& b, std::int64_t most) {
    if (b - a <= most) return;
    const std::int64_t middle = a + (b - a) / 2;
    a = middle - most / 2;
    b = a + most;
  };
  shrink(rect.X0, rect.X1, 256);
  // Rows get what the columns leave of kMaxCells: 256 columns allow 256 rows, 10 allow 6553. The
  // max avoids dividing by zero when the width is empty.
  shrink(rect.Y0, rect.Y1, kMaxCells / std::max<std::int64_t>(1, rect.Width()));

  FBuilt = true;
  FZoom = zoom;
  FRect = rect;
  FStatsGeneration = stats.Generation();
  FMarksGeneration = marks.Generation();
  FCells.assign(static_cast<std::size_t>(rect.Width() * rect.Height()), TCellCounts{});
  if (FCells.empty()) return;

  const std::vector<bool> tms = TmsByLayer(stats, marks);
  const std::size_t count = stats.TileCount();
  const auto width = static_cast<std::uint64_t>(rect.Width());
  const auto height = static_cast<std::uint64_t>(rect.Height());
  for (std::size_t i = 0; i < count; ++i) {
    const TTileRecord& r = stats.Tile(i);
    const int z = r.Z();
    // A tile shallower than the cells would span several of them, so it counts in none.
    if (z < zoom) continue;
    const int shift = z - zoom;
    const std::uint32_t y = tms[r.Layer()] ? FlipY(z, r.Y) : r.Y;
    // Unsigned: a cell left of or above the window wraps far past its width.
    const std::uint64_t cx = (std::uint64_t{r.X} >> shift) - static_cast<std::uint64_t>(rect.X0);
    const std::uint64_t cy = (std::uint64_t{y} >> shift) - static_cast<std::uint64_t>(rect.Y0);
    if (cx >= width || cy >= height) continue;
    TCellCounts& cell = FCells[cy * width + cx];
    // None requests come from NoneCount as well, on top of what Counts holds.
    for (std::size_t k = 0; k < r.Counts.size(); ++k) cell.ByOutcome[k] += r.Counts[k];
    cell.ByOutcome[static_cast<std::size_t>(TTileOutcome::None)] += r.NoneCount;
    cell.Requests += r.Requests();
    ++cell.Tiles;
  }
}

// The pointer leads into FCells, so the next Build invalidates it.
const TCellCounts* TTileCells::At(std::int64_t x, std::int64_t y) const {
  if (!FBuilt || !FRect.Contains(x, y)) return nullptr;
  const TCellCounts& cell =
      FCells[static_cast<std::size_t>((y - FRect.Y0) * FRect.Width() + (x - FRect.X0))];
  return cell.Requests == 0 ? nullptr : &cell;
}

// Only the overlap with the built window is summed; without one the loops do not run and all
// totals stay 0.
TTileCells::TSummary TTileCells::Summarise(const TCellRect& rect) const {
  TSummary summary;
  if (!FBuilt) return summary;
  const std::int64_t x0 = std::max(rect.X0, FRect.X0), x1 = std::min(rect.X1, FRect.X1);
  const std::int64_t y0 = std::max(rect.Y0, FRect.Y0), y1 = std::min(rect.Y1, FRect.Y1);
  for (std::int64_t y = y0; y < y1; ++y) {
    for (std::int64_t x = x0; x < x1; ++x) {
      const TCellCounts* cell = At(x, y);
      if (cell == nullptr) continue;
      summary.Requests += cell->Requests;
      summary.Tiles += cell->Tiles;
      ++summary.Cells;
      summary.MostRequests = std::max(summary.MostRequests, cell->Requests);
    }
  }
  return summary;
}

std::optional<TWorldRect> RequestedBounds(const TTileStats& stats, const TTmsMarks& marks) {
  if (stats.TileCount() == 0) return std::nullopt;
  const std::vector<bool> tms = TmsByLayer(stats, marks);
  // Starts inside out, so the first tile sets every edge: z 2, x 1, y 2 gives 0.25..0.5 by
  // 0.5..0.75.
  TWorldRect bounds{1, 1, 0, 0, 0};
  for (std::size_t i = 0; i < stats.TileCount(); ++i) {
    const TTileRecord& r = stats.Tile(i);
    const double side = std::ldexp(1.0, r.Z());
    const double y = tms[r.Layer()] ? FlipY(r.Z(), r.Y) : r.Y;
    bounds.Left = std::min(bounds.Left, r.X / side);
    // Adding 1.0 makes this a double sum, so the largest 32-bit X cannot wrap to 0.
    bounds.Right = std::max(bounds.Right, (r.X + 1.0) / side);
    bounds.Top = std::min(bounds.Top, y / side);
    bounds.Bottom = std::max(bounds.Bottom, (y + 1.0) / side);
    bounds.DeepestZoom = std::max(bounds.DeepestZoom, r.Z());
  }
  return bounds;
}
