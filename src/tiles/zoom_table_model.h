// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The requests per zoom level as a table, one row per zoom with requests, lowest first. The
// server's "any version up to z N" level has a row whatever its requests, and is marked: bold, on
// a background of its own, and in words for the tool tip and screen readers.
#include <QAbstractTableModel>

#include <array>
#include <vector>

#include "tile_stats.h"

// What the marked row means: "The server takes any version of a tile from its disk up to zoom 17".
QString AnyVersionText(int zoom);

class TZoomTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn {
    colZoom,
    colRequests,
    colNetwork,
    colCache,
    colBoth,
    colErrors,
    colHitRatio,
    colBytes,
    ColumnCount
  };

  explicit TZoomTableModel(QObject* parent = nullptr);

  // maxZoom: the server's level, 1 to 32; anything else marks none.
  void SetCounts(const std::array<TZoomCounts, kMaxTileZoom + 1>& zooms, int maxZoom);
  int MaxZoom() const { return FMaxZoom; }
  int ZoomOfRow(int row) const { return FRows[static_cast<std::size_t>(row)]; }
  // -1: none
  int RowOfZoom(int zoom) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::array<TZoomCounts, kMaxTileZoom + 1> FCounts{};
  std::vector<int> FRows;  // the zooms shown, ascending
  int FMaxZoom = 0;
};
