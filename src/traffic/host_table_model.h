// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The busiest hosts as a table. Updating keeps each host on its row (new hosts are appended,
// hosts no longer counted are removed), so a sorting proxy and the view keep the user's order,
// selection and scroll position across the updates.
#include <string>
#include <vector>

#include "host_table.h"
#include "utils/keyed_table_model.h"

class THostTableModel : public TKeyedTableModel<THostRow> {
  Q_OBJECT
 public:
  enum TColumn {
    colHost,
    colRequests,
    colErrors,
    colNetBytes,
    colCacheBytes,
    colHitRatio,
    ColumnCount
  };
  // The value a column sorts by: numbers as numbers, a ratio the host has none of below 0 %.
  static constexpr int kSortRole = Qt::UserRole;

  explicit THostTableModel(QObject* parent = nullptr);

  void SetRows(std::vector<THostRow> rows) { ReplaceRows(std::move(rows), KeyOf); }

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  // The shared row is told apart by IsOther, not by its name, which a real host may bear.
  static std::string KeyOf(const THostRow& row);
};
