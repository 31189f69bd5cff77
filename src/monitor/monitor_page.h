#pragma once
// The Monitor page: the live list of the server's requests, its three buttons, the right-click
// menu, and the place of the language chooser.
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;
class ILinkCommands;
class TSocThread;
class TUrlListModel;
struct TUrlData;

class TMonitorPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHintShowMs = 10000;

  TMonitorPage(ILinkCommands* link, QWidget* parent = nullptr);
  ~TMonitorPage() override;

  TUrlListModel* Model() const { return FModel; }
  bool UrlClearing() const;
  // The check marks of the two hint items, as the settings have them at start.
  void SetHintOptions(bool url, bool file);

  // The link's OnUrlData callback (main thread, the link waits meanwhile).
  void HandleUrlData(TSocThread* sender, const TUrlData* data);
  void sbUrlStartClick();
  void sbURLPauseClick();
  void sbURLClearClick();
  // The list bound changed (the Options page has read and stored it): drops the oldest rows at
  // once until it holds.
  void ApplyReqBufLen(int reqBufLen);
  // The grid's column widths: stored ones applied at start, the current ones to store at the
  // end, and the URL column fitted to the free width.
  void ApplyStoredColumnWidths(const QList<std::int32_t>& stored);
  QList<std::int32_t> StoredColumnWidths() const;
  void FitUrlColumn();
  // Positions are in the coordinates of the grid's viewport.
  void URLGridMouseMove(const QPoint& pos);
  void URLGridMouseDown(Qt::MouseButton button, const QPoint& pos);
  void miCopyUrlClick();
  void miCopyFilePathClick();
  void miShowUrlInHintClick();
  void miShowFilePathInHintClick();

  // The URL cell of the selected row; empty without a selection.
  QString GetSelectedUrl() const;
  int SelectedRow() const;  // -1: none
  // The grid's hint as plain text (shown with every character as it is).
  QString UrlHintText() const { return FHintText; }

  QTableView* URLGrid = nullptr;
  QToolButton* sbUrlStart = nullptr;
  QToolButton* sbURLPause = nullptr;
  QToolButton* sbURLClear = nullptr;
  QButtonGroup* StartPauseGroup = nullptr;
  QMenu* pmMonitor = nullptr;
  QAction* miCopyUrl = nullptr;
  QAction* miCopyFilePath = nullptr;
  QAction* miShowUrlInHint = nullptr;
  QAction* miShowFilePathInHint = nullptr;
  // The language chooser sits here; it is filled and driven elsewhere.
  QLabel* lblLang = nullptr;
  QComboBox* cbbLang = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildGrid();
  void BuildButtons();
  void BuildMenu();
  void OnEveryPress(QToolButton* button, std::function<void()> handler);
  void SelectRow(int row);
  void ScheduleScrollToCurrent();
  void HintAt(int row, int column);
  void MouseDownAt(int row);
  void SetHintText(const QString& text);
  bool ShowHint(const QPoint& globalPos);

  ILinkCommands* FLink;
  TUrlListModel* FModel = nullptr;
  bool FScrollPending = false;
  int FUrlHintRow = -1;  // row the hint was last built for; -1: none yet
  QString FHintText;
};
