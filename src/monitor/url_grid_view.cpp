// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_grid_view.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>

#include "config/config.h"
#include "url_grid_delegate.h"
#include "url_list_model.h"

namespace {

// Changes this close together are a stream.
constexpr int kLiveMs = 100;

}  // namespace

// The timer's update() comes back to viewportEvent as an ordinary Paint event, so a put-off paint
// takes the same path as any other.
TUrlGridView::TUrlGridView(QWidget* parent) : QTableView(parent) {
  FDeferredPaint.setSingleShot(true);
  connect(&FDeferredPaint, &QTimer::timeout, this, [this] { viewport()->update(); });
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // With this policy Qt neither opens a menu nor passes the request to the parent; the right
  // button arrives as a plain mouse press, which viewportEvent turns into rightButtonPressed.
  viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
}

// The typed pointer is kept beside Qt's own model() because the hints call CellText and HintText.
// The horizontal header must be in place already: the filter goes on the one found here.
void TUrlGridView::SetUrlModel(TUrlListModel* model) {
  FModel = model;
  setModel(model);
  // The titles empty the hint and take the right button as no row.
  horizontalHeader()->setMouseTracking(true);
  horizontalHeader()->viewport()->setMouseTracking(true);
  horizontalHeader()->viewport()->installEventFilter(this);
}

// Until the first call this clock is invalid, and viewportEvent then paints without delay.
void TUrlGridView::NoteLiveChange() { FLastLiveChange.start(); }

bool TUrlGridView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint: {
      const bool streaming = FLastLiveChange.isValid() && FLastLiveChange.elapsed() < kLiveMs;
      // For example, a paint 5 ms after the last one during a stream starts an 11 ms timer.
      // Further paints in those 11 ms find it active and are dropped too, so the wait is not
      // pushed back.
      if (streaming && FLastPaint.isValid() && FLastPaint.elapsed() < kFrameMs) {
        // The window keeps what it showed until the next frame, which paints everything.
        if (!FDeferredPaint.isActive())
          FDeferredPaint.start(static_cast<int>(kFrameMs - FLastPaint.elapsed()));
        return true;
      }
      FLastPaint.start();
      break;
    }
    case QEvent::MouseMove:
      URLGridMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::RightButton) break;
      const QModelIndex index = indexAt(mouse->position().toPoint());
      emit rightButtonPressed(index.isValid() ? index.row() : -1);
      return true;  // the right button selects only through the menu rule
    }
    // Returning true keeps the base class from looking for a tooltip in the model; the text is the
    // one HintAt last left.
    case QEvent::ToolTip: ShowHint(static_cast<QHelpEvent*>(event)->globalPos()); return true;
    default: break;
  }
  return QTableView::viewportEvent(event);
}

// Mouse events over the titles go to the header's viewport, not to this view, hence the filter.
// Returning false lets the header go on with its own work, such as sorting on a left click.
bool TUrlGridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != horizontalHeader()->viewport()) return QTableView::eventFilter(watched, event);
  if (event->type() == QEvent::MouseMove) {
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    HintAt(-1, horizontalHeader()->logicalIndexAt(pos));
  } else if (event->type() == QEvent::MouseButtonPress ||
             event->type() == QEvent::MouseButtonDblClick) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      emit rightButtonPressed(-1);
      return true;
    }
  }
  return false;
}

void TUrlGridView::URLGridMouseMove(const QPoint& pos) {
  const QModelIndex index = indexAt(pos);
  HintAt(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

// The order matters: a cut cell comes first, then what a cut cell left behind is dropped, and the
// two options are looked at last.
void TUrlGridView::HintAt(int row, int column) {
  if (FModel == nullptr) return;
  // A text its column cuts shows whole in the hint, whatever the two hint options say.
  if (row >= 0 && column >= 0 && column != TUrlListModel::colUrl) {
    const QString text = FModel->CellText(row, column).trimmed();
    // FittedCellText is also what the delegate draws with, so the hint agrees with the cell.
    // Trimming turns the blank of an unfilled cell into an empty text, which needs no hint.
    if (!text.isEmpty() &&
        FittedCellText(text, column, columnWidth(column), fontMetrics()) != text) {
      if (FHintText != text) QToolTip::hideText();
      FHintText = text;
      FHintOfCutCell = true;
      return;
    }
  }
  // Done before the options are tested: with both off the next line returns, and the text of a
  // cell already left would stay.
  if (FHintOfCutCell) {
    FHintText.clear();
    FHintOfCutCell = false;
  }
  if (!GUIConf.ShowUrlHint && !GUIConf.ShowFileNameHint) return;
  if (row < 0 || column != TUrlListModel::colUrl) {
    FHintText.clear();
    return;
  }
  // Moves within the row last built for stop here instead of building the text again;
  // ForgetHintRow lifts this by setting the row to -1.
  if (row == FUrlHintRow) return;
  QToolTip::hideText();
  FUrlHintRow = row;
  FHintText = FModel->HintText(row, GUIConf.ShowUrlHint, GUIConf.ShowFileNameHint);
}

bool TUrlGridView::ShowHint(const QPoint& globalPos) {
  if (FHintText.isEmpty()) {
    QToolTip::hideText();
    return false;
  }
  // The text comes from the server: shown character for character, never as markup.
  QToolTip::showText(globalPos, Qt::convertFromPlainText(FHintText, Qt::WhiteSpacePre), viewport(),
                     QRect(), kHintShowMs);
  return true;
}

QItemSelectionModel::SelectionFlags TUrlGridView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
  QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
  // A Ctrl-click on the selected row would take its selection away; it becomes a plain selection
  // of that row. Other commands, NoUpdate among them, pass unchanged.
  if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
    flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
  return flags;
}

void TUrlGridView::keyPressEvent(QKeyEvent* event) {
  // Space with a modifier goes on to the base class, where selectionCommand has the last word on
  // the selection.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    emit spacePressed();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}
