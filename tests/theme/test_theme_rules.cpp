// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "qt_print.h"
#include "theme/theme_rules.h"

namespace {

// Figures from the WCAG 2 definition and its usual checkers.
TEST(Contrast, KnownPairs) {
  const struct {
    QColor A;
    QColor B;
    double Ratio;
  } cases[] = {
      {Qt::black, Qt::white, 21.0},
      {Qt::white, Qt::white, 1.0},
      {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},  // the lightest grey that passes on white
      {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},  // and the first that fails
      {QColor(255, 0, 0), Qt::white, 4.0},
      {QColor(0, 0, 255), QColor(166, 202, 240), 5.04},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ContrastRatio(c.A, c.B), c.Ratio, 0.01) << c.A.name().toStdString();
    EXPECT_DOUBLE_EQ(ContrastRatio(c.A, c.B), ContrastRatio(c.B, c.A));
  }
  EXPECT_DOUBLE_EQ(RelativeLuminance(Qt::black), 0.0);
  EXPECT_DOUBLE_EQ(RelativeLuminance(Qt::white), 1.0);
}

TEST(Darkness, JudgedByTheWindowColoursLightness) {
  const struct {
    QColor Window;
    bool Dark;
  } cases[] = {
      {QColor(0xef, 0xef, 0xef), false}, {QColor(0x2b, 0x2b, 0x2b), true},
      {QColor(0x80, 0x80, 0x80), false},  // mid-grey itself is light
      {QColor(0x7f, 0x7f, 0x7f), true},  {QColor(0, 0, 0x80), true},
      {QColor(0xff, 0xff, 0x00), false},  // saturated yellow: lightness one half
      {QColor(0x00, 0x40, 0x00), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsDarkColor(c.Window), c.Dark) << c.Window.name().toStdString();
    QPalette palette;
    palette.setColor(QPalette::Window, c.Window);
    EXPECT_EQ(IsDarkPalette(palette), c.Dark) << c.Window.name().toStdString();
  }
}

// The two palettes of our own are what they claim, and their plain texts are readable.
TEST(ThemePalettes, DarkAndLightAreWhatTheySay) {
  for (const TTheme theme : {TTheme::Light, TTheme::Dark}) {
    const QPalette p = ThemePalette(theme);
    SCOPED_TRACE(ThemeText(theme).toStdString());
    EXPECT_EQ(IsDarkPalette(p), theme == TTheme::Dark);
    for (const auto& [text, back] : {std::pair{QPalette::WindowText, QPalette::Window},
                                     {QPalette::Text, QPalette::Base},
                                     {QPalette::ButtonText, QPalette::Button},
                                     {QPalette::ToolTipText, QPalette::ToolTipBase},
                                     {QPalette::HighlightedText, QPalette::Highlight}})
      EXPECT_GE(ContrastRatio(p.color(text), p.color(back)), 4.5) << text;
  }
}

// Applying a theme changes the application's palette and what every view reads from it;
// System goes back to the desktop's own palette.
TEST(ThemePalettes, ApplyAndBackToTheSystem) {
  const QColor systemWindow = QGuiApplication::palette().color(QPalette::Window);
  const bool systemDark = DarkThemeInUse();
  ApplyTheme(TTheme::Dark);
  EXPECT_TRUE(DarkThemeInUse());
  EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window),
            ThemePalette(TTheme::Dark).color(QPalette::Window));
  ApplyTheme(TTheme::Light);
  EXPECT_FALSE(DarkThemeInUse());
  ApplyTheme(TTheme::System);
  EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), systemWindow);
  EXPECT_EQ(DarkThemeInUse(), systemDark);
}

}  // namespace
