// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_columns.h"

#include <QStringList>

#include <algorithm>

namespace {

// More names than columns are a file edited by hand or by someone else: the rest is not read.
constexpr qsizetype kMaxNames = 64;

// Indexed by logical column number, so the entries must stay in column order: ColumnKeyName reads
// by index and ColumnOfKeyName searches, which makes the two inverse. The names are also the
// stored form, so renaming one makes settings saved under the old name unreadable.
const std::array<const char*, kUrlColumnCount>& KeyNames() {
  static const std::array<const char*, kUrlColumnCount> names = {
      "Number", "Time",     "URL",      "Total", "Inet", "Cache",
      "State",  "Response", "Duration", "Host",  "Zoom"};
  return names;
}

// Empty pieces go before trimming, so "URL, ,Time" still yields an empty middle name;
// ColumnOfKeyName answers -1 for it and the callers pass over it.
QStringList Names(const QString& text) {
  QStringList names = text.split(u',', Qt::SkipEmptyParts);
  if (names.size() > kMaxNames) names.resize(kMaxNames);
  for (QString& name : names) name = name.trimmed();
  return names;
}

}  // namespace

TColumnLayout DefaultColumnLayout() {
  TColumnLayout layout;
  for (int c = 0; c < kUrlColumnCount; ++c) {
    layout.Order.push_back(c);
    layout.Hidden[c] = c >= kOriginalColumnCount;
  }
  return layout;
}

QString ColumnKeyName(int column) {
  if (column < 0 || column >= kUrlColumnCount) return {};
  return QLatin1String(KeyNames()[column]);
}

int ColumnOfKeyName(const QString& name) {
  for (int c = 0; c < kUrlColumnCount; ++c)
    if (name.compare(QLatin1String(KeyNames()[c]), Qt::CaseInsensitive) == 0) return c;
  return -1;
}

TColumnLayout ReadColumnLayout(const TColumnTexts& texts) {
  TColumnLayout layout = DefaultColumnLayout();
  if (texts.Order) {
    // The first mention of a column wins. "URL,Time,url" gives 2, 1, and the loop after it appends
    // 0 and 3 to 10, so Order keeps holding each column once.
    std::array<bool, kUrlColumnCount> placed{};
    std::vector<int> order;
    for (const QString& name : Names(*texts.Order)) {
      const int c = ColumnOfKeyName(name);
      if (c < 0 || placed[c]) continue;
      placed[c] = true;
      order.push_back(c);
    }
    for (int c = 0; c < kUrlColumnCount; ++c)
      if (!placed[c]) order.push_back(c);
    layout.Order = std::move(order);
  }
  if (texts.Hidden) {
    // A Hidden text that is present replaces the default set: an empty one shows all eleven
    // columns, while an absent one leaves the last three hidden.
    layout.Hidden = {};
    for (const QString& name : Names(*texts.Hidden))
      if (const int c = ColumnOfKeyName(name); c >= 0) layout.Hidden[c] = true;
  }
  if (std::all_of(layout.Hidden.begin(), layout.Hidden.end(), [](bool h) { return h; }))
    layout.Hidden[kUrlColumn] = false;  // a list with no column would show nothing at all
  if (texts.Sort) {
    // This has to follow the reading of Hidden, because a sort column is accepted only if it is
    // shown.
    const int c = ColumnOfKeyName(texts.Sort->trimmed());
    layout.SortColumn = c >= 0 && !layout.Hidden[c] ? c : -1;
  }
  // Without a sort column the direction is dropped, so arrival order has a single form when
  // layouts are compared.
  layout.Descending =
      layout.SortColumn >= 0 && texts.SortOrder &&
      texts.SortOrder->trimmed().compare(QLatin1String("descending"), Qt::CaseInsensitive) == 0;
  if (texts.Widths) {
    for (const QString& pair : Names(*texts.Widths)) {
      const qsizetype colon = pair.indexOf(u':');
      if (colon < 0) continue;
      // "Duration:64" splits into column 8 and width 64. If a column is named twice, the last
      // valid width stays.
      const int c = ColumnOfKeyName(pair.left(colon).trimmed());
      bool ok = false;
      const int width = pair.mid(colon + 1).trimmed().toInt(&ok);
      if (c >= kOriginalColumnCount && ok && width >= 1 && width <= kMaxColumnWidth)
        layout.Widths[c] = width;
    }
  }
  return layout;
}

// All five texts are set, even when empty, since ReadColumnLayout would take an absent Hidden for
// the default. A SortColumn of -1 becomes an empty name and reads back as -1.
TColumnTexts WriteColumnLayout(const TColumnLayout& layout) {
  TColumnTexts texts;
  QStringList order, hidden, widths;
  for (const int c : layout.Order) order << ColumnKeyName(c);
  for (int c = 0; c < kUrlColumnCount; ++c) {
    if (layout.Hidden[c]) hidden << ColumnKeyName(c);
    if (c >= kOriginalColumnCount && layout.Widths[c] > 0)
      widths << ColumnKeyName(c) + u':' + QString::number(layout.Widths[c]);
  }
  texts.Order = order.join(u',');
  texts.Hidden = hidden.join(u',');
  texts.Sort = ColumnKeyName(layout.SortColumn);
  texts.SortOrder = layout.Descending ? QStringLiteral("descending") : QStringLiteral("ascending");
  texts.Widths = widths.join(u',');
  return texts;
}

TColumnLayout WithColumnShown(TColumnLayout layout, int column, bool shown) {
  if (column < 0 || column >= kUrlColumnCount) return layout;
  // Checked before the change: with one column left, a request to hide is refused whichever column
  // it names.
  if (!shown && ShownColumns(layout).size() <= 1) return layout;
  layout.Hidden[column] = !shown;
  if (!shown && layout.SortColumn == column) {
    layout.SortColumn = -1;
    layout.Descending = false;
  }
  return layout;
}

// From arrival order, three clicks on column 8 give 8 ascending, 8 descending, then -1.
TColumnLayout WithSortClick(TColumnLayout layout, int column) {
  if (column < 0 || column >= kUrlColumnCount) return layout;
  if (layout.SortColumn != column) {
    layout.SortColumn = column;
    layout.Descending = false;
  } else if (!layout.Descending) {
    layout.Descending = true;
  } else {
    layout.SortColumn = -1;
    layout.Descending = false;
  }
  return layout;
}

std::vector<int> ShownColumns(const TColumnLayout& layout) {
  std::vector<int> shown;
  for (const int c : layout.Order)
    if (!layout.Hidden[c]) shown.push_back(c);
  return shown;
}
