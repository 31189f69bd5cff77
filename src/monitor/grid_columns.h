// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The column-width rules of the monitor grid: where the URL column ends and which widths apply
// at start.
#include <QList>

#include <cstdint>

// Width left for the URL column: grid width − the other columns − scroll bar − one pixel per
// column.
int UrlColumnWidth(int gridWidth, const QList<int>& columnWidths, int urlColumn,
                   int scrollBarWidth);

// Widths to apply at start: stored ones for as many columns as both have, design ones after.
QList<int> StartColumnWidths(const QList<int>& designWidths, const QList<std::int32_t>& stored);
