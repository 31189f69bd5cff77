// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Tiles page: the tile map, the requests per zoom level with the server's "any version" level
// marked, and the layers with their TMS boxes. The live feed owns the counts and feeds them; the
// page reads them at most four times a second and only while it is visible. A click on a cell or a
// row offers a term for the Monitor's filter.
#include <QWidget>

#include <functional>

#include "tile_address.h"

class QCheckBox;
class QGroupBox;
class QHideEvent;
class QLabel;
class QPushButton;
class QShowEvent;
class QSortFilterProxyModel;
class QSplitter;
class QTableView;
class QTimer;
class TLayerTableModel;
class TTileMap;
class TTileStats;
class TTmsMarks;
class TZoomTableModel;

class TTilesPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 250;

  // marks: the TMS marks the page changes; the program's shared ones unless a test gives others.
  explicit TTilesPage(TTileStats* stats, QWidget* parent = nullptr);
  TTilesPage(TTileStats* stats, TTmsMarks* marks, QWidget* parent = nullptr);
  ~TTilesPage() override;

  // Reads the counts again when they moved on.
  void Refresh();
  // The server's "any version up to z N" level; anything outside 1 to 32 marks none.
  void SetMaxZoom(int maxZoom);
  // The map's area and zoom, "Show cached tiles" and the TMS marks, as the settings have them
  // at start, and as they are to be stored at the end.
  void LoadTileSettings();
  void StoreTileSettings() const;

  void chbShowCachedToggled(bool checked);
  void btnFitMapClick();
  void btnSaveMapClick();
  void btnResetTilesClick();

  TZoomTableModel* ZoomModel() const { return FZoomModel; }
  TLayerTableModel* LayerModel() const { return FLayerModel; }
  QSortFilterProxyModel* SortedLayers() const { return FSortedLayers; }

  QSplitter* splTiles = nullptr;  // the map at the left, the tables at the right
  QGroupBox* gbMap = nullptr;
  TTileMap* mapTiles = nullptr;
  QCheckBox* chbShowCached = nullptr;
  QPushButton* btnFitMap = nullptr;
  QPushButton* btnSaveMap = nullptr;
  QGroupBox* gbZooms = nullptr;
  QTableView* tblZooms = nullptr;
  QLabel* lblAnyVersion = nullptr;  // what the marked row means; hidden without one
  QGroupBox* gbLayers = nullptr;
  QTableView* tblLayers = nullptr;
  QPushButton* btnResetTiles = nullptr;

 signals:
  // A term for the Monitor's filter: tile:z/x/y, z:N or layer:TEXT.
  void filterTermChosen(const QString& term);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMap();
  void BuildZooms();
  void BuildLayers();
  void ShowCounts();
  void ZoomRowChosen(int proxyRow);
  void LayerRowChosen(int proxyRow, int column);
  void MarksChanged();

  TTileStats* FStats;
  TTmsMarks* FMarks;
  QTimer* FRefreshTimer = nullptr;
  TZoomTableModel* FZoomModel = nullptr;
  TLayerTableModel* FLayerModel = nullptr;
  QSortFilterProxyModel* FSortedLayers = nullptr;
  std::uint64_t FShownGeneration = 0;
  std::uint64_t FShownMarks = 0;
  bool FShownOnce = false;
  bool FEverShown = false;
  int FMaxZoom = 0;
  QString FSaveFolder;  // where the last map went
};
