// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture of a map tile, for the files the simulator says it has in its cache: land and sea
// from the coarse world outline, the tile's edge, and its z/x/y in the corner.
#include <cstdint>
#include <string>

namespace sim {

struct TileStyle {
  std::uint32_t land;  // 0xRRGGBB
  std::uint32_t sea;
};

// Writes the tile's picture to path, as JPEG when the name ends in .jpg or .jpeg and as PNG
// otherwise, making its folders. Written aside and renamed, so that a reader never sees half a
// file. False, with the reason, when it could not be written.
bool WriteTilePicture(const std::string& path, int z, std::int64_t x, std::int64_t y,
                      const TileStyle& style, std::string& error);

}  // namespace sim
