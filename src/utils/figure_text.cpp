// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>

#include "utils.h"

// Turns optional figures into text: a missing or non-finite ratio becomes the dash, others are
// clamped, so 1.2 shows 100.0%.
QString UnknownFigureText() { return QStringLiteral("\u2014"); }

QString PercentText(std::optional<double> ratio, const QLocale& locale) {
  if (!ratio || !std::isfinite(*ratio)) return UnknownFigureText();
  return locale.toString(std::clamp(*ratio, 0.0, 1.0) * 100, 'f', 1) + locale.percent();
}
