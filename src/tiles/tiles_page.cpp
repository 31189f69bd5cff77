// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiles_page.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config.h"
#include "layer_table_model.h"
#include "localization/gnugettext.h"
#include "tile_map.h"
#include "tile_stats.h"
#include "tile_texts.h"
#include "tms_marks.h"
#include "utils/atomic_file.h"
#include "utils/file_dialogs.h"
#include "utils/utils.h"
#include "zoom_table_model.h"

namespace {

// Sets up what the zoom and layer tables have in common. Whole rows are selected, but a click
// still reports the column it hit, which LayerRowChosen relies on. The parent owns the table.
QTableView* NewTable(const char* name, const QString& caption, QWidget* parent) {
  auto* table = new QTableView(parent);
  table->setObjectName(QString::fromLatin1(name));
  table->setAccessibleName(caption);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setWordWrap(false);
  table->verticalHeader()->hide();
  // Tab leaves the table for the next control instead of walking its cells.
  table->setTabKeyNavigation(false);
  return table;
}

}  // namespace

// Uses the marks shared across the program; the other constructor lets the caller supply a set of
// its own.
TTilesPage::TTilesPage(TTileStats* stats, QWidget* parent)
    : TTilesPage(stats, &SharedTmsMarks(), parent) {}

// The counts and marks are read through these pointers at each refresh, so both objects must stay
// valid for as long as the page can be shown.
TTilesPage::TTilesPage(TTileStats* stats, TTmsMarks* marks, QWidget* parent)
    : QWidget(parent), FStats(stats), FMarks(marks) {
  setObjectName(QStringLiteral("tsTiles"));
  setAccessibleName(N_("Tiles"));

  // These create the boxes, tables and buttons that the splitters and the tab order below use, so
  // they must run first.
  BuildMap();
  BuildZooms();
  BuildLayers();

  auto* tables = new QSplitter(Qt::Vertical, this);
  tables->setObjectName(QStringLiteral("splTables"));
  tables->setChildrenCollapsible(false);
  tables->addWidget(gbZooms);
  tables->addWidget(gbLayers);
  splTiles = new QSplitter(Qt::Horizontal, this);
  splTiles->setObjectName(QStringLiteral("splTiles"));
  splTiles->setChildrenCollapsible(false);
  splTiles->addWidget(gbMap);
  splTiles->addWidget(tables);
  // Spare width is shared three parts to the map and two to the tables.
  splTiles->setStretchFactor(0, 3);
  splTiles->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splTiles);

  // Each call places its second widget right after its first, so the chain has to be built from
  // the front.
  setTabOrder(mapTiles, chbShowCached);
  setTabOrder(chbShowCached, btnFitMap);
  setTabOrder(btnFitMap, btnSaveMap);
  setTabOrder(btnSaveMap, tblZooms);
  setTabOrder(tblZooms, tblLayers);
  setTabOrder(tblLayers, btnResetTiles);

  // The timer is only set up here; showEvent starts it and hideEvent stops it, so a hidden page
  // does no periodic work.
  FRefreshTimer = new QTimer(this);
  FRefreshTimer->setObjectName(QStringLiteral("tmrRefresh"));
  FRefreshTimer->setInterval(kRefreshMs);
  connect(FRefreshTimer, &QTimer::timeout, this, &TTilesPage::Refresh);
}

TTilesPage::~TTilesPage() = default;

