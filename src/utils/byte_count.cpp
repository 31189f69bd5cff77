// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>

#include "utils.h"

namespace {

constexpr std::array<const char*, 7> kUnits = {"b", "Kb", "Mb", "Gb", "Tb", "Pb", "Eb"};

// Rounds half away from zero to at most six significant digits.
std::uint64_t RoundToSixDigits(std::uint64_t magnitude) {
  std::uint64_t scale = 1;
  while (magnitude / scale >= 1000000) scale *= 10;
  if (scale == 1) return magnitude;
  std::uint64_t kept = magnitude / scale;
  if ((magnitude % scale) * 2 >= scale) ++kept;
  return kept * scale;
}

}  // namespace

QString FormatByteCount(std::int64_t count, const QLocale& locale) {
  QLocale grouped = locale;
  grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);

  // The unit is chosen before rounding: 2^20 - 1 stays at "1,024.00 Kb".
  double x = static_cast<double>(count);
  std::size_t unit = 0;
  while (x >= 1024.0 && unit + 1 < kUnits.size()) {
    x /= 1024.0;
    ++unit;
  }

  QString number;
  if (unit == 0) {
    // Whole bytes: below 1024, or a negative count, which is never divided.
    const std::uint64_t magnitude =
        count < 0 ? 0u - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    const auto rounded = static_cast<qlonglong>(RoundToSixDigits(magnitude));
    number = grouped.toString(count < 0 ? -rounded : rounded);
  } else {
    number = grouped.toString(x, 'f', 2);
  }
  return number + u' ' + QLatin1String(kUnits[unit]);
}
