// SPDX-License-Identifier: GPL-3.0-or-later
#include "grid_columns.h"

// Computes column widths from plain numbers: 500 wide with columns {50, 200, 100}, URL column 1
// and a 16-pixel scroll bar leaves 500 - 150 - 16 - 3 = 331. The result is negative when the
// others do not fit.
int UrlColumnWidth(int gridWidth, const QList<int>& columnWidths, int urlColumn,
                   int scrollBarWidth) {
  int others = 0;
  for (int i = 0; i < columnWidths.size(); ++i)
    if (i != urlColumn) others += columnWidths[i];
  return gridWidth - others - scrollBarWidth - static_cast<int>(columnWidths.size());
}

// Design {50, 50, 90} with stored {40, 60} gives {40, 60, 90}; surplus stored widths are ignored.
QList<int> StartColumnWidths(const QList<int>& designWidths, const QList<std::int32_t>& stored) {
  QList<int> widths = designWidths;
  for (int i = 0; i < widths.size() && i < stored.size(); ++i) widths[i] = stored[i];
  return widths;
}
