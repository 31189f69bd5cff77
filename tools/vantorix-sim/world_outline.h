// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A coarse outline of the world's land, drawn by hand in degrees for the simulator's tile
// pictures: the continents and the larger islands, a few hundred points, and the inland seas that
// the outlines enclose. Good for telling land from sea at the zoom levels of a country, not for
// finding a harbour.
#include <cstddef>
#include <vector>

namespace sim {

struct LonLat {
  double lon;
  double lat;
};

struct Outline {
  const LonLat* points;
  std::size_t count;
  bool water;  // an inland sea, drawn over the land around it
};

const std::vector<Outline>& WorldOutlines();

}  // namespace sim
