// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layers as a table: the key, requests, distinct tiles, hit ratio, and the TMS check box,
// which changes the marks it was given. Updating keeps each layer on its row (new layers are
// appended, gone ones removed), so a sorting proxy and the view keep the user's order and
// selection across the updates.
#include <string>
#include <vector>

#include "tile_stats.h"
#include "utils/keyed_table_model.h"

class TTmsMarks;

// One layer's row: the shared row of the rarest layers is told apart by IsOther.
struct TLayerRow {
  std::string Key;
  bool IsOther = false;
  TZoomCounts Total;
  std::uint64_t Tiles = 0;

  friend bool operator==(const TLayerRow&, const TLayerRow&) = default;
};

class TLayerTableModel : public TKeyedTableModel<TLayerRow> {
  Q_OBJECT
 public:
  enum TColumn { colLayer, colRequests, colTiles, colHitRatio, colTms, ColumnCount };
  // Numbers as numbers, a ratio the layer has none of below 0 %.
  static constexpr int kSortRole = Qt::UserRole;

  using TRow = TLayerRow;
  // The layers of stats that had requests.
  static std::vector<TRow> RowsOf(const TTileStats& stats);

  explicit TLayerTableModel(TTmsMarks* marks, QObject* parent = nullptr);

  void SetRows(std::vector<TRow> rows) { ReplaceRows(std::move(rows), KeyOf); }
  // Tells the view that the marks changed from elsewhere.
  void MarksChanged();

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
};
