// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic_texts.h"

#include <algorithm>
#include <array>

#include "localization/gnugettext.h"

namespace {

// A figure is never negative; rounding noise must not show a minus sign.
double NotNegative(double value) { return std::max(0.0, value); }

}  // namespace

// The number of decimals follows the value before rounding: 0.996 prints with two as 1.00, while 1
// prints with one as 1.0. Only an exact zero gives a bare 0, so a tiny rate such as 0.004 still
// reads 0.00.
QString PerSecondText(std::optional<double> value, const QLocale& locale) {
  if (!value) return UnknownFigureText();
  const double v = NotNegative(*value);
  if (v == 0) return locale.toString(0);
  return locale.toString(v, 'f', v < 1 ? 2 : 1);
}

TByteRateUnit ByteRateUnitFor(double bytesPerSecond) {
  // Listed here so that the catalog template picks every unit up.
  const std::array<QString, 5> names = {Translate("B/s"), Translate("KB/s"), Translate("MB/s"),
                                        Translate("GB/s"), Translate("TB/s")};
  TByteRateUnit unit{1, names[0]};
  // Climbs one unit per factor of 1024 and stops at the last name, so larger values just grow in
  // TB/s. 1536 passes 1024 once and ends as KB/s, later shown as 1.5.
  for (std::size_t i = 1; i < names.size() && bytesPerSecond >= unit.Bytes * 1024; ++i)
    unit = {unit.Bytes * 1024, names[i]};
  return unit;
}

QString ByteRateText(std::optional<double> bytesPerSecond, const QLocale& locale) {
  if (!bytesPerSecond) return UnknownFigureText();
  const double bytes = NotNegative(*bytesPerSecond);
  const TByteRateUnit unit = ByteRateUnitFor(bytes);
  const double v = bytes / unit.Bytes;
  // Decided before rounding, so 99.97 of a unit prints as 100.0. Plain bytes get no decimals.
  const int decimals = unit.Bytes == 1 || v >= 100 ? 0 : 1;
  return locale.toString(v, 'f', decimals) + u' ' + unit.Name;
}

QString CountText(std::optional<int> value, const QLocale& locale) {
  if (!value) return UnknownFigureText();
  return locale.toString(*value);
}
