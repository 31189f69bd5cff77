// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor grid: a table whose selection always holds one whole row, whose Space key
// pauses or resumes the list instead of toggling the selection, and which repaints a stream of
// changes at most once a frame.
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

class TUrlGridView : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kFrameMs = 16;
  explicit TUrlGridView(QWidget* parent = nullptr);

  // The rows changed under a stream of requests: paints that follow each other closer than a
  // frame are put off and made as one. Without such a stream every paint happens at once.
  void NoteLiveChange();

 signals:
  void spacePressed();

 protected:
  // A Ctrl-click or Ctrl+Space must not leave the grid without a selected row.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  QElapsedTimer FLastPaint;
  QElapsedTimer FLastLiveChange;
  QTimer FDeferredPaint;
};
