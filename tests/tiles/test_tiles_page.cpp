// SPDX-License-Identifier: GPL-3.0-or-later
// The Tiles page over counts fed by hand: the tables, the map's colours, keys, mouse and tool
// tip, the terms it offers the Monitor, its settings, the saved picture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <memory>
#include <string>
#include <vector>

#include "file_dialog_script.h"
#include "message_box_capture.h"
#include "qt_print.h"
#include "server_events.h"
#include "settings_sandbox.h"
#include "theme/theme_rules.h"
#include "tiles/layer_table_model.h"
#include "tiles/tile_map.h"
#include "tiles/tile_stats.h"
#include "tiles/tiles_page.h"
#include "tiles/tms_marks.h"
#include "tiles/zoom_table_model.h"
#include "wait_until.h"

namespace {

// Requests are fed into a TTileStats as pairs of start and finish events, and a real TTilesPage
// built on those stats is driven with clicks, keys and the wheel. What it then holds is read from
// its models, its signals and the pixels of the grabbed map. A page that is not shown changes only
// when Refresh() is called, while showing it refreshes it at once, so most tests feed first and
// call ShowPage() after that. The map tests then place the view with LookAt(), on which the cell
// positions of the other helpers depend.
const std::string kOsm = "https://tile.example-osm.test";
const std::string kTms = "http://tms.example";

// The stats turn such an address into the key host/{z}/{x}/{y}.png, the form in which the tests
// look for a layer.
std::string Url(const std::string& host, int z, std::uint32_t x, std::uint32_t y) {
  return host + "/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) +
         ".png";
}

// The page holds pointers to the stats and the marks. They are members declared before it, and
// TearDown destroys it first.
class TilesPage : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test works on settings outside
  // the sandbox. The locale is set before the page is built, so texts made in its constructor use
  // it as well.
  void SetUp() override {
    ASSERT_TRUE(FSettings.IsValid());
    FSavedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    FPage = std::make_unique<TTilesPage>(&FStats, &FMarks);
    FPage->resize(1000, 640);
  }
  void TearDown() override {
    FPage.reset();
    QLocale::setDefault(FSavedLocale);
    // The tool tip belongs to the application and not to the page, so its text could still be
    // there in the next test.
    QToolTip::hideText();
  }

  // Each request gets its own id. The finish is given only that id, so the stats have to take the
  // URL from the start event before it.
  void Finish(const std::string& url, std::uint16_t http, std::uint64_t inet, std::uint64_t cache,
              int times = 1) {
    for (int i = 0; i < times; ++i) {
      const std::int32_t id = FNextId++;
      FStats.HandleUrlData(StartEvent(id, url));
      FStats.HandleUrlData(FinishEvent(id, http, inet, cache));
    }
  }
  void ShowPage() {
    FPage->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FPage.get()));
  }
  // The map at a zoom of whole cells (64 px), centred on a cell.
  void LookAt(int zoom, double cellX, double cellY) {
    // The view is changed through a reference, which the map does not notice, so ViewChanged() has
    // to follow. LookAt(3, 4, 2) centres on 4.5 / 8 = 0.5625 across and 2.5 / 8 = 0.3125 down.
    TTileMapView& view = FPage->mapTiles->View();
    view.SetZoom(zoom);
    const double side = std::ldexp(1.0, zoom);
    view.SetCenter((cellX + 0.5) / side, (cellY + 0.5) / side);
    FPage->mapTiles->ViewChanged();
  }
  // In the map's own coordinates, which is what simulated mouse events on it expect.
  QPoint CellCentre(std::int64_t x, std::int64_t y) const {
    return FPage->mapTiles->View().CellOnScreen(x, y).center().toPoint();
  }
  // The share of a cell's inner points that show color.
  double ShareOf(const QImage& image, std::int64_t x, std::int64_t y, QColor color) const {
    // Worked out from the view as it is now, so the image must have been grabbed since the last
    // move. The 25 points keep to the inner part of the cell, away from its borders.
    const QRectF cell = FPage->mapTiles->View().CellOnScreen(x, y);
    int hits = 0, all = 0;
    for (int i = 1; i <= 5; ++i) {
      for (int j = 1; j <= 5; ++j) {
        const QPointF p(cell.left() + cell.width() * (0.1 + 0.8 * i / 6),
                        cell.top() + cell.height() * (0.1 + 0.8 * j / 6));
        ++all;
        if (image.pixelColor(p.toPoint()).rgb() == color.rgb()) ++hits;
      }
    }
    return static_cast<double>(hits) / all;
  }
  // In the coordinates of the table's viewport, so clicks must be sent to viewport() and not to
  // the table.
  QRect RowRect(QTableView* table, int row, int column) const {
    return table->visualRect(table->model()->index(row, column));
  }

  TSettingsSandbox FSettings;
  QLocale FSavedLocale;
  std::int32_t FNextId = 1;
  TTileStats FStats;
  TTmsMarks FMarks;
  std::unique_ptr<TTilesPage> FPage;
};

