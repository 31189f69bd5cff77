// SPDX-License-Identifier: GPL-3.0-or-later
#include "tile_texts.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "localization/gnugettext.h"

namespace {

// Decimals that tell two values step apart.
int DecimalsFor(double step) {
  // A step of zero, below zero or NaN fails the first test and gives no decimals, so log10 below
  // sees values between 0 and 1.
  if (!(step > 0) || step >= 1) return 0;
  // A step of 0.02 has -log10 of about 1.7 and gives 2 decimals. The 1e-9 keeps an exact power of
  // ten from going one too high through rounding error: 0.1 gives 1, not 2. Nine decimals is the
  // ceiling.
  return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 9);
}

// positive and negative hold %1 for the number of degrees.
QString Degrees(double value, double step, const QString& positive, const QString& negative,
                const QLocale& locale) {
  const int decimals = DecimalsFor(step);
  // No "-0" and no "0°N": zero has no side.
  const double scale = std::pow(10.0, decimals);
  // The side is chosen from the value as it will be printed, not as it came in: -0.04 at a step of
  // 0.1 rounds to zero here and prints as "0.0°" without a side.
  const double rounded = std::round(value * scale) / scale;
  const QString number = locale.toString(std::abs(rounded), 'f', decimals);
  if (rounded == 0) return number + QStringLiteral("°");
  return (rounded > 0 ? positive : negative).arg(number);
}

bool HasPrefix(const QString& word, QLatin1String prefix) {
  return word.startsWith(prefix, Qt::CaseInsensitive);
}

}  // namespace

QString TileTerm(const TTileXyz& tile) {
  return QStringLiteral("tile:%1/%2/%3").arg(tile.Z).arg(tile.X).arg(tile.Y);
}

QString ZoomTerm(int zoom) { return QStringLiteral("z:%1").arg(zoom); }

QString LayerTerm(const std::string& layerKey) {
  const QString key = QString::fromStdString(layerKey);
  QString longest;
  qsizetype start = 0;
  // The loop runs one past the last character so that the end of the key closes the last piece as
  // a blank would.
  for (qsizetype i = 0; i <= key.size(); ++i) {
    if (i < key.size() && !key[i].isSpace()) continue;
    // Of pieces equally long the first stays. "my roads map" gives "layer:roads"; an empty key
    // gives "layer:" with nothing after it.
    if (i - start > longest.size()) longest = key.mid(start, i - start);
    start = i + 1;
  }
  return QStringLiteral("layer:") + longest;
}

QString PutTermInFilter(const QString& filter, const QString& term) {
  static const QLatin1String kKinds[] = {QLatin1String("tile:"), QLatin1String("z:"),
                                         QLatin1String("layer:")};
  // A term of none of the three kinds leaves this empty; then no word is dropped and the term is
  // just appended.
  QLatin1String kind;
  for (const QLatin1String k : kKinds)
    if (HasPrefix(term, k)) kind = k;
  QStringList words;
  // "Z:5 error" with the term "z:7" becomes "error z:7": prefixes match in either case, the new
  // term goes last, and runs of blanks shrink to one space.
  for (const QString& word :
       filter.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    if (kind.isEmpty() || !HasPrefix(word, kind)) words << word;
  words << term;
  return words.join(u' ');
}

QString CountText(std::uint64_t count, const QLocale& locale) {
  return locale.toString(static_cast<qulonglong>(count));
}

QString MapDescription(int zoom, std::uint64_t tiles, std::uint64_t requests,
                       const QLocale& locale) {
  // The zoom fills %1 first, which leaves %2 and %3 for the two counts, in that order.
  return Translate("zoom %1, %2 tiles in view, %3 requests")
      .arg(zoom)
      .arg(CountText(tiles, locale), CountText(requests, locale));
}

QString CellText(const TTileXyz& cell, const TCellCounts* counts, const QLocale& locale) {
  const TLatLonBounds b = TileBounds(cell);
  // A tenth of the cell's width sets the decimals of the latitudes too. A cell 360 degrees wide
  // has a step of 36 and shows whole degrees; one 0.088 wide has 0.0088 and shows three decimals.
  const double step = (b.East - b.West) / 10;
  QStringList lines;
  lines << Translate("Tile %1/%2/%3").arg(cell.Z).arg(cell.X).arg(cell.Y);
  lines << Translate("Latitude %1 to %2, longitude %3 to %4")
               .arg(LatitudeText(b.South, step, locale), LatitudeText(b.North, step, locale),
                    LongitudeText(b.West, step, locale), LongitudeText(b.East, step, locale));
  // Null means a cell without counts; its address and bounds are still told.
  if (counts == nullptr) {
    lines << Translate("No requests");
    return lines.join(u'\n');
  }
  lines << Translate("Requests: %1").arg(CountText(counts->Requests, locale));
  lines << Translate("Network %1, cache %2, both %3, errors %4")
               .arg(CountText(counts->Count(TTileOutcome::Network), locale),
                    CountText(counts->Count(TTileOutcome::Cache), locale),
                    CountText(counts->Count(TTileOutcome::Both), locale),
                    CountText(counts->Count(TTileOutcome::Error), locale));
  lines << Translate("Distinct tiles: %1").arg(CountText(counts->Tiles, locale));
  return lines.join(u'\n');
}

QString LatitudeText(double latitude, double step, const QLocale& locale) {
  // TRANSLATORS: a latitude north and south of the equator; %1 is the number of degrees.
  return Degrees(latitude, step, Translate("%1°N"), Translate("%1°S"), locale);
}

QString LongitudeText(double longitude, double step, const QLocale& locale) {
  // TRANSLATORS: a longitude east and west of Greenwich; %1 is the number of degrees.
  return Degrees(longitude, step, Translate("%1°E"), Translate("%1°W"), locale);
}
