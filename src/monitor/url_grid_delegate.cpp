// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_grid_delegate.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

#include "url_list_model.h"

namespace {

// Text with its top at y, clipped to clip; the text is never read as markup.
void DrawCellText(QPainter* painter, const QRect& clip, QPoint topLeft, const QString& text) {
  painter->save();
  painter->setClipRect(clip, Qt::IntersectClip);
  painter->drawText(QPoint(topLeft.x(), topLeft.y() + painter->fontMetrics().ascent()), text);
  painter->restore();
}

}  // namespace

QString ShownPart(const QString& text, int cellWidth, int charWidth) {
  // No glyph is narrower than a third of the average one: more characters cannot show.
  const qsizetype room = cellWidth / std::max(1, charWidth / 3) + 2;
  return text.size() <= room ? text : text.left(room);
}

QString FittedCellText(const QString& text, int column, int cellWidth,
                       const QFontMetrics& metrics) {
  const QString shown = ShownPart(text, cellWidth, metrics.averageCharWidth());
  // The URL is cut at the cell's edge, as the list always drew it; its hint holds it whole. Any
  // other text that does not fit says so: a number cut on the left would read as another one.
  if (column == TUrlListModel::colUrl) return shown;
  const int room = cellWidth - 2 * kCellTextMargin;
  if (shown.size() == text.size() && metrics.horizontalAdvance(shown) <= room) return shown;
  return metrics.elidedText(shown + QChar(0x2026), Qt::ElideRight, std::max(room, 0));
}

QPoint CellTextTopLeft(const QRect& cell, Qt::Alignment alignment, int textWidth, int textHeight) {
  const int right = cell.x() + cell.width();  // first pixel past the cell
  const int x = alignment.testFlag(Qt::AlignRight) ? right - textWidth - 2 : cell.x() + 2;
  return QPoint(x, cell.y() + (cell.height() - textHeight) / 2);
}

TUrlGridDelegate::TUrlGridDelegate(const TUrlListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), FModel(model) {}

QString TUrlGridDelegate::DrawnText(const QModelIndex& index, const QFont& font,
                                    int cellWidth) const {
  return FittedCellText(FModel->CellText(index.row(), index.column()), index.column(), cellWidth,
                        QFontMetrics(font));
}

const QStaticText& TUrlGridDelegate::CellText(const QModelIndex& index, const QFont& font,
                                              int cellWidth) const {
  if (font != FFont) {
    FCache.clear();
    FFont = font;
  }
  // A running row's Duration grows without a change of the row: never kept.
  const auto running = [&] {
    const TURLDataInfo* info = FModel->Info(index.row());
    return info == nullptr || !info->Finished;
  };
  if (index.column() == TUrlListModel::colDuration && running()) {
    FUncached = QStaticText(DrawnText(index, font, cellWidth));
    FUncached.setTextFormat(Qt::PlainText);
    return FUncached;
  }
  const std::uint64_t key = FModel->RowKey(index.row()) * TUrlListModel::ColumnCount +
                            static_cast<unsigned>(index.column());
  auto found = FCache.find(key);
  if (found != FCache.end() && found->CellWidth == cellWidth) return found->Text;
  if (found == FCache.end() && FCache.size() >= kMaxCachedCells) FCache.clear();
  QStaticText text(DrawnText(index, font, cellWidth));
  text.setTextFormat(Qt::PlainText);  // server text, never markup
  text.setPerformanceHint(QStaticText::AggressiveCaching);
  text.prepare(QTransform(), font);
  return FCache.insert(key, {std::move(text), cellWidth})->Text;
}

void TUrlGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
  const TRowColors colors = FModel->Colors(index.row(), selected);
  const QRect cell = option.rect;
  painter->fillRect(cell, colors.Background);
  const auto alignment = FModel->data(index, Qt::TextAlignmentRole).value<Qt::Alignment>();
  const QStaticText& text = CellText(index, option.font, cell.width());
  if (text.text().isEmpty()) return;
  painter->setFont(option.font);
  painter->setPen(colors.Text);
  const QFontMetrics metrics(option.font);
  const QPoint at = CellTextTopLeft(cell, alignment, qCeil(text.size().width()), metrics.height());
  painter->save();
  painter->setClipRect(cell.adjusted(0, 0, -2, 0), Qt::IntersectClip);
  painter->drawStaticText(at, text);
  painter->restore();
}

TUrlGridHeader::TUrlGridHeader(const TUrlListModel* model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), FModel(model) {
  setFixedHeight(kHeight);
  setHighlightSections(false);
  // A click sorts (the page decides how); the indicator is drawn by paintSection.
  setSectionsClickable(true);
  setSortIndicatorShown(true);
  setSortIndicator(-1, Qt::AscendingOrder);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The table asks for this on every layout; measuring the titles each time would cost a text
// layout per column per event under heavy traffic, and only the height is used.
QSize TUrlGridHeader::sizeHint() const { return QSize(length(), kHeight); }

void TUrlGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid()) return;
  const TRowColors colors = FModel->Colors(-1, false);  // black on the window colour
  painter->save();
  painter->fillRect(rect, colors.Background);
  // A line under the titles, none between them.
  painter->setPen(palette().color(QPalette::Mid));
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  const QString text = FModel->Title(logicalIndex);
  painter->setFont(font());
  painter->setPen(colors.Text);
  const QFontMetrics metrics(font());
  const int y = rect.y() + (rect.height() - metrics.height()) / 2;
  const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
  const QString arrow = sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral("\u25b2")
                                                                   : QStringLiteral("\u25bc");
  const int arrowWidth = sorted ? metrics.horizontalAdvance(arrow) + 2 : 0;
  DrawCellText(painter, rect.adjusted(0, 0, -arrowWidth, 0), QPoint(rect.x() + 1, y), text);
  if (sorted) DrawCellText(painter, rect, QPoint(rect.right() - arrowWidth + 1, y), arrow);
  painter->restore();
}