void TTilesPage::BuildMap() {
  gbMap = new QGroupBox(N_("Map"), this);
  gbMap->setObjectName(QStringLiteral("gbMap"));
  gbMap->setAccessibleName(N_("Map"));

  mapTiles = new TTileMap(FStats, FMarks, gbMap);
  // A click does not filter anything here: the page turns the cell into a term and emits it for
  // whoever is connected.
  connect(mapTiles, &TTileMap::cellClicked, this,
          [this](const TTileXyz& cell) { emit filterTermChosen(TileTerm(cell)); });

  chbShowCached = new QCheckBox(N_("Show cached tiles"), gbMap);
  chbShowCached->setObjectName(QStringLiteral("chbShowCached"));
  chbShowCached->setAccessibleName(N_("Show cached tiles"));
  connect(chbShowCached, &QCheckBox::toggled, this, &TTilesPage::chbShowCachedToggled);

  btnFitMap = new QPushButton(N_("Fit requested tiles"), gbMap);
  btnFitMap->setObjectName(QStringLiteral("btnFitMap"));
  btnFitMap->setAccessibleName(N_("Fit requested tiles"));
  btnFitMap->setToolTip(N_("Show every requested tile (Home in the map)"));
  connect(btnFitMap, &QPushButton::clicked, this, &TTilesPage::btnFitMapClick);

  btnSaveMap = new QPushButton(N_("Save map as PNG…"), gbMap);
  btnSaveMap->setObjectName(QStringLiteral("btnSaveMap"));
  btnSaveMap->setAccessibleName(N_("Save map as PNG…"));
  connect(btnSaveMap, &QPushButton::clicked, this, &TTilesPage::btnSaveMapClick);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chbShowCached);
  buttons->addStretch(1);
  buttons->addWidget(btnFitMap);
  buttons->addWidget(btnSaveMap);
  auto* layout = new QVBoxLayout(gbMap);
  layout->addWidget(mapTiles, 1);
  layout->addLayout(buttons);
}

void TTilesPage::BuildZooms() {
  gbZooms = new QGroupBox(N_("Zoom levels"), this);
  gbZooms->setObjectName(QStringLiteral("gbZooms"));
  gbZooms->setAccessibleName(N_("Zoom levels"));
  FZoomModel = new TZoomTableModel(this);
  tblZooms = NewTable("tblZooms", N_("Zoom levels"), gbZooms);
  tblZooms->setModel(FZoomModel);
  tblZooms->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Lets eventFilter see the table's key presses before the table handles them, so that Enter can
  // choose a row.
  tblZooms->installEventFilter(this);
  // This table shows its model directly, so the view's row is the model's row; the layer table has
  // a sorting proxy between and must map its rows.
  connect(tblZooms, &QTableView::clicked, this,
          [this](const QModelIndex& index) { ZoomRowChosen(index.row()); });
  lblAnyVersion = new QLabel(gbZooms);
  lblAnyVersion->setObjectName(QStringLiteral("lblAnyVersion"));
  lblAnyVersion->setTextFormat(Qt::PlainText);
  lblAnyVersion->setWordWrap(true);
  // Stays hidden until SetMaxZoom is given a zoom to mark.
  lblAnyVersion->hide();
  auto* layout = new QVBoxLayout(gbZooms);
  layout->addWidget(tblZooms);
  layout->addWidget(lblAnyVersion);
}

void TTilesPage::BuildLayers() {
  gbLayers = new QGroupBox(N_("Layers"), this);
  gbLayers->setObjectName(QStringLiteral("gbLayers"));
  gbLayers->setAccessibleName(N_("Layers"));

  FLayerModel = new TLayerTableModel(FMarks, this);
  // A TMS tick changes where tiles are placed, not their counts, so it takes the lighter path of
  // MarksChanged instead of ShowCounts.
  connect(FLayerModel, &TLayerTableModel::tmsChanged, this, &TTilesPage::MarksChanged);
  // Rows seen in the view are this proxy's rows. The sort role lets the model supply sort values
  // apart from the texts shown.
  FSortedLayers = new QSortFilterProxyModel(this);
  FSortedLayers->setSourceModel(FLayerModel);
  FSortedLayers->setSortRole(TLayerTableModel::kSortRole);
  // New figures re-sort the table by themselves, so a layer's row number may change between
  // refreshes and should not be stored.
  FSortedLayers->setDynamicSortFilter(true);

  tblLayers = NewTable("tblLayers", N_("Layers"), gbLayers);
  tblLayers->setModel(FSortedLayers);
  tblLayers->setSortingEnabled(true);
  // Busiest layers come first until the user picks another column.
  tblLayers->sortByColumn(TLayerTableModel::colRequests, Qt::DescendingOrder);
  tblLayers->setTextElideMode(Qt::ElideMiddle);
  tblLayers->horizontalHeader()->setSectionResizeMode(TLayerTableModel::colLayer,
                                                      QHeaderView::Stretch);
  tblLayers->installEventFilter(this);
  connect(tblLayers, &QTableView::clicked, this,
          [this](const QModelIndex& index) { LayerRowChosen(index.row(), index.column()); });

  btnResetTiles = new QPushButton(N_("Reset"), gbLayers);
  btnResetTiles->setObjectName(QStringLiteral("btnResetTiles"));
  btnResetTiles->setAccessibleName(N_("Reset"));
  btnResetTiles->setToolTip(N_("Start counting the tiles afresh"));
  connect(btnResetTiles, &QPushButton::clicked, this, &TTilesPage::btnResetTilesClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnResetTiles);
  auto* layout = new QVBoxLayout(gbLayers);
  layout->addWidget(tblLayers, 1);
  layout->addLayout(buttons);
}

void TTilesPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!FEverShown) {
    // Once the captions are translated: the number columns and the box as wide as their
    // headers, the layer keys in the rest.
    FEverShown = true;
    QHeaderView* header = tblLayers->horizontalHeader();
    for (int column = TLayerTableModel::colLayer + 1; column < TLayerTableModel::ColumnCount;
         ++column)
      header->resizeSection(column, header->sectionSizeHint(column));
  }
  // Brings the page up to date at once; otherwise it would show old figures until the timer's
  // first tick.
  Refresh();
  FRefreshTimer->start();
}

void TTilesPage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  FRefreshTimer->stop();
}

// Runs at each timer tick and each showing, and is cheap when nothing changed: it compares two
// generation numbers with those last drawn. FShownOnce forces the first drawing whatever the
// numbers say.
void TTilesPage::Refresh() {
  if (FShownOnce && FStats->Generation() == FShownGeneration && FMarks->Generation() == FShownMarks)
    return;
  ShowCounts();
}

// Redraws both tables and the map without asking whether anything changed. The generations noted
// here are what Refresh compares with, so the next tick does not repeat the work.
void TTilesPage::ShowCounts() {
  FShownOnce = true;
  FShownGeneration = FStats->Generation();
  FShownMarks = FMarks->Generation();
  FZoomModel->SetCounts(FStats->ZoomTotals(), FMaxZoom);
  FLayerModel->SetRows(TLayerTableModel::RowsOf(*FStats));
  // The map was given the counts and marks when it was built, so it needs only word that they
  // changed.
  mapTiles->DataChanged();
}

void TTilesPage::SetMaxZoom(int maxZoom) {
  // Zero stands for no mark, and a zoom outside 1 to kMaxTileZoom is turned into it: -1 gives 0,
  // which also hides the label.
  if (maxZoom < 1 || maxZoom > kMaxTileZoom) maxZoom = 0;
  if (maxZoom == FMaxZoom) return;
  FMaxZoom = maxZoom;
  // Only the zoom table depends on this limit. The shown generation is left alone, so counts that
  // arrived meanwhile still make the next Refresh redraw the rest.
  FZoomModel->SetCounts(FStats->ZoomTotals(), FMaxZoom);
  // In words under the table too: the mark itself is only bold type and a background.
  lblAnyVersion->setVisible(FMaxZoom != 0);
  if (FMaxZoom != 0)
    lblAnyVersion->setText(
        Translate("Marked: the server takes any version of a tile from its disk up to zoom %1")
            .arg(FMaxZoom));
}

void TTilesPage::MarksChanged() {
  // The map places the marked layer's tiles anew; the filter reads the marks as it goes.
  FShownMarks = FMarks->Generation();
  mapTiles->DataChanged();
}

