// SPDX-License-Identifier: GPL-3.0-or-later
#include "tile_map_colors.h"

#include <algorithm>

// Supplies the fixed palette of each theme and the two steps of a cell's shading, one finding the
// strong end of a hue and the other blending towards it; no state is kept.
TTileMapColors TileMapColors(bool dark) {
  if (dark)
    return {QColor(0x14, 0x14, 0x14),      QColor(0x4a, 0x4a, 0x4a),      QColor(0x5a, 0x8a, 0xc8),
            QColor(0xa8, 0xc8, 0xf0),      QColor(0x10, 0x10, 0x10, 190), QColor(0xd0, 0xd0, 0xd0),
            QColor(0x10, 0x10, 0x10, 200), QColor(0x44, 0x40, 0x1c, 235), QColor(0xe6, 0xe6, 0xe6)};
  const QColor graticule(0x5a, 0x8a, 0xc8);
  return {QColor(0xd8, 0xd8, 0xd8),   QColor(0xb4, 0xb4, 0xb4),   graticule,
          graticule.darker(150),      QColor(255, 255, 255, 190), QColor(0x30, 0x30, 0x30),
          QColor(255, 255, 255, 200), QColor(255, 255, 224, 230), QColor(0x30, 0x30, 0x30)};
}

QColor BusyCellColor(const QColor& listColor, bool dark) {
  const float hue = listColor.hsvHueF();
  // Qt reports a hue of -1 for a grey. With saturation 0 the hue passed here no longer matters.
  if (hue < 0) return QColor::fromHsvF(0, 0, dark ? 0.7f : 0.55f);
  return QColor::fromHsvF(hue, 0.8f, 0.85f);
}

QColor MixColors(const QColor& from, const QColor& to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // With t = 0.25, a channel going from 0.2 to 0.6 becomes 0.3.
  const auto mix = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                          mix(from.blueF(), to.blueF()));
}
