// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme_rules.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

// Decides whether the application is light or dark and supplies the colours for both. ApplyTheme
// hands the palette built by ThemePalette to QGuiApplication; DarkThemeInUse reads the
// application's palette back and judges its window colour, so the answer follows the palette in
// force and not the theme last asked for. The luminance and contrast functions stand apart from
// that path and turn each sRGB channel into linear light before weighing it. No state is kept here
// beyond the application's own palette.
double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QPalette DarkPalette() {
  const QColor window(0x2b, 0x2b, 0x2b);
  const QColor base(0x1e, 0x1e, 0x1e);
  const QColor text(0xe6, 0xe6, 0xe6);
  const QColor disabled(0x80, 0x80, 0x80);
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
  p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3a));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
  p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
  p.setColor(QPalette::Midlight, QColor(0x3e, 0x3e, 0x3e));
  p.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
  p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
  p.setColor(QPalette::Shadow, QColor(0x0c, 0x0c, 0x0c));
  p.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xa8));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x7a, 0xb4, 0xff));
  p.setColor(QPalette::LinkVisited, QColor(0xc0, 0x9a, 0xff));
  // The calls above name no colour group and so set the Active, Inactive and Disabled groups
  // alike. This loop has to follow them, or its grey would be overwritten by the normal text
  // colour.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  return p;
}

QPalette LightPalette() {
  // Qt's own light grey palette, made from its button and window colours.
  QPalette p(QColor(0xef, 0xef, 0xef), QColor(0xef, 0xef, 0xef));
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7));
  p.setColor(QPalette::Text, Qt::black);
  p.setColor(QPalette::WindowText, Qt::black);
  p.setColor(QPalette::ButtonText, Qt::black);
  p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
  p.setColor(QPalette::ToolTipText, Qt::black);
  p.setColor(QPalette::Highlight, QColor(0x1f, 0x6f, 0xb0));
  p.setColor(QPalette::HighlightedText, Qt::white);
  return p;
}

}  // namespace

double RelativeLuminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21, and
  // two equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Exactly one half counts as light: the grey 0x7f (127 / 255, about 0.498) is dark, 0x80 (about
// 0.502) is not.
bool IsDarkColor(const QColor& window) { return window.toHsl().lightnessF() < 0.5; }

bool IsDarkPalette(const QPalette& palette) {
  return IsDarkColor(palette.color(QPalette::Active, QPalette::Window));
}

QColor CaptionTextColor(bool dark) { return dark ? QColor(0x8c, 0xb4, 0xff) : QColor(0, 0, 128); }

QColor WarningTextColor(bool dark) { return dark ? QColor(0xff, 0x8a, 0x8a) : QColor(Qt::red); }

QPalette ThemePalette(TTheme theme) {
  switch (theme) {
    case TTheme::Light: return LightPalette();
    case TTheme::Dark: return DarkPalette();
    case TTheme::System: break;
  }
  return QPalette();
}

void ApplyTheme(TTheme theme) {
  // The cast also gives null when no application object exists yet. A theme applied that early is
  // dropped, not kept for later.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  QGuiApplication::setPalette(ThemePalette(theme));
}

bool DarkThemeInUse() {
  // qGuiApp only casts: under a plain QCoreApplication it is no GUI application at all.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  return IsDarkPalette(QGuiApplication::palette());
}