// Carries the stored settings into the widgets and marks; StoreTileSettings is its counterpart and
// must cover the same fields.
void TTilesPage::LoadTileSettings() {
  TTileMapView& view = mapTiles->View();
  view.SetZoom(GUIConf.TileZoom);
  // Settings hold the centre in degrees while the view works in world coordinates, hence the
  // conversion here and its reverse when storing.
  view.SetCenter(WorldXOf(GUIConf.TileLongitude), WorldYOf(GUIConf.TileLatitude));
  // The view was changed directly through its reference, so the map has to be told.
  mapTiles->ViewChanged();
  chbShowCached->setChecked(GUIConf.ShowCachedTiles);
  // setChecked emits toggled only when the state changes. If the box already matches the setting,
  // the slot does not run, so the map is set here as well.
  mapTiles->SetShowCachedTiles(GUIConf.ShowCachedTiles);
  std::vector<std::string> marks;
  for (const QString& layer : GUIConf.TmsLayers) marks.push_back(layer.toStdString());
  // Assigning goes past the layer model, so the model and the map are both notified afterwards.
  FMarks->Assign(marks);
  FLayerModel->MarksChanged();
  mapTiles->DataChanged();
}

void TTilesPage::StoreTileSettings() const {
  const TTileMapView& view = mapTiles->View();
  GUIConf.TileLongitude = LongitudeOf(view.CenterX());
  GUIConf.TileLatitude = LatitudeOf(view.CenterY());
  GUIConf.TileZoom = view.Zoom();
  GUIConf.ShowCachedTiles = chbShowCached->isChecked();
  // Keys are appended below; without clearing, a second call would list the layers twice.
  GUIConf.TmsLayers.clear();
  for (const std::string& key : FMarks->Keys()) GUIConf.TmsLayers << QString::fromStdString(key);
}

void TTilesPage::chbShowCachedToggled(bool checked) { mapTiles->SetShowCachedTiles(checked); }

void TTilesPage::btnFitMapClick() { mapTiles->FitRequested(); }

void TTilesPage::btnSaveMapClick() {
  const QString fileName =
      AskPictureFileName(this, Translate("Save map as PNG"), QStringLiteral("tiles"), FSaveFolder);
  // An empty name ends the action without a message.
  if (fileName.isEmpty()) return;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Through a new file beside the target: a failed save leaves no half picture over an older one.
  const QString why = mapTiles->grab().save(&buffer, "PNG")
                          ? WriteFileWhole(fileName, png)
                          : Translate("the picture could not be written as PNG");
  // An empty reason means the file was written.
  if (why.isEmpty()) return;
  ShowMessageBox(
      Translate("The map was not saved to %1: %2").arg(QDir::toNativeSeparators(fileName), why),
      TranslateResourceString("Error"));
}

void TTilesPage::btnResetTilesClick() {
  // Clears the counts but not the TMS marks. Drawing directly afterwards empties the tables and
  // the map without waiting for the timer.
  FStats->Clear();
  ShowCounts();
}

void TTilesPage::ZoomRowChosen(int row) {
  // A row outside the model, such as -1 from an invalid index, chooses nothing.
  if (row < 0 || row >= FZoomModel->rowCount()) return;
  emit filterTermChosen(ZoomTerm(FZoomModel->ZoomOfRow(row)));
}

void TTilesPage::LayerRowChosen(int proxyRow, int column) {
  // The TMS box is ticked there, not chosen.
  if (proxyRow < 0 || column == TLayerTableModel::colTms) return;
  // The sorted view's row has to be mapped back to the model's: the top row on screen may be any
  // row of the source. Column 0 will do, as only the row is used.
  const QModelIndex source = FSortedLayers->mapToSource(FSortedLayers->index(proxyRow, 0));
  if (!source.isValid()) return;
  const TLayerTableModel::TRow& row = FLayerModel->Row(source.row());
  // The shared row stands for many layers, so no single layer term would fit it.
  if (row.IsOther) return;
  emit filterTermChosen(LayerTerm(row.Key));
}

bool TTilesPage::eventFilter(QObject* watched, QEvent* event) {
  // Enter on a row chooses it, as a click does.
  if (event->type() == QEvent::KeyPress && (watched == tblZooms || watched == tblLayers)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      auto* table = static_cast<QTableView*>(watched);
      const QModelIndex current = table->currentIndex();
      // Enter without a current row is still consumed here, so it does not travel on to the table.
      if (!current.isValid()) return true;
      if (table == tblZooms)
        ZoomRowChosen(current.row());
      else
        LayerRowChosen(current.row(), TLayerTableModel::colLayer);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
