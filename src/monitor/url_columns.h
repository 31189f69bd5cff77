// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor list's columns as the user arranges them: their order, which are hidden, the sort
// and the widths of the columns added after the first eight, read from and written to the
// settings' [columns] section by stable English key names. Columns are the list model's
// logical indices (TUrlListModel::TColumn).
//
// Keys in [columns]:
//   Order=Number,Time,URL,...   every column once, in shown order
//   Hidden=Duration,Host,Zoom   the hidden columns (empty: all shown)
//   Sort=Duration               the column the rows are sorted by; absent or empty: arrival
//   SortOrder=descending        "ascending" (the default) or "descending"
//   Widths=Duration:64,Host:120 widths of the added columns (the first eight keep urlwin's
//                               ColumnN keys)
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The first eight columns, whose widths stay in [urlwin] ColumnN; the ones after them are new.
constexpr int kOriginalColumnCount = 8;
constexpr int kUrlColumnCount = 11;
constexpr int kUrlColumn = 2;  // the one column a list cannot do without

struct TColumnLayout {
  std::vector<int> Order;  // every column once, in shown order
  std::array<bool, kUrlColumnCount> Hidden{};
  int SortColumn = -1;  // -1: arrival order
  bool Descending = false;
  std::array<int, kUrlColumnCount> Widths{};  // added columns only; 0: the design width

  bool operator==(const TColumnLayout&) const = default;
};

// The list as it always looked: the first eight in their order, the added ones hidden, no sort.
TColumnLayout DefaultColumnLayout();

// The fixed English key of a column ("Duration"); empty for no such column.
QString ColumnKeyName(int column);
// The column of a key, any case; -1 for none.
int ColumnOfKeyName(const QString& name);

// The texts of the [columns] keys; a key absent from the file is nullopt.
struct TColumnTexts {
  std::optional<QString> Order;
  std::optional<QString> Hidden;
  std::optional<QString> Sort;
  std::optional<QString> SortOrder;
  std::optional<QString> Widths;

  bool operator==(const TColumnTexts&) const = default;
};

// Whatever the file holds gives a usable layout: unknown and repeated names are dropped,
// columns missing from the order come after the named ones in their own order, a file that
// hides every column shows the URL, a sort by a hidden or unknown column is none, and widths
// outside 1..kMaxColumnWidth are ignored.
constexpr int kMaxColumnWidth = 10000;
TColumnLayout ReadColumnLayout(const TColumnTexts& texts);
TColumnTexts WriteColumnLayout(const TColumnLayout& layout);

// The layout with column hidden or shown; the last shown column stays shown, and hiding the
// column the rows are sorted by returns them to arrival order.
TColumnLayout WithColumnShown(TColumnLayout layout, int column, bool shown);
// The next sort of a click on a column's title: ascending, descending, then arrival order; a
// click on another column starts it ascending.
TColumnLayout WithSortClick(TColumnLayout layout, int column);
// The shown columns in shown order.
std::vector<int> ShownColumns(const TColumnLayout& layout);