TEST_F(TilesPage, TablesFollowTheCountsAndLayersSortByRequests) {
  // Three requests for one layer against five and one for the other. Zoom 12 collects from both
  // layers, 3 + 5 = 8.
  Finish(Url(kOsm, 12, 2474, 1282), 200, 100, 0, 3);
  Finish(Url(kTms, 12, 2474, 2813), 200, 0, 100, 5);
  Finish(Url(kTms, 5, 1, 1), 404, 0, 0);
  FPage->SetMaxZoom(17);
  // The page is not shown in this test, so its timer does not run and the tables have to be
  // brought up to date by hand.
  FPage->Refresh();

  TZoomTableModel* zooms = FPage->ZoomModel();
  ASSERT_EQ(zooms->rowCount(), 3);
  EXPECT_EQ(zooms->ZoomOfRow(0), 5);
  EXPECT_EQ(zooms->ZoomOfRow(1), 12);
  EXPECT_EQ(zooms->index(1, TZoomTableModel::colRequests).data().toString(), "8");
  EXPECT_EQ(zooms->ZoomOfRow(2), 17);
  EXPECT_TRUE(zooms->index(2, TZoomTableModel::colZoom).data(Qt::FontRole).value<QFont>().bold());
  // isHidden() asks about the label alone. isVisible() would be false in any case, as the page
  // around it was never shown.
  EXPECT_FALSE(FPage->lblAnyVersion->isHidden());
  EXPECT_EQ(FPage->lblAnyVersion->text(),
            "Marked: the server takes any version of a tile from its disk up to zoom 17");
  QSortFilterProxyModel* layers = FPage->SortedLayers();
  ASSERT_EQ(layers->rowCount(), 2);
  EXPECT_EQ(layers->index(0, TLayerTableModel::colLayer).data().toString(),
            "http://tms.example/{z}/{x}/{y}.png");  // six requests before three
  EXPECT_EQ(layers->index(0, TLayerTableModel::colRequests).data().toString(), "6");

  // 3 + 4 = 7 requests now pass the other layer's 6, and the rows must change places without being
  // sorted by hand.
  Finish(Url(kOsm, 13, 1, 1), 200, 100, 0, 4);
  FPage->Refresh();
  EXPECT_EQ(layers->index(0, TLayerTableModel::colLayer).data().toString(),
            "https://tile.example-osm.test/{z}/{x}/{y}.png");

  // Reset empties the counts, the tables and the map.
  QTest::mouseClick(FPage->btnResetTiles, Qt::LeftButton);
  EXPECT_EQ(FStats.TileCount(), 0u);
  EXPECT_EQ(layers->rowCount(), 0);
  EXPECT_EQ(zooms->rowCount(), 1);  // the server's level stays marked
  // Taking the mark away works at once, without a Refresh().
  FPage->SetMaxZoom(0);
  EXPECT_EQ(zooms->rowCount(), 0);
  EXPECT_TRUE(FPage->lblAnyVersion->isHidden());
}

