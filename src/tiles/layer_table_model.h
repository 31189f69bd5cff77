// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layers as a table: the key, requests, distinct tiles, hit ratio, and the TMS check box,
// which changes the marks it was given. Updating keeps each layer on its row (new layers are
// appended, gone ones removed), so a sorting proxy and the view keep the user's order and
// selection across the updates.
#include <QAbstractTableModel>

#include <string>
#include <vector>

#include "tile_stats.h"

class TTmsMarks;

class TLayerTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn { colLayer, colRequests, colTiles, colHitRatio, colTms, ColumnCount };
  // Numbers as numbers, a ratio the layer has none of below 0 %.
  static constexpr int kSortRole = Qt::UserRole;

  struct TRow {
    std::string Key;
    bool IsOther = false;
    TZoomCounts Total;
    std::uint64_t Tiles = 0;
  };
  // The layers of stats that had requests.
  static std::vector<TRow> RowsOf(const TTileStats& stats);

  explicit TLayerTableModel(TTmsMarks* marks, QObject* parent = nullptr);

  void SetRows(std::vector<TRow> rows);
  const TRow& Row(int row) const { return FRows[static_cast<std::size_t>(row)]; }
  // Tells the view that the marks changed from elsewhere.
  void MarksChanged();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 signals:
  // The user ticked or cleared a layer's TMS box.
  void tmsChanged();

 private:
  static std::string KeyOf(const TRow& row);

  TTmsMarks* FMarks;
  std::vector<TRow> FRows;
};
