// SPDX-License-Identifier: GPL-3.0-or-later
// The Tiles page's texts: the filter terms it hands to the Monitor, the map's description and
// tool tip, degrees and ratios in the user's locale.
#include <gtest/gtest.h>

#include <QLocale>

#include "qt_print.h"
#include "tiles/tile_texts.h"
#include "utils/utils.h"

namespace {

// Calls the text functions directly, without a page or a model. Those that format numbers take
// their locale as an argument, so two fixed locales are enough and the process default is left
// alone.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

TEST(TileTexts, TermsForTheMonitorsFilter) {
  EXPECT_EQ(TileTerm({12, 2474, 1282}), "tile:12/2474/1282");
  EXPECT_EQ(ZoomTerm(7), "z:7");
  EXPECT_EQ(LayerTerm("https://tile.example-osm.test/{z}/{x}/{y}.png"),
            "layer:https://tile.example-osm.test/{z}/{x}/{y}.png");
  // A word ends at a blank: the longest piece without one still names the layer.
  EXPECT_EQ(LayerTerm("http://h.example/my maps/{z}/{x}/{y}.png"), "layer:maps/{z}/{x}/{y}.png");
  // Letters outside ASCII do not end a word, so this key goes into the term whole and unescaped.
  EXPECT_EQ(LayerTerm("http://h.example/слой/{z}/{x}/{y}"),
            "layer:http://h.example/слой/{z}/{x}/{y}");

  // The rule these cases pin down: a new term replaces those with the same prefix, in either
  // letter case, leaves other terms in their order, and goes to the end. A zoom term therefore
  // leaves a tile term standing.
  const struct {
    const char* Filter;
    const char* Term;
    const char* Result;
  } cases[] = {
      {"", "z:12", "z:12"},
      {"  is:error  ", "z:12", "is:error z:12"},
      {"is:error z:3 host:a", "z:12", "is:error host:a z:12"},  // the old zoom goes
      {"Z:3-5 tile:1/0/0", "z:12", "tile:1/0/0 z:12"},
      {"tile:1/0/0 layer:x", "tile:2/1/1", "layer:x tile:2/1/1"},
      {"layer:x zebra", "layer:y", "zebra layer:y"},
      {"zoo z", "z:1", "zoo z z:1"},  // words that only look alike stay
  };
  for (const auto& c : cases)
    EXPECT_EQ(PutTermInFilter(QString::fromUtf8(c.Filter), QString::fromUtf8(c.Term)),
              QString::fromUtf8(c.Result))
        << c.Filter << " + " << c.Term;
}

TEST(TileTexts, FiguresInTheUsersLocale) {
  EXPECT_EQ(MapDescription(12, 341, 18204, kEnglish),
            "zoom 12, 341 tiles in view, 18,204 requests");
  EXPECT_EQ(MapDescription(3, 1234, 0, kGerman), "zoom 3, 1.234 tiles in view, 0 requests");
  // The ratio is a fraction of 1, shown with one decimal: 0.4567 becomes 45.67 and is rounded to
  // 45.7.
  EXPECT_EQ(PercentText(0.4567, kEnglish), "45.7%");
  EXPECT_EQ(PercentText(0.4567, kGerman), "45,7%");
  EXPECT_EQ(PercentText(std::nullopt, kEnglish), "\u2014");
  EXPECT_EQ(CountText(1234567, kEnglish), "1,234,567");

  // The second argument is the step between labels and sets the decimals: none for 1 or 10, one
  // for 0.1 or 0.5, two for 0.05. The sign turns into a letter for the side.
  EXPECT_EQ(LatitudeText(55.751, 1, kEnglish), "56°N");
  EXPECT_EQ(LatitudeText(-33.86, 0.1, kEnglish), "33.9°S");
  EXPECT_EQ(LongitudeText(37.6175, 0.05, kEnglish), "37.62°E");
  EXPECT_EQ(LongitudeText(-0.001, 0.5, kEnglish), "0.0°");  // no side, no "-0"
  EXPECT_EQ(LongitudeText(-122.42, 10, kGerman), "122°W");
}

TEST(TileTexts, ACellsToolTipGivesItsAddressBoundsAndCounts) {
  TCellCounts counts;
  counts.Requests = 1500;
  // In the order the tool tip's fourth line names them, with the last at zero. 10 + 1400 + 3 + 87
  // makes the 1500 requests above.
  counts.ByOutcome = {10, 1400, 3, 87, 0};
  counts.Tiles = 45;
  const QString text = CellText({10, 619, 320}, &counts, kEnglish);
  const QStringList lines = text.split(u'\n');
  ASSERT_EQ(lines.size(), 5) << text.toStdString();
  EXPECT_EQ(lines[0], "Tile 10/619/320");
  // At zoom 10 a tile is 360 / 1024 = 0.3516 degrees wide, so column 619 runs from 37.617 to
  // 37.969.
  EXPECT_EQ(lines[1], "Latitude 55.58°N to 55.78°N, longitude 37.62°E to 37.97°E");
  EXPECT_EQ(lines[2], "Requests: 1,500");
  EXPECT_EQ(lines[3], "Network 10, cache 1,400, both 3, errors 87");
  EXPECT_EQ(lines[4], "Distinct tiles: 45");
  // A null pointer stands for a cell that had no requests, and the text must still end properly.
  EXPECT_EQ(CellText({0, 0, 0}, nullptr, kEnglish).split(u'\n').last(), "No requests");
}

}  // namespace
