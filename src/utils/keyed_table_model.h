// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A table whose rows are replaced by key: a row that stays keeps its place and takes its new
// values, gone rows are removed, new ones appended. A sorting proxy and its view so keep the
// user's order, selection and scroll position across updates. TRow is equality comparable; two
// rows of the same key differ only in their values.
#include <QAbstractTableModel>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

template <class TRow>
class TKeyedTableModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  const TRow& Row(int row) const { return FRows[static_cast<std::size_t>(row)]; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
  }

 protected:
  // keyOf(row) names a row uniquely (std::string).
  template <class KeyOf>
  void ReplaceRows(std::vector<TRow> rows, KeyOf keyOf) {
    std::unordered_map<std::string, std::size_t> incoming;
    incoming.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) incoming.emplace(keyOf(rows[i]), i);
    const auto gone = [&](int row) {
      return incoming.count(keyOf(FRows[static_cast<std::size_t>(row)])) == 0;
    };

    // From the bottom up, one removal per block of neighbours.
    for (int last = static_cast<int>(FRows.size()) - 1; last >= 0;) {
      if (!gone(last)) {
        --last;
        continue;
      }
      int first = last;
      while (first > 0 && gone(first - 1)) --first;
      beginRemoveRows(QModelIndex(), first, last);
      FRows.erase(FRows.begin() + first, FRows.begin() + last + 1);
      endRemoveRows();
      last = first - 1;
    }

    std::vector<bool> placed(rows.size(), false);
    int firstChanged = -1;
    int lastChanged = -1;
    for (std::size_t r = 0; r < FRows.size(); ++r) {
      const std::size_t i = incoming.at(keyOf(FRows[r]));
      placed[i] = true;
      if (FRows[r] == rows[i]) continue;
      FRows[r] = std::move(rows[i]);
      if (firstChanged < 0) firstChanged = static_cast<int>(r);
      lastChanged = static_cast<int>(r);
    }
    if (firstChanged >= 0)
      emit dataChanged(index(firstChanged, 0), index(lastChanged, columnCount() - 1));

    const auto added = static_cast<int>(std::count(placed.begin(), placed.end(), false));
    if (added == 0) return;
    const int first = static_cast<int>(FRows.size());
    beginInsertRows(QModelIndex(), first, first + added - 1);
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (!placed[i]) FRows.push_back(std::move(rows[i]));
    endInsertRows();
  }

  std::vector<TRow> FRows;
};
