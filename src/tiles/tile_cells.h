// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The map's cells at one zoom: each sums the kept tiles it covers (itself and every tile under
// it, of every layer), placed where their layer's TMS mark puts them. Built for a window of cells
// around the view, so that drawing and panning look counts up instead of walking every tile.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tile_stats.h"

class TTmsMarks;

// Cells [X0, X1) x [Y0, Y1) at one zoom.
struct TCellRect {
  std::int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  bool Contains(std::int64_t x, std::int64_t y) const {
    return x >= X0 && x < X1 && y >= Y0 && y < Y1;
  }
  bool Contains(const TCellRect& r) const {
    return r.X0 >= X0 && r.X1 <= X1 && r.Y0 >= Y0 && r.Y1 <= Y1;
  }
  std::int64_t Width() const { return X1 - X0; }
  std::int64_t Height() const { return Y1 - Y0; }
  friend bool operator==(const TCellRect&, const TCellRect&) = default;
};

struct TCellCounts {
  std::uint64_t Requests = 0;
  std::array<std::uint64_t, kTileOutcomeCount> ByOutcome{};
  std::uint32_t Tiles = 0;  // distinct kept tiles under the cell

  std::uint64_t Count(TTileOutcome outcome) const {
    return ByOutcome[static_cast<std::size_t>(outcome)];
  }
  // The outcome of most requests; on a tie error, then network, both, cache, none: a miss
  // matters more than a hit.
  TTileOutcome Dominant() const;
};

// How strongly a cell shows: log(1 + requests) / log(1 + most), 0 without requests, 1 for the
// busiest cell.
double CellStrength(std::uint64_t requests, std::uint64_t most);

class TTileCells {
 public:
  // At most this many cells are built at once.
  static constexpr std::int64_t kMaxCells = 1 << 16;

  // rect is clipped to the world and, around its middle, to kMaxCells.
  void Build(const TTileStats& stats, const TTmsMarks& marks, int zoom, TCellRect rect);
  bool Built() const { return FBuilt; }
  int Zoom() const { return FZoom; }
  const TCellRect& Rect() const { return FRect; }
  std::uint64_t StatsGeneration() const { return FStatsGeneration; }
  std::uint64_t MarksGeneration() const { return FMarksGeneration; }

  // Null outside the built rect and for cells without requests.
  const TCellCounts* At(std::int64_t x, std::int64_t y) const;

  struct TSummary {
    std::uint64_t Requests = 0;
    std::uint64_t Tiles = 0;
    std::uint64_t Cells = 0;  // with requests
    std::uint64_t MostRequests = 0;
  };
  TSummary Summarise(const TCellRect& rect) const;

 private:
  bool FBuilt = false;
  int FZoom = 0;
  TCellRect FRect;
  std::uint64_t FStatsGeneration = 0;
  std::uint64_t FMarksGeneration = 0;
  std::vector<TCellCounts> FCells;
};

// A part of the world, as fractions (x, y from the north-west), and the deepest zoom of the tiles
// in it: cells below that zoom would show nothing.
struct TWorldRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  int DeepestZoom = kMaxTileZoom;
};
// The part the kept tiles cover; none without tiles.
std::optional<TWorldRect> RequestedBounds(const TTileStats& stats, const TTmsMarks& marks);

// Per layer of stats: whether marks has it.
std::vector<bool> TmsByLayer(const TTileStats& stats, const TTmsMarks& marks);
