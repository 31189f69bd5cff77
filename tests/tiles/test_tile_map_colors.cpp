// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "qt_print.h"
#include "theme/theme_rules.h"
#include "tiles/tile_map_colors.h"

namespace {

// A translucent colour as it shows over an opaque one.
QColor Over(const QColor& top, const QColor& under) {
  const double a = top.alphaF();
  return QColor::fromRgbF(static_cast<float>(top.redF() * a + under.redF() * (1 - a)),
                          static_cast<float>(top.greenF() * a + under.greenF() * (1 - a)),
                          static_cast<float>(top.blueF() * a + under.blueF() * (1 - a)));
}

TEST(TileMapColors, LightKeepsItsColours) {
  const TTileMapColors c = TileMapColors(false);
  EXPECT_EQ(c.OffWorld, QColor(0xd8, 0xd8, 0xd8));
  EXPECT_EQ(c.GridLine, QColor(0xb4, 0xb4, 0xb4));
  EXPECT_EQ(c.Graticule, QColor(0x5a, 0x8a, 0xc8));
  EXPECT_EQ(c.CellLabel, QColor(0x30, 0x30, 0x30));
  EXPECT_EQ(BusyCellColor(QColor(236, 236, 236), false), QColor::fromHsvF(0, 0, 0.55f));
}

// Every text of the dark map is readable where it is drawn: degrees on their box over the
// darkest and the lightest ground, notes on their box, cell labels on a quiet cell of the dark
// list's colours. The grid stays opaque, and the lines stand off the ground.
TEST(TileMapColors, DarkTextsAreReadable) {
  const TTileMapColors c = TileMapColors(true);
  const QColor base = ThemePalette(TTheme::Dark).color(QPalette::Base);
  EXPECT_TRUE(IsDarkColor(c.OffWorld));
  EXPECT_EQ(c.GridLine.alpha(), 255);
  for (const QColor& ground : {c.OffWorld, base, QColor(Qt::white)}) {
    EXPECT_GE(ContrastRatio(c.GraticuleText, Over(c.GraticuleBack, ground)), 4.5)
        << ground.name().toStdString();
    EXPECT_GE(ContrastRatio(c.NoteText, Over(c.NoteBack, ground)), 4.5);
  }
  for (const QColor& quiet :
       {QColor(0x4a, 0x1e, 0x1e), QColor(0x47, 0x2a, 0x47), QColor(0x24, 0x30, 0x4c),
        QColor(0x1f, 0x40, 0x2c), QColor(0x36, 0x36, 0x36)})
    EXPECT_GE(ContrastRatio(c.CellLabel, quiet), 4.5) << quiet.name().toStdString();
  EXPECT_GE(ContrastRatio(c.GridLine, base), 1.5);
}

// A busy cell keeps its outcome's hue and stands out of a quiet one in either theme.
TEST(TileMapColors, BusyCellsKeepTheHue) {
  for (const bool dark : {false, true}) {
    for (const QColor& quiet : {QColor(255, 236, 236), QColor(0x24, 0x30, 0x4c)}) {
      const QColor busy = BusyCellColor(quiet, dark);
      EXPECT_NEAR(busy.hsvHueF(), quiet.hsvHueF(), 0.01);
      EXPECT_GE(busy.hsvSaturationF(), 0.79f);
      EXPECT_EQ(MixColors(quiet, busy, 0).rgb(), quiet.rgb());
      EXPECT_EQ(MixColors(quiet, busy, 7).rgb(), busy.rgb());  // clamped
    }
  }
  EXPECT_GT(BusyCellColor(QColor(0x36, 0x36, 0x36), true).lightness(), 0x36 * 2);
}

}  // namespace
