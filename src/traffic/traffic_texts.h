// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Traffic page's figures as text, digits in the user's locale. An unknown figure shows a
// dash, never a zero that would pass for a measurement.
#include <QLocale>
#include <QString>

#include <optional>

#include "utils/utils.h"  // UnknownFigureText, PercentText

// Requests (or errors) per second: two decimals below 1, so a rare error still shows, one above.
QString PerSecondText(std::optional<double> value, const QLocale& locale = QLocale());

// A unit of bytes per second, in steps of 1024: "B/s", "KB/s", "MB/s", ...
struct TByteRateUnit {
  double Bytes = 1;  // bytes per second in one of the unit
  QString Name;      // translated
};
// The largest unit in which the value is still 1 or more (bytes for less than 1024).
TByteRateUnit ByteRateUnitFor(double bytesPerSecond);

// "512 B/s", "1.5 MB/s", "152 MB/s": one decimal below 100 of the unit.
QString ByteRateText(std::optional<double> bytesPerSecond, const QLocale& locale = QLocale());

QString CountText(std::optional<int> value, const QLocale& locale = QLocale());
