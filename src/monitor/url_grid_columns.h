// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor grid's columns on screen: their order, which are hidden (a hidden column keeps
// the width it had, to come back at), their widths, and the URL column taking whatever room the
// others leave. The sort is the list's, not the columns'.
#include <QList>

#include <array>
#include <cstdint>

#include "url_columns.h"

class QTableView;

class TUrlGridColumns {
 public:
  // Puts the design widths on grid's titles; grid outlives this.
  explicit TUrlGridColumns(QTableView* grid);

  // Order, hidden columns and the added columns' widths as shown; no sort.
  TColumnLayout Layout() const;
  // The same put in place (its sort is left to the list). The last shown column is never
  // hidden on the way.
  void Apply(const TColumnLayout& layout);
  void SetHidden(int column, bool hidden);
  // The added columns' widths back to their design widths, shown or hidden.
  void ForgetAddedWidths();

  // The first eight columns' widths: stored ones applied at start, the current ones to store.
  void ApplyStored(const QList<std::int32_t>& stored);
  QList<std::int32_t> Stored() const;

  // The URL column takes the width the other shown columns leave, with no horizontal scroll bar.
  void FitUrlColumn();
  // The grid's least width: the other columns as they are, and the URL column at urlMinWidth.
  void FitMinimumWidth(int urlMinWidth);

 private:
  int KeptWidth(int column) const;  // a hidden column's width from before it was hidden

  QTableView* FGrid;
  std::array<int, kUrlColumnCount> FKeptWidths{};
};
