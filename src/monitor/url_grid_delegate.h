// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Painting of the monitor list: the data cells (TUrlGridDelegate) and the title row
// (TUrlGridHeader). A clear turns the window's updates off, so nothing paints meanwhile.
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <cstdint>

class TUrlListModel;

// Each cell's text is laid out once and kept while its row shows the same texts: a repaint
// under heavy traffic then draws glyphs it already has instead of shaping every visible cell
// again. Only recent cells are kept.
class TUrlGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxCachedCells = 4096;

  TUrlGridDelegate(const TUrlListModel* model, QObject* parent = nullptr);
  // The text the cell shows at that width: cut, or elided with a visible mark.
  QString DrawnText(const QModelIndex& index, const QFont& font, int cellWidth) const;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  struct TCachedText {
    QStaticText Text;
    int CellWidth = 0;
  };
  const QStaticText& CellText(const QModelIndex& index, const QFont& font, int cellWidth) const;

  const TUrlListModel* FModel;
  mutable QHash<std::uint64_t, TCachedText> FCache;
  mutable QFont FFont;
  mutable QStaticText FUncached;
};

class TUrlGridHeader : public QHeaderView {
  Q_OBJECT
 public:
  static constexpr int kHeight = 16;
  TUrlGridHeader(const TUrlListModel* model, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  const TUrlListModel* FModel;
};

// Where a cell's text goes: right-aligned text ends 2 px left of the right edge, other text
// starts 2 px right of the left edge; vertically centred, the division truncating.
QPoint CellTextTopLeft(const QRect& cell, Qt::Alignment alignment, int textWidth, int textHeight);

// Space between a cell's edge and its text.
inline constexpr int kCellTextMargin = 2;

// The start of a cell's text that can show in cellWidth pixels, cut before any text layout: a
// URL of 64 KiB would otherwise be shaped whole on every repaint.
QString ShownPart(const QString& text, int cellWidth, int charWidth);

// What a cell of that column shows in cellWidth pixels: the URL cut at the edge, any other text
// that does not fit elided with a visible "…".
QString FittedCellText(const QString& text, int column, int cellWidth, const QFontMetrics& metrics);
