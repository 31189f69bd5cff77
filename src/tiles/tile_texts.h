// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Tiles page says, digits in the user's locale, and the monitor filter's terms for a
// tile, a zoom and a layer.
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "tile_address.h"
#include "tile_cells.h"

// "tile:12/2474/1282", "z:12", "layer:TEXT". A layer key with blanks gives its longest piece
// without one: the filter's words end at a blank.
QString TileTerm(const TTileXyz& tile);
QString ZoomTerm(int zoom);
QString LayerTerm(const std::string& layerKey);
// The filter text with term in place of any word of the same kind (tile:, z: or layer:).
QString PutTermInFilter(const QString& filter, const QString& term);

QString CountText(std::uint64_t count, const QLocale& locale = QLocale());

// "zoom 12, 341 tiles in view, 18,204 requests".
QString MapDescription(int zoom, std::uint64_t tiles, std::uint64_t requests,
                       const QLocale& locale = QLocale());
// A cell's tool tip: its address, its bounds in degrees, its counts.
QString CellText(const TTileXyz& cell, const TCellCounts* counts,
                 const QLocale& locale = QLocale());
// "55.75°N", "37.62°E" with as many decimals as the step of the graticule needs.
QString LatitudeText(double latitude, double step, const QLocale& locale = QLocale());
QString LongitudeText(double longitude, double step, const QLocale& locale = QLocale());
