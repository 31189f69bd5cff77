// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tile map's colours in the light and the dark theme. A cell takes the monitor list's colour
// of its outcome and moves towards a strong one of the same hue as it gets busier.
#include <QColor>

struct TTileMapColors {
  QColor OffWorld;       // around the world's square
  QColor GridLine;       // opaque: see the map's strips
  QColor Graticule;      // the lines of longitude and latitude
  QColor GraticuleText;  // their degrees
  QColor GraticuleBack;  // behind the degrees
  QColor CellLabel;      // a cell's x/y
  QColor ZoomBack;       // behind the zoom in the corner
  QColor NoteBack;       // behind a note over the map
  QColor NoteText;
};

TTileMapColors TileMapColors(bool dark);

// The colour the busiest cell of an outcome takes, from the list's colour of it (pale in the light
// theme, deep in the dark one): a strong colour of the same hue, or a mid grey for a grey one.
QColor BusyCellColor(const QColor& listColor, bool dark);
// from at t = 0, to at t = 1, t clamped; opaque.
QColor MixColors(const QColor& from, const QColor& to, double t);