// A dark palette on the application turns the map dark at its next paint: the cells take the
// dark list's colours, strong ones bright, and the ground under them goes dark.
TEST_F(TilesPage, TheMapFollowsADarkPalette) {
  Finish(Url(kOsm, 3, 4, 2), 200, 100, 0, 9);
  Finish(Url(kOsm, 3, 5, 2), 200, 0, 100, 1);
  ShowPage();
  FPage->chbShowCached->setChecked(false);
  LookAt(3, 4, 2);
  // The palette belongs to the whole application, so it is put back right after the grab, before
  // any check below.
  const QPalette before = QApplication::palette();
  QApplication::setPalette(ThemePalette(TTheme::Dark));
  QCoreApplication::processEvents();
  const QImage image = FPage->mapTiles->grab().toImage();
  QApplication::setPalette(before);

  const QColor network = TTileMap::CellColor(TTileOutcome::Network, 1.0, true);
  EXPECT_NE(network, TTileMap::CellColor(TTileOutcome::Network, 1.0, false));
  EXPECT_GT(ShareOf(image, 4, 2, network), 0.6);
  // Strength 0 gives the list's own colour unchanged, the starting point for stronger ones.
  const QColor quietCache = TTileMap::CellColor(TTileOutcome::Cache, 0.0, true);
  EXPECT_EQ(quietCache, QColor(0x1f, 0x40, 0x2c));  // the dark list's cache colour
  // Strength grows with the logarithm of the requests, measured against the busiest cell: 1
  // against 9 is ln 2 / ln 10, about 0.3.
  EXPECT_GT(
      ShareOf(image, 5, 2,
              TTileMap::CellColor(TTileOutcome::Cache, std::log1p(1.0) / std::log1p(9.0), true)),
      0.6);
  EXPECT_LT(TTileMap::CellColor(TTileOutcome::Error, 0.0, true).lightness(), 80);
  EXPECT_TRUE(IsDarkColor(image.pixelColor(image.width() / 2, image.height() - 2)));
}

TEST_F(TilesPage, CellsShowTheirOutcomeStrongestWhereMostWasAsked) {
  Finish(Url(kOsm, 3, 4, 2), 200, 100, 0, 9);  // network, the busiest cell
  Finish(Url(kOsm, 3, 5, 2), 200, 0, 100, 2);  // cache
  Finish(Url(kOsm, 3, 5, 2), 503, 0, 0, 1);
  // Shifted by 6 - 3 = 3 bits, 32 becomes 4 and 23 becomes 2, so this adds a tenth request to that
  // cell. Network still leads there by 9 to 1.
  Finish(Url(kOsm, 6, 32, 23), 200, 50, 50, 1);  // both, under 3/4/2
  ShowPage();
  FPage->chbShowCached->setChecked(false);
  LookAt(3, 4, 2);
  const QImage image = FPage->mapTiles->grab().toImage();

  const QColor network = TTileMap::CellColor(TTileOutcome::Network, 1.0);
  EXPECT_GT(ShareOf(image, 4, 2, network), 0.6);
  // The cell has 3 requests, 2 from the cache and 1 error, so cache gives the colour but all three
  // count for the strength: ln 4 / ln 11, about 0.58.
  const double strength = std::log1p(3.0) / std::log1p(10.0);
  EXPECT_GT(ShareOf(image, 5, 2, TTileMap::CellColor(TTileOutcome::Cache, strength)), 0.6);
  // Nothing was asked in 3/3/3: no colour of any outcome there.
  for (int outcome = 0; outcome < kTileOutcomeCount; ++outcome)
    EXPECT_LT(ShareOf(image, 3, 3, TTileMap::CellColor(static_cast<TTileOutcome>(outcome), 0.0)),
              0.1);
  // Colours: the list's, deeper the stronger, each its own.
  EXPECT_NE(TTileMap::CellColor(TTileOutcome::Network, 1.0),
            TTileMap::CellColor(TTileOutcome::Cache, 1.0));
  EXPECT_EQ(TTileMap::CellColor(TTileOutcome::Error, 0.0), QColor(255, 236, 236));
  EXPECT_EQ(TTileMap::CellColor(TTileOutcome::Both, 0.0), QColor(255, 236, 255));
  EXPECT_LT(TTileMap::CellColor(TTileOutcome::Error, 1.0).lightness(),
            TTileMap::CellColor(TTileOutcome::Error, 0.5).lightness());

  // What the map shows, in words.
  EXPECT_EQ(FPage->mapTiles->accessibleName(), "Tile map");
  // Three distinct tiles, though they fill only two cells, and 9 + 3 + 1 = 13 requests.
  EXPECT_EQ(FPage->mapTiles->accessibleDescription(), "zoom 3, 3 tiles in view, 13 requests");
}

