// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_grid_view.h"

#include <QKeyEvent>

namespace {

// Changes this close together are a stream.
constexpr int kLiveMs = 100;

}  // namespace

TUrlGridView::TUrlGridView(QWidget* parent) : QTableView(parent) {
  FDeferredPaint.setSingleShot(true);
  connect(&FDeferredPaint, &QTimer::timeout, this, [this] { viewport()->update(); });
}

void TUrlGridView::NoteLiveChange() { FLastLiveChange.start(); }

bool TUrlGridView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Paint) {
    const bool streaming = FLastLiveChange.isValid() && FLastLiveChange.elapsed() < kLiveMs;
    if (streaming && FLastPaint.isValid() && FLastPaint.elapsed() < kFrameMs) {
      // The window keeps what it showed until the next frame, which paints everything.
      if (!FDeferredPaint.isActive())
        FDeferredPaint.start(static_cast<int>(kFrameMs - FLastPaint.elapsed()));
      return true;
    }
    FLastPaint.start();
  }
  return QTableView::viewportEvent(event);
}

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
