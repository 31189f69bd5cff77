// SPDX-License-Identifier: GPL-3.0-or-later
#include "host_table_model.h"

#include <QLocale>

#include <algorithm>

#include "localization/gnugettext.h"
#include "traffic_texts.h"
#include "utils/utils.h"

// Serves the rows held by the base model as cells of a flat table. Each cell is worked out from
// its row on request: display and tooltip text in the user's locale, and the bare value under
// kSortRole. KeyOf is what SetRows hands to ReplaceRows as a row's identity across updates.
THostTableModel::THostTableModel(QObject* parent) : TKeyedTableModel(parent) {}

// The leading character keeps the two kinds of row apart: the shared row gives "1(other)", while a
// host of that very name gives "0(other)".
std::string THostTableModel::KeyOf(const THostRow& row) {
  return (row.IsOther ? '1' : '0') + row.Host;
}

// Cells have no children, so a valid parent has no columns.
int THostTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant THostTableModel::data(const QModelIndex& index, int role) const {
  // Also turns down a row number past the end of the current rows.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const THostRow& row = Row(index.row());
  const THostCounts& c = row.Counts;
  const int column = index.column();
  if (role == Qt::TextAlignmentRole)
    return column == colHost ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role == kSortRole) {
    switch (column) {
      // Compares the text as shown, in lower case, so the shared row sorts by its translated name
      // and case does not matter.
      case colHost: return data(index, Qt::DisplayRole).toString().toLower();
      case colRequests: return QVariant::fromValue<qulonglong>(c.Requests);
      case colErrors: return QVariant::fromValue<qulonglong>(c.Errors);
      case colNetBytes: return QVariant::fromValue<qulonglong>(c.NetBytes);
      case colCacheBytes: return QVariant::fromValue<qulonglong>(c.CacheBytes);
      // Real ratios lie in 0..1, so -1 puts hosts that moved no bytes below a true 0 %.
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
    // The minimum is taken while still unsigned; casting first would turn a huge count negative.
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
