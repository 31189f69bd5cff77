// SPDX-License-Identifier: GPL-3.0-or-later
#include "host_table_model.h"

#include <QLocale>

#include <algorithm>

#include "localization/gnugettext.h"
#include "traffic_texts.h"
#include "utils/utils.h"

THostTableModel::THostTableModel(QObject* parent) : QAbstractTableModel(parent) {}

std::string THostTableModel::KeyOf(const THostRow& row) {
  return (row.IsOther ? '1' : '0') + row.Host;
}

void THostTableModel::SetRows(std::vector<THostRow> rows) {
  std::unordered_map<std::string, std::size_t> incoming;
  incoming.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) incoming.emplace(KeyOf(rows[i]), i);

  // Gone hosts, from the bottom up, one removal per block of neighbours.
  for (int last = static_cast<int>(FRows.size()) - 1; last >= 0;) {
    if (incoming.count(KeyOf(FRows[static_cast<std::size_t>(last)])) != 0) {
      --last;
      continue;
    }
    int first = last;
    while (first > 0 && incoming.count(KeyOf(FRows[static_cast<std::size_t>(first - 1)])) == 0)
      --first;
    beginRemoveRows(QModelIndex(), first, last);
    FRows.erase(FRows.begin() + first, FRows.begin() + last + 1);
    endRemoveRows();
    last = first - 1;
  }

  // The hosts that stay take their new counts where they are.
  std::vector<bool> placed(rows.size(), false);
  int firstChanged = -1;
  int lastChanged = -1;
  for (std::size_t r = 0; r < FRows.size(); ++r) {
    const std::size_t i = incoming.at(KeyOf(FRows[r]));
    placed[i] = true;
    if (FRows[r].Counts == rows[i].Counts) continue;
    FRows[r].Counts = rows[i].Counts;
    if (firstChanged < 0) firstChanged = static_cast<int>(r);
    lastChanged = static_cast<int>(r);
  }
  if (firstChanged >= 0)
    emit dataChanged(index(firstChanged, 0), index(lastChanged, ColumnCount - 1));

  const auto added = static_cast<int>(std::count(placed.begin(), placed.end(), false));
  if (added == 0) return;
  const int first = static_cast<int>(FRows.size());
  beginInsertRows(QModelIndex(), first, first + added - 1);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!placed[i]) FRows.push_back(std::move(rows[i]));
  endInsertRows();
}

int THostTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int THostTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant THostTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const THostRow& row = Row(index.row());
  const THostCounts& c = row.Counts;
  const int column = index.column();
  if (role == Qt::TextAlignmentRole)
    return column == colHost ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role == kSortRole) {
    switch (column) {
      case colHost: return data(index, Qt::DisplayRole).toString().toLower();
      case colRequests: return QVariant::fromValue<qulonglong>(c.Requests);
      case colErrors: return QVariant::fromValue<qulonglong>(c.Errors);
      case colNetBytes: return QVariant::fromValue<qulonglong>(c.NetBytes);
      case colCacheBytes: return QVariant::fromValue<qulonglong>(c.CacheBytes);
      case colHitRatio: return row.HitRatioBytes().value_or(-1.0);
      default: return {};
    }
  }
  // A host cut off by a narrow column can still be read whole.
  if (role == Qt::ToolTipRole && column != colHost) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const QLocale locale;
  // Byte counts past the signed range cannot come from one session; shown at the top of it.
  const auto bytes = [&](std::uint64_t n) {
    return FormatByteCount(static_cast<std::int64_t>(std::min<std::uint64_t>(n, INT64_MAX)),
                           locale);
  };
  switch (column) {
    case colHost: return row.IsOther ? Translate("(other)") : QString::fromStdString(row.Host);
    case colRequests: return locale.toString(static_cast<qulonglong>(c.Requests));
    case colErrors: return locale.toString(static_cast<qulonglong>(c.Errors));
    case colNetBytes: return bytes(c.NetBytes);
    case colCacheBytes: return bytes(c.CacheBytes);
    case colHitRatio: return PercentText(row.HitRatioBytes(), locale);
    default: return {};
  }
}

QVariant THostTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case colHost: return Translate("Host");
    case colRequests: return Translate("Requests");
    case colErrors: return Translate("Errors");
    case colNetBytes: return Translate("From network");
    case colCacheBytes: return Translate("From cache");
    case colHitRatio: return Translate("Hit ratio by bytes");
    default: return {};
  }
}
