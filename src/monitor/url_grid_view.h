#pragma once
// The monitor grid: a table whose selection always holds one whole row, and whose Space key
// pauses or resumes the list instead of toggling the selection.
#include <QTableView>

class TUrlGridView : public QTableView {
  Q_OBJECT
 public:
  using QTableView::QTableView;

 signals:
  void spacePressed();

 protected:
  // A Ctrl-click or Ctrl+Space must not leave the grid without a selected row.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void keyPressEvent(QKeyEvent* event) override;
};
