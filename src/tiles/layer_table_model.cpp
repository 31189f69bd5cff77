// SPDX-License-Identifier: GPL-3.0-or-later
#include "layer_table_model.h"

#include <QLocale>
#include <QTextDocument>

#include "localization/gnugettext.h"
#include "tile_texts.h"
#include "tms_marks.h"
#include "utils/utils.h"

// Shows the tile statistics of each layer as a table and lets the user tick a layer's TMS mark.
// RowsOf turns the statistics into plain rows, which SetRows passes to the base class with KeyOf
// as their identity. The counts are copied into the rows, but the TMS state is not: data and
// setData ask FMarks each time, so a change made elsewhere needs MarksChanged to reach the view.
std::vector<TLayerTableModel::TRow> TLayerTableModel::RowsOf(const TTileStats& stats) {
  std::vector<TRow> rows;
  for (std::size_t i = 0; i < stats.LayerCount(); ++i) {
    const TTileLayer& layer = stats.Layer(i);
    TRow row{layer.Key, layer.IsOther, layer.Total(), layer.DistinctTiles};
    // A layer whose requests have only started is not shown yet.
    if (row.Total.Requests > 0) rows.push_back(std::move(row));
  }
  return rows;
}

// The model does not own marks; they must be non-null and outlive it, since painting a check box
// reads them.
TLayerTableModel::TLayerTableModel(TTmsMarks* marks, QObject* parent)
    : TKeyedTableModel(parent), FMarks(marks) {}

// The prefix keeps a real layer apart from the shared row even when both have the same Key: one
// gives "0" plus the key, the other "1" plus the key.
std::string TLayerTableModel::KeyOf(const TRow& row) { return (row.IsOther ? '1' : '0') + row.Key; }

void TLayerTableModel::MarksChanged() {
  // An empty table has no last row: rowCount() - 1 would be -1 and give an invalid index.
  if (!FRows.empty())
    emit dataChanged(index(0, colTms), index(rowCount() - 1, colTms), {Qt::CheckStateRole});
}

int TLayerTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags TLayerTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // The shared row stands for no single key that could be marked, so it gets no box to tick;
  // setData refuses it too.
  if (index.isValid() && index.column() == colTms && !Row(index.row()).IsOther)
    flags |= Qt::ItemIsUserCheckable;
  return flags;
}

QVariant TLayerTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TRow& row = Row(index.row());
  const int column = index.column();
  if (column == colTms) {
    if (role == Qt::CheckStateRole && !row.IsOther)
      return FMarks->Contains(row.Key) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ToolTipRole) return Translate("y counts from the south (TMS)");
    if (role == Qt::AccessibleTextRole)
      return FMarks->Contains(row.Key) ? Translate("TMS") : Translate("not TMS");
    return {};
  }
  if (role == Qt::TextAlignmentRole)
    return column == colLayer ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role == kSortRole) {
    switch (column) {
      // Going through the display text sorts the shared row by its translated label, and lower
      // case makes the order ignore case.
      case colLayer: return data(index, Qt::DisplayRole).toString().toLower();
      case colRequests: return QVariant::fromValue<qulonglong>(row.Total.Requests);
      case colTiles: return QVariant::fromValue<qulonglong>(row.Tiles);
      case colHitRatio: return row.Total.HitRatio().value_or(-1.0);
      default: return {};
    }
  }
  const QString key = row.IsOther ? Translate("(other layers)") : QString::fromStdString(row.Key);
  // The whole key, as plain text, for a column too narrow to show it.
  if (role == Qt::ToolTipRole && column == colLayer)
    return Qt::convertFromPlainText(key, Qt::WhiteSpaceNoWrap);
  if (role != Qt::DisplayRole) return {};
  const QLocale locale;
  switch (column) {
    case colLayer: return key;
    case colRequests: return CountText(row.Total.Requests, locale);
    case colTiles: return CountText(row.Tiles, locale);
    case colHitRatio: return PercentText(row.Total.HitRatio(), locale);
    default: return {};
  }
}

bool TLayerTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != colTms || role != Qt::CheckStateRole) return false;
  const TRow& row = Row(index.row());
  if (row.IsOther) return false;
  const bool tms = value.toInt() == Qt::Checked;
  // Asking for the state already held succeeds without a signal, so tmsChanged stands for a real
  // change.
  if (FMarks->Contains(row.Key) == tms) return true;
  // A refused change leaves before both signals, and the box goes on showing what FMarks holds.
  if (!FMarks->Set(row.Key, tms)) return false;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  emit tmsChanged();
  return true;
}

QVariant TLayerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case colLayer: return Translate("Layer");
    case colRequests: return Translate("Requests");
    case colTiles: return Translate("Distinct tiles");
    case colHitRatio: return Translate("Hit ratio");
    case colTms: return Translate("TMS");
    default: return {};
  }
}
