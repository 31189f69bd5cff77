// SPDX-License-Identifier: GPL-3.0-or-later
#include "zoom_table_model.h"

#include <QColor>
#include <QFont>
#include <QLocale>

#include <algorithm>
#include <cstdint>

#include "localization/gnugettext.h"
#include "tile_texts.h"
#include "utils/utils.h"

// Turns the counts per zoom into a Qt table. SetCounts first brings the sorted row list in line
// with the new counts, one row at a time inside the begin and end calls Qt requires, then replaces
// the counts and reports the rows whose content changed. data() reads only what SetCounts stored:
// the row gives the zoom, and the zoom gives the counts.
QString AnyVersionText(int zoom) {
  return Translate("The server takes any version of a tile from its disk up to zoom %1").arg(zoom);
}

TZoomTableModel::TZoomTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TZoomTableModel::SetCounts(const std::array<TZoomCounts, kMaxTileZoom + 1>& zooms,
                                int maxZoom) {
  // A level out of range becomes 0, so the loop below adds no extra row for it.
  if (maxZoom < 1 || maxZoom > kMaxTileZoom) maxZoom = 0;
  std::vector<int> wanted;
  for (int z = 0; z <= kMaxTileZoom; ++z)
    if (zooms[static_cast<std::size_t>(z)].Requests > 0 || (maxZoom != 0 && z == maxZoom))
      wanted.push_back(z);

  // Rows keep their place: gone zooms leave, new ones come in where they sort.
  for (int row = static_cast<int>(FRows.size()) - 1; row >= 0; --row) {
    // binary_search needs wanted in ascending order, which the loop above gives.
    if (std::binary_search(wanted.begin(), wanted.end(), FRows[static_cast<std::size_t>(row)]))
      continue;
    // Going from the last row up, a removal does not shift the rows still to be checked. With rows
    // 3, 5, 9 and wanted 5, 7, rows 2 and 0 leave, then 7 comes in at row 1.
    beginRemoveRows(QModelIndex(), row, row);
    FRows.erase(FRows.begin() + row);
    endRemoveRows();
  }
  for (const int z : wanted) {
    const auto at = std::lower_bound(FRows.begin(), FRows.end(), z);
    if (at != FRows.end() && *at == z) continue;
    const int row = static_cast<int>(at - FRows.begin());
    // Announced while FRows is still unchanged, as Qt requires.
    beginInsertRows(QModelIndex(), row, row);
    FRows.insert(at, z);
    endInsertRows();
  }

  const bool markMoved = maxZoom != FMaxZoom;
  FMaxZoom = maxZoom;
  int first = -1, last = -1;
  for (std::size_t row = 0; row < FRows.size(); ++row) {
    const auto z = static_cast<std::size_t>(FRows[row]);
    // When the mark moves, every row is reported, since the old and the new marked row both change
    // their look.
    if (FCounts[z] == zooms[z] && !markMoved) continue;
    if (first < 0) first = static_cast<int>(row);
    last = static_cast<int>(row);
  }
  // Stored after the comparison, which needs the old counts, and before the signal, because views
  // may call data() in answer to it.
  FCounts = zooms;
  // One range covers all changes: if rows 1 and 4 changed, rows 1 to 4 are reported.
  if (first >= 0) emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

int TZoomTableModel::RowOfZoom(int zoom) const {
  const auto at = std::find(FRows.begin(), FRows.end(), zoom);
  return at == FRows.end() ? -1 : static_cast<int>(at - FRows.begin());
}

int TZoomTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a table have no children.
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TZoomTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TZoomTableModel::data(const QModelIndex& index, int role) const {
  // ZoomOfRow does not check its row, so this must come first.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int z = ZoomOfRow(index.row());
  const TZoomCounts& c = FCounts[static_cast<std::size_t>(z)];
  const bool marked = z == FMaxZoom;
  const int column = index.column();
  // Answered before the marked row's roles, so the alignment is the same in every row.
  if (role == Qt::TextAlignmentRole)
    return column == colZoom ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (marked) {
    switch (role) {
      case Qt::FontRole: {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      case Qt::BackgroundRole: return QColor(255, 240, 200);
      // Its own text colour too: a dark theme's light text would not show on it.
      case Qt::ForegroundRole: return QColor(Qt::black);
      case Qt::ToolTipRole: return AnyVersionText(z);
      case Qt::AccessibleTextRole:
        if (column == colZoom) return Translate("%1, any version up to here").arg(z);
        break;
      // DisplayRole passes through here to the texts below.
      default: break;
    }
  }
  if (role != Qt::DisplayRole) return {};
  const QLocale locale;
  switch (column) {
    case colZoom: return QString::number(z);
    case colRequests: return CountText(c.Requests, locale);
    case colNetwork: return CountText(c.Count(TTileOutcome::Network), locale);
    case colCache: return CountText(c.Count(TTileOutcome::Cache), locale);
    case colBoth: return CountText(c.Count(TTileOutcome::Both), locale);
    case colErrors: return CountText(c.Count(TTileOutcome::Error), locale);
    case colHitRatio: return PercentText(c.HitRatio(), locale);
    case colBytes:
      // Capped before the cast, since a larger unsigned count would turn negative.
      return FormatByteCount(
          static_cast<std::int64_t>(std::min<std::uint64_t>(c.Bytes(), INT64_MAX)), locale);
    default: return {};
  }
}

QVariant TZoomTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case colZoom: return Translate("Zoom");
    case colRequests: return Translate("Requests");
    case colNetwork: return Translate("Network");
    case colCache: return Translate("Cache");
    case colBoth: return Translate("Both");
    case colErrors: return Translate("Errors");
    case colHitRatio: return Translate("Hit ratio");
    case colBytes: return Translate("Bytes");
    default: return {};
  }
}
