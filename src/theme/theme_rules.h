// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Light and dark. Every view asks one question, whether the application's palette is dark, and
// picks its own colours for the answer; the Theme setting only chooses the palette. Qt 6.4 has
// no colour-scheme hint, so following the desktop means judging its palette.
#include <QColor>
#include <QPalette>

#include "config/config.h"

// WCAG 2 relative luminance of an sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(const QColor& color);
// WCAG 2 contrast ratio of two colours, 1 to 21, whichever is lighter.
double ContrastRatio(const QColor& a, const QColor& b);

// A window colour darker than mid-grey (HSL lightness under one half) makes a dark palette.
bool IsDarkColor(const QColor& window);
bool IsDarkPalette(const QPalette& palette);

// Texts that stand out of the window colour: section captions (navy in the light theme) and
// warnings (red).
QColor CaptionTextColor(bool dark);
QColor WarningTextColor(bool dark);

// The palette the application takes for a theme: System is an empty palette, which Qt fills
// from the desktop's; Light and Dark are whole palettes of their own.
QPalette ThemePalette(TTheme theme);
// Gives the application the theme's palette; every widget gets a palette change from it.
void ApplyTheme(TTheme theme);
// Whether the application's palette is dark now; false without a GUI application.
bool DarkThemeInUse();
