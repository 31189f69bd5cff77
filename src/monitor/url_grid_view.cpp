#include "url_grid_view.h"

#include <QKeyEvent>

QItemSelectionModel::SelectionFlags TUrlGridView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
  QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
  if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
    flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
  return flags;
}

void TUrlGridView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    emit spacePressed();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}