// Cached tiles under the colours, read off the GUI thread; a cell without a file of its own shows
// its part of the nearest ancestor's; a missing, special or broken file leaves the cell plain.
TEST_F(TilesPage, CachedTilesShowUnderTheColoursAndAncestorsFillTheRest) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Paints 128 pixel quarters in the order top left, top right, bottom left, bottom right. With a
  // single colour given, all four take it.
  const auto picture = [&](const QString& name, std::initializer_list<QColor> quarters) {
    QImage image(256, 256, QImage::Format_RGB32);
    const std::vector<QColor> q(quarters);
    for (int i = 0; i < 4; ++i)
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
          image.setPixelColor(x + 128 * (i % 2), y + 128 * (i / 2), q[q.size() == 4 ? i : 0]);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path.toStdString();
  };
  // Like Finish(), but the finish event also names the file in which the tile is stored.
  const auto finish = [&](int z, std::uint32_t x, std::uint32_t y, const std::string& path) {
    const std::int32_t id = FNextId++;
    FStats.HandleUrlData(StartEvent(id, Url(kOsm, z, x, y)));
    FStats.HandleUrlData(FinishEvent(id, 200, 100, 0, 0, {}, path));
  };
  finish(3, 4, 2, picture("red.png", {Qt::red}));
  // Tile 2/2/1 covers columns 4 and 5 and rows 2 and 3 at zoom 3: blue lies under 4/2, green under
  // 5/2, yellow under 4/3 and magenta under 5/3.
  finish(2, 2, 1, picture("quarters.png", {Qt::blue, Qt::green, Qt::yellow, Qt::magenta}));
  finish(3, 6, 2, dir.filePath("missing.png").toStdString());
  const QString fifo = dir.filePath("fifo.png");
  // Opening a pipe for reading blocks until somebody writes to it, and nobody does here. A reader
  // that simply opened it would hang, and the wait for pending reads would run out.
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  finish(3, 6, 3, fifo.toStdString());
  QFile text(dir.filePath("text.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  text.close();
  finish(3, 7, 2, text.fileName().toStdString());

  ShowPage();
  FPage->chbShowCached->setChecked(true);
  LookAt(3, 4, 2);
  TTileMap* map = FPage->mapTiles;
  map->grab();  // asks for the pictures
  // Reads still open right after painting show that the paint did not wait for them.
  EXPECT_GT(map->PendingImageReads(), 0);
  ASSERT_TRUE(WaitUntil([&] { return map->PendingImageReads() == 0; }));
  // Only this second grab can show the pictures, since they arrived after the first.
  const QImage shown = map->grab().toImage();
  // The red tile and its ancestor. The missing file, the pipe and the text add no picture.
  EXPECT_EQ(map->CachedImageCount(), 2);

  // No requests at zoom 3 there: the ancestor's quarters, as they are.
  EXPECT_GT(ShareOf(shown, 4, 3, Qt::yellow), 0.6);
  EXPECT_GT(ShareOf(shown, 5, 3, Qt::magenta), 0.6);
  EXPECT_GT(ShareOf(shown, 5, 2, Qt::green), 0.6);
  // Its own red picture, under the cell's colour.
  const QColor over = shown.pixelColor(CellCentre(4, 2) + QPoint(8, 8));
  // The picture shows through the cell's colour and is mixed with it, hence loose limits instead
  // of an exact colour.
  EXPECT_GT(over.red(), 100) << over.name().toStdString();
  EXPECT_LT(over.green(), 100) << over.name().toStdString();
  // Plain: the same colour as over the empty world.
  for (const auto& [x, y] : {std::pair{6, 2}, std::pair{6, 3}, std::pair{7, 2}}) {
    const QColor plain = shown.pixelColor(CellCentre(x, y) + QPoint(8, 8));
    // The ancestor at 2/2/1 ends at column 5, so no picture can stand in for these three.
    EXPECT_GT(plain.green(), 140) << x << "/" << y << " " << plain.name().toStdString();
  }

  FPage->chbShowCached->setChecked(false);
  const QImage bare = map->grab().toImage();
  // Unticking the box takes the pictures away at the next paint, and the cell's own colour is
  // solid again.
  EXPECT_LT(ShareOf(bare, 5, 3, Qt::magenta), 0.1);
  EXPECT_GT(ShareOf(bare, 4, 2, TTileMap::CellColor(TTileOutcome::Network, 1.0)), 0.6);
}

TEST_F(TilesPage, TmsMarksMoveTheirLayersTilesOnTheMap) {
  // TMS counts rows from the bottom, so at zoom 3 row 5 becomes 7 - 5 = 2 once the layer is
  // marked. The view is centred on row 3 to have both rows in sight.
  Finish(Url(kTms, 3, 4, 5), 200, 100, 0, 4);
  ShowPage();
  FPage->chbShowCached->setChecked(false);
  LookAt(3, 4, 3);
  const QColor network = TTileMap::CellColor(TTileOutcome::Network, 1.0);
  EXPECT_GT(ShareOf(FPage->mapTiles->grab().toImage(), 4, 5, network), 0.6);

  QSortFilterProxyModel* layers = FPage->SortedLayers();
  ASSERT_EQ(layers->rowCount(), 1);
  // Set through the sorted proxy, as the table does it. No Refresh() follows, so the map has to
  // learn of the new mark from the page.
  ASSERT_TRUE(
      layers->setData(layers->index(0, TLayerTableModel::colTms), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(FMarks.Contains("http://tms.example/{z}/{x}/{y}.png"));
  const QImage flipped = FPage->mapTiles->grab().toImage();
  EXPECT_GT(ShareOf(flipped, 4, 2, network), 0.6);
  EXPECT_LT(ShareOf(flipped, 4, 5, network), 0.1);
}

TEST_F(TilesPage, ClicksOfferTermsForTheMonitorsFilter) {
  Finish(Url(kOsm, 12, 2474, 1282), 200, 100, 0);
  Finish(Url(kOsm, 3, 4, 2), 200, 100, 0);
  ShowPage();
  // takeFirst() below empties the spy each time, so every count starts again from zero.
  QSignalSpy terms(FPage.get(), &TTilesPage::filterTermChosen);

  // A zoom row, by mouse and by Enter.
  QTest::mouseClick(FPage->tblZooms->viewport(), Qt::LeftButton, {},
                    RowRect(FPage->tblZooms, 1, TZoomTableModel::colRequests).center());
  ASSERT_EQ(terms.count(), 1);
  EXPECT_EQ(terms.takeFirst().at(0).toString(), "z:12");
  // Moving the current row must not send a term by itself: the count of one after Enter covers
  // both steps.
  FPage->tblZooms->setCurrentIndex(FPage->ZoomModel()->index(0, 0));
  QTest::keyClick(FPage->tblZooms, Qt::Key_Return);
  ASSERT_EQ(terms.count(), 1);
  EXPECT_EQ(terms.takeFirst().at(0).toString(), "z:3");

  // A layer row; but not its TMS box.
  QTest::mouseClick(FPage->tblLayers->viewport(), Qt::LeftButton, {},
                    RowRect(FPage->tblLayers, 0, TLayerTableModel::colRequests).center());
  ASSERT_EQ(terms.count(), 1);
  EXPECT_EQ(terms.takeFirst().at(0).toString(),
            "layer:https://tile.example-osm.test/{z}/{x}/{y}.png");
  QTest::mouseClick(FPage->tblLayers->viewport(), Qt::LeftButton, {},
                    RowRect(FPage->tblLayers, 0, TLayerTableModel::colTms).center());
  // A click in the TMS column is for the mark and leaves the Monitor's filter alone.
  EXPECT_EQ(terms.count(), 0);

  // A cell of the map that had requests; not an empty one, and not a drag.
  LookAt(3, 4, 2);
  QTest::mouseClick(FPage->mapTiles, Qt::LeftButton, {}, CellCentre(4, 2));
  ASSERT_EQ(terms.count(), 1);
  EXPECT_EQ(terms.takeFirst().at(0).toString(), "tile:3/4/2");
  QTest::mouseClick(FPage->mapTiles, Qt::LeftButton, {}, CellCentre(2, 2));
  EXPECT_EQ(terms.count(), 0);
  // Remembered to tell which way the drag goes: moving the picture right brings what lies further
  // west to the middle, so the centre's x falls.
  const double centerX = FPage->mapTiles->View().CenterX();
  QTest::mousePress(FPage->mapTiles, Qt::LeftButton, {}, CellCentre(4, 2));
  // 30 pixels from the centre is still inside the 64 pixel cell, so it is the distance moved that
  // sets a drag apart from a click.
  QTest::mouseMove(FPage->mapTiles, CellCentre(4, 2) + QPoint(30, 0));
  QTest::mouseRelease(FPage->mapTiles, Qt::LeftButton, {}, CellCentre(4, 2) + QPoint(30, 0));
  EXPECT_EQ(terms.count(), 0);
  EXPECT_LT(FPage->mapTiles->View().CenterX(), centerX);  // the picture went right
  // Enter asks for the cell in the middle.
  LookAt(3, 4, 2);
  QTest::keyClick(FPage->mapTiles, Qt::Key_Enter);
  ASSERT_EQ(terms.count(), 1);
  EXPECT_EQ(terms.takeFirst().at(0).toString(), "tile:3/4/2");
}

TEST_F(TilesPage, KeysAndTheWheelMoveTheMap) {
  Finish(Url(kOsm, 10, 600, 300), 200, 100, 0);
  Finish(Url(kOsm, 10, 640, 330), 200, 100, 0);
  ShowPage();
  TTileMap* map = FPage->mapTiles;
  TTileMapView& view = map->View();
  LookAt(2, 1, 1);
  map->setFocus();

  QTest::keyClick(map, Qt::Key_Plus);
  EXPECT_DOUBLE_EQ(view.Zoom(), 3.0);
  QTest::keyClick(map, Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(view.Zoom(), 2.0);
  const QPointF before(view.CenterX(), view.CenterY());
  QTest::keyClick(map, Qt::Key_Right);
  EXPECT_GT(view.CenterX(), before.x());
  QTest::keyClick(map, Qt::Key_Down);
  EXPECT_GT(view.CenterY(), before.y());

  // The wheel zooms about the pointer: the point under it stays.
  const QPointF pointer(200, 150);
  // Taken before the wheel event, because the same screen point is turned into world coordinates
  // again afterwards.
  const QPointF under = view.ToWorld(pointer);
  // An angle of 240 is two notches of an ordinary wheel and zooms from 2 to 3, so one notch is
  // half a level.
  QWheelEvent wheel(pointer, map->mapToGlobal(pointer), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(map, &wheel);
  EXPECT_DOUBLE_EQ(view.Zoom(), 3.0);
  EXPECT_NEAR(view.ToWorld(pointer).x(), under.x(), 1e-9);
  EXPECT_NEAR(view.ToWorld(pointer).y(), under.y(), 1e-9);

  // Home: both tiles in view, as close as that allows.
  QTest::keyClick(map, Qt::Key_Home);
  const TCellRect visible = view.VisibleCells();
  // The visible cells are given at the view's cell zoom, so the tiles' zoom 10 addresses are
  // shifted to it first. A negative shift would be undefined, hence the ASSERT.
  const int shift = 10 - view.CellZoom();
  ASSERT_GE(shift, 0);
  EXPECT_TRUE(visible.Contains(600 >> shift, 300 >> shift));
  EXPECT_TRUE(visible.Contains(640 >> shift, 330 >> shift));
  // A view of the whole world would contain both tiles too; this bound makes sure that Home really
  // moved closer.
  EXPECT_GE(view.CellZoom(), 4);
}

TEST_F(TilesPage, HoveringACellTellsItsAddressBoundsAndCounts) {
  Finish(Url(kOsm, 3, 4, 2), 200, 100, 0, 2);
  // 17 >> 2 = 4 and 9 >> 2 = 2, so this error falls into the hovered cell and makes 3 requests
  // with the two above.
  Finish(Url(kOsm, 5, 17, 9), 404, 0, 0);
  ShowPage();
  LookAt(3, 4, 2);
  const QPoint at = CellCentre(4, 2);
  // Sent straight to the map, so the test need not wait for the hover delay.
  QHelpEvent help(QEvent::ToolTip, at, FPage->mapTiles->mapToGlobal(at));
  QApplication::sendEvent(FPage->mapTiles, &help);
  const QString tip = QToolTip::text();
  EXPECT_TRUE(tip.contains("Tile 3/4/2")) << tip.toStdString();
  EXPECT_TRUE(tip.contains("Requests: 3")) << tip.toStdString();
  EXPECT_TRUE(tip.contains("Network 2, cache 0, both 0, errors 1")) << tip.toStdString();
  // A column at zoom 3 is 45 degrees wide and column 4 starts at 4 * 45 - 180 = 0.
  EXPECT_TRUE(tip.contains("Latitude 41°N to 67°N, longitude 0° to 45°E")) << tip.toStdString();
}

TEST_F(TilesPage, SettingsComeBackAsTheyWere) {
  GUIConf.TileLongitude = 37.6;
  GUIConf.TileLatitude = 55.75;
  GUIConf.TileZoom = 9.5;
  GUIConf.ShowCachedTiles = false;
  GUIConf.TmsLayers = {QStringLiteral("http://tms.example/{z}/{x}/{y}.png")};
  FPage->LoadTileSettings();
  EXPECT_FALSE(FPage->chbShowCached->isChecked());
  EXPECT_FALSE(FPage->mapTiles->ShowCachedTiles());
  EXPECT_TRUE(FMarks.Contains("http://tms.example/{z}/{x}/{y}.png"));
  EXPECT_DOUBLE_EQ(FPage->mapTiles->View().Zoom(), 9.5);

  // Cleared to the defaults, so the values checked after the store can only have come from the
  // page and the marks.
  GUIConf = TGUIConf();
  FPage->chbShowCached->setChecked(true);
  FMarks.Set("http://other.example/{z}/{x}/{y}.png", true);
  FPage->StoreTileSettings();
  // The map keeps its centre in world coordinates, so longitude and latitude are converted there
  // and back and may differ in the last digits.
  EXPECT_NEAR(GUIConf.TileLongitude, 37.6, 1e-9);
  EXPECT_NEAR(GUIConf.TileLatitude, 55.75, 1e-9);
  EXPECT_DOUBLE_EQ(GUIConf.TileZoom, 9.5);
  EXPECT_TRUE(GUIConf.ShowCachedTiles);
  // The list comes out sorted: the mark set last stands first.
  EXPECT_EQ(GUIConf.TmsLayers, QStringList({"http://other.example/{z}/{x}/{y}.png",
                                            "http://tms.example/{z}/{x}/{y}.png"}));
  // And through the file.
  ASSERT_TRUE(SaveGUIConfTo(GUIConf, GUIConfFilePath()));
  const TGUIConf back = LoadGUIConfFrom(GUIConfFilePath());
  EXPECT_NEAR(back.TileLongitude, 37.6, 1e-6);
  EXPECT_DOUBLE_EQ(back.TileZoom, 9.5);
  EXPECT_EQ(back.TmsLayers, GUIConf.TmsLayers);
}

TEST_F(TilesPage, SavesTheMapAsPngOrSaysWhyNot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TMessageBoxCapture boxes;
  Finish(Url(kOsm, 3, 4, 2), 200, 100, 0);
  ShowPage();
  TFileDialogScript dialogs;
  const QString answer = dir.filePath("map");  // no extension: the PNG's is added
  // The answer has to be ready before the click, as the dialog is asked for while the click is
  // handled.
  dialogs.AnswerSave(answer);
  QTest::mouseClick(FPage->btnSaveMap, Qt::LeftButton);
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_TRUE(dialogs.Asked[0].Suggested.endsWith(".png"))
      << dialogs.Asked[0].Suggested.toStdString();
  QImageReader reader(answer + ".png");
  EXPECT_EQ(reader.format(), "png");
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  // The picture is saved in device pixels, so on a scaled screen it is larger than the widget's
  // logical size.
  EXPECT_EQ(image.size(), FPage->mapTiles->size() * FPage->mapTiles->devicePixelRatio());
  EXPECT_TRUE(boxes.Take().empty());

  // The directory does not exist, so writing fails, and the one message shown must name the path
  // that was chosen.
  const QString missing = dir.filePath("missing/map.png");
  dialogs.AnswerSave(missing);
  QTest::mouseClick(FPage->btnSaveMap, Qt::LeftButton);
  const std::vector<TShownMessage> shown = boxes.Take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].Text.contains(missing)) << shown[0].Text.toStdString();
}

TEST_F(TilesPage, RefreshesOnlyWhileVisibleAndAtMostFourTimesASecond) {
  auto* timer = FPage->findChild<QTimer*>("tmrRefresh");
  ASSERT_NE(timer, nullptr);
  // 250 ms between refreshes is four in a second.
  EXPECT_GE(timer->interval(), 250);
  EXPECT_FALSE(timer->isActive());
  Finish(Url(kOsm, 3, 4, 2), 200, 100, 0);
  ShowPage();  // refreshes at once
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(FPage->ZoomModel()->rowCount(), 1);
  Finish(Url(kOsm, 4, 4, 2), 200, 100, 0);  // then by the timer
  // Nothing calls Refresh() here, so the second row can come only from the timer.
  EXPECT_TRUE(WaitUntil([&] { return FPage->ZoomModel()->rowCount() == 2; }));
  FPage->hide();
  EXPECT_FALSE(timer->isActive());
}

TEST_F(TilesPage, ControlsAreNamedAndTabInLayoutOrder) {
  EXPECT_EQ(FPage->objectName(), "tsTiles");
  EXPECT_EQ(FPage->accessibleName(), "Tiles");
  EXPECT_EQ(FPage->tblZooms->accessibleName(), "Zoom levels");
  EXPECT_EQ(FPage->tblLayers->accessibleName(), "Layers");
  FPage->show();
  // Focus follows Tab only in an active window, so the test waits for that before the first key.
  QApplication::setActiveWindow(FPage.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(FPage.get()));
  FPage->mapTiles->setFocus(Qt::TabFocusReason);
  // The list ends with the map it started from, so the chain has to close. Both tables are in it,
  // so Tab must leave a table instead of stepping through its cells.
  for (QWidget* next : std::initializer_list<QWidget*>{
           FPage->chbShowCached, FPage->btnFitMap, FPage->btnSaveMap, FPage->tblZooms,
           FPage->tblLayers, FPage->btnResetTiles, FPage->mapTiles}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
}

}  // namespace
