// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor grid's columns on screen: order, hidden ones, widths, the URL column's fit.
#include "url_grid_columns.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

#include "grid_columns.h"
#include "url_grid_delegate.h"
#include "url_list_model.h"

TUrlGridColumns::TUrlGridColumns(QTableView* grid) : FGrid(grid) {
  for (int c = 0; c < kUrlColumnCount; ++c) {
    FGrid->horizontalHeader()->resizeSection(c, TUrlListModel::kDesignColumnWidths[c]);
    FKeptWidths[c] = TUrlListModel::kDesignColumnWidths[c];
  }
}

int TUrlGridColumns::KeptWidth(int column) const {
  return FGrid->isColumnHidden(column) ? FKeptWidths[column] : FGrid->columnWidth(column);
}

TColumnLayout TUrlGridColumns::Layout() const {
  const QHeaderView* titles = FGrid->horizontalHeader();
  TColumnLayout layout;
  for (int v = 0; v < kUrlColumnCount; ++v) layout.Order.push_back(titles->logicalIndex(v));
  for (int c = 0; c < kUrlColumnCount; ++c) {
    layout.Hidden[c] = titles->isSectionHidden(c);
    const int width = KeptWidth(c);
    if (c >= kOriginalColumnCount && width != TUrlListModel::kDesignColumnWidths[c])
      layout.Widths[c] = width;
  }
  return layout;
}

void TUrlGridColumns::SetHidden(int column, bool hidden) {
  if (FGrid->isColumnHidden(column) == hidden) return;
  if (hidden) {
    FKeptWidths[column] = FGrid->columnWidth(column);
    FGrid->setColumnHidden(column, true);
  } else {
    FGrid->setColumnHidden(column, false);
    FGrid->setColumnWidth(column, std::max(FKeptWidths[column], 1));
  }
}

void TUrlGridColumns::Apply(const TColumnLayout& layout) {
  QHeaderView* titles = FGrid->horizontalHeader();
  for (int v = 0; v < static_cast<int>(layout.Order.size()); ++v) {
    const int from = titles->visualIndex(layout.Order[v]);
    if (from != v && from >= 0) titles->moveSection(from, v);
  }
  for (int c = kOriginalColumnCount; c < kUrlColumnCount; ++c) {
    if (layout.Widths[c] <= 0) continue;
    FKeptWidths[c] = layout.Widths[c];
    if (!FGrid->isColumnHidden(c)) FGrid->setColumnWidth(c, layout.Widths[c]);
  }
  // Shown first: the last shown column is never hidden on the way.
  for (int c = 0; c < kUrlColumnCount; ++c)
    if (!layout.Hidden[c]) SetHidden(c, false);
  for (int c = 0; c < kUrlColumnCount; ++c)
    if (layout.Hidden[c]) SetHidden(c, true);
}

void TUrlGridColumns::ForgetAddedWidths() {
  // A shown one too: hiding it next would keep its width as the one to come back at.
  for (int c = kOriginalColumnCount; c < kUrlColumnCount; ++c) {
    FKeptWidths[c] = TUrlListModel::kDesignColumnWidths[c];
    if (!FGrid->isColumnHidden(c)) FGrid->setColumnWidth(c, FKeptWidths[c]);
  }
}

void TUrlGridColumns::ApplyStored(const QList<std::int32_t>& stored) {
  QList<int> design(TUrlListModel::kDesignColumnWidths.begin(),
                    TUrlListModel::kDesignColumnWidths.end());
  // With no widths stored at all, the byte columns show ten digits whole; stored widths, even
  // for some columns only, keep the others at their design widths as they always were.
  const int tenDigits = FGrid->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) +
                        2 * kCellTextMargin + 1;
  if (stored.isEmpty())
    for (const int c : {TUrlListModel::colTotal, TUrlListModel::colInet, TUrlListModel::colCache})
      design[c] = std::max(design[c], tenDigits);
  // urlwin's ColumnN hold the first eight; the added columns keep theirs in [columns].
  design.resize(kOriginalColumnCount);
  const QList<int> widths = StartColumnWidths(design, stored.mid(0, kOriginalColumnCount));
  for (int c = 0; c < widths.size(); ++c) {
    FKeptWidths[c] = widths[c];
    if (!FGrid->isColumnHidden(c)) FGrid->setColumnWidth(c, widths[c]);
  }
}

QList<std::int32_t> TUrlGridColumns::Stored() const {
  QList<std::int32_t> widths;
  for (int c = 0; c < kOriginalColumnCount; ++c) widths << KeptWidth(c);
  return widths;
}

void TUrlGridColumns::FitUrlColumn() {
  if (FGrid->isColumnHidden(TUrlListModel::colUrl)) return;
  // The shown columns only: a hidden one takes neither width nor its pixel of grid line.
  QList<int> widths;
  int url = 0;
  for (int c = 0; c < kUrlColumnCount; ++c) {
    if (FGrid->isColumnHidden(c)) continue;
    if (c == TUrlListModel::colUrl) url = static_cast<int>(widths.size());
    widths << FGrid->columnWidth(c);
  }
  const int scrollBar = FGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FGrid);
  FGrid->setColumnWidth(TUrlListModel::colUrl,
                        UrlColumnWidth(FGrid->width(), widths, url, scrollBar));
}

void TUrlGridColumns::FitMinimumWidth(int urlMinWidth) {
  // When the window narrows, the grid gives up width until the URL column is down to its least,
  // then the pane does; the other columns keep the widths they have.
  int others = 0;
  int shown = 0;
  for (int c = 0; c < kUrlColumnCount; ++c) {
    if (c != TUrlListModel::colUrl) others += FGrid->columnWidth(c);  // 0 when hidden
    if (!FGrid->isColumnHidden(c)) ++shown;
  }
  FGrid->setMinimumWidth(others + urlMinWidth + shown +
                         FGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FGrid) +
                         2 * FGrid->frameWidth());
}
