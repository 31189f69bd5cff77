// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "monitor/grid_columns.h"
#include "monitor/url_list_model.h"

namespace {

constexpr int kUrlColumn = TUrlListModel::colUrl;

TEST(ColumnWidths, UrlColumnTakesTheRest) {
  const QList<int> widths = {38, 56, 282, 64, 64, 64, 64, 64};
  // The other seven columns take 38 + 56 + 5 * 64 = 414; 798 - 414 - 17 leaves 367, and the result
  // is 8 below that, as many as there are columns.
  EXPECT_EQ(UrlColumnWidth(798, widths, kUrlColumn, 17), 359);
  // The URL column's own width does not count.
  QList<int> other = widths;
  other[kUrlColumn] = 5;
  EXPECT_EQ(UrlColumnWidth(798, other, kUrlColumn, 17), 359);
}

TEST(ColumnWidths, StoredWidthsCoverOnlyTheColumnsBothHave) {
  const QList<int> design = {38, 56, 282, 64, 64, 64, 64, 64};
  EXPECT_EQ(StartColumnWidths(design, {}), design);
  // Stored widths replace the design ones from the left; the five columns without one keep 64.
  EXPECT_EQ(StartColumnWidths(design, {40, 60, 300}),
            (QList<int>{40, 60, 300, 64, 64, 64, 64, 64}));
  // Fifteen widths for eight columns: the surplus seven must be dropped, not add columns.
  QList<std::int32_t> tooMany(15, 70);
  EXPECT_EQ(StartColumnWidths(design, tooMany), QList<int>(8, 70));
}

}  // namespace
