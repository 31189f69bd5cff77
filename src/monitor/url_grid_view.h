// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor grid: a table whose selection always holds one whole row, whose Space key
// pauses or resumes the list instead of toggling the selection, which repaints a stream of
// changes at most once a frame, and which keeps the hint of the cell under the mouse: the URL
// cell's by the settings' two options, any other cell's whole text when its column cuts it.
#include <QElapsedTimer>
#include <QString>
#include <QTableView>
#include <QTimer>

class TUrlListModel;

class TUrlGridView : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kFrameMs = 16;
  // The application's hint time: Qt has no such setting, so each hint asks for it.
  static constexpr int kHintShowMs = 10000;

  explicit TUrlGridView(QWidget* parent = nullptr);

  // The list it shows; hints are read from it.
  void SetUrlModel(TUrlListModel* model);

  // The rows changed under a stream of requests: paints that follow each other closer than a
  // frame are put off and made as one. Without such a stream every paint happens at once.
  void NoteLiveChange();

  // The mouse moved to pos (viewport coordinates): the hint follows the rules of the settings'
  // two hint options.
  void URLGridMouseMove(const QPoint& pos);
  // The grid's hint as plain text (shown with every character as it is); empty: none.
  QString HintText() const { return FHintText; }
  void ClearHint() {
    FHintText.clear();
    FHintOfCutCell = false;
  }
  // Rows now stand for other requests: the next row entered builds its hint again.
  void ForgetHintRow() { FUrlHintRow = -1; }

 signals:
  void spacePressed();
  // The right button went down over a row (-1: over no row, or over the titles).
  void rightButtonPressed(int row);

 protected:
  // A Ctrl-click or Ctrl+Space must not leave the grid without a selected row.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void HintAt(int row, int column);
  bool ShowHint(const QPoint& globalPos);

  TUrlListModel* FModel = nullptr;
  QElapsedTimer FLastPaint;
  QElapsedTimer FLastLiveChange;
  QTimer FDeferredPaint;
  int FUrlHintRow = -1;  // row the hint was last built for; -1: none yet
  QString FHintText;
  bool FHintOfCutCell = false;  // the hint is a cut cell's whole text
};
