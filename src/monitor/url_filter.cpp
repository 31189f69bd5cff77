// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_filter.h"

#include <QList>
#include <QSet>

#include <array>
#include <string>
#include <utility>

#include "tiles/tile_address.h"
#include "tiles/tms_marks.h"

namespace {

// ASCII digits only, because ParseNumber subtracts u'0' and digits of other scripts would give
// wrong values.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Decimal digits only, at most 2^32 - 1.
std::optional<std::uint32_t> ParseNumber(QStringView digits) {
  // Ten digits come to at most 9999999999, which fits 64 bits, so the sum cannot wrap before it is
  // compared with the limit. "4294967295" passes and "4294967296" does not. Leading zeros count
  // towards the ten.
  if (digits.isEmpty() || digits.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const QChar c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<int> ParseZoom(QStringView digits) {
  const std::optional<std::uint32_t> z = ParseNumber(digits);
  // The range is checked while the value is still unsigned, so a large number cannot turn negative
  // in the cast and pass as a low zoom.
  if (!z || *z > static_cast<std::uint32_t>(kMaxTileZoom)) return std::nullopt;
  return static_cast<int>(*z);
}

// The tile a row asks for, as the map places it; read once per row and only when a term needs it.
class TRowTile {
 public:
  // Only a view is kept, so the URL's text must outlive this object; Matches creates one per row
  // on its stack.
  explicit TRowTile(QStringView url) : FUrl(url) {}
  const std::optional<TTileAddress>& Address() {
    if (!FRead) {
      // Set before the attempt, so a URL that is no tile is remembered as such and not parsed
      // again for the next term.
      FRead = true;
      const QByteArray utf8 = FUrl.toUtf8();
      FAddress = RecognizeTile(std::string_view(utf8.constData(), utf8.size()));
      // Rows of a marked layer are flipped here, once, so that the tile terms compare Y in the
      // same direction for every layer. The flip depends on the zoom, and Z itself stays as it
      // was.
      if (FAddress && SharedTmsMarks().Contains(FAddress->LayerKey))
        FAddress->Tile.Y = FlipY(FAddress->Tile.Z, FAddress->Tile.Y);
    }
    return FAddress;
  }

 private:
  QStringView FUrl;
  bool FRead = false;
  std::optional<TTileAddress> FAddress;
};

}  // namespace

QStringView UrlHost(QStringView url) {
  const qsizetype scheme = url.indexOf(u"://");
  QStringView rest = scheme >= 0 ? url.mid(scheme + 3) : url;
  qsizetype end = 0;
  while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#') ++end;
  QStringView authority = rest.left(end);
  // Without a scheme the user and port are kept: "example:80/a" gives "example:80".
  if (scheme < 0) return authority;
  // The last @ counts, as the part before it may hold another one. The search stays inside the
  // authority, so an @ in the path or query does not shift the host.
  const qsizetype at = authority.lastIndexOf(u'@');
  if (at >= 0) authority = authority.mid(at + 1);
  // A bracketed IPv6 address keeps its colons.
  if (authority.startsWith(u'[')) {
    // "[::1]:8080" gives "[::1]"; if the bracket is never closed, the whole authority is returned.
    const qsizetype close = authority.indexOf(u']');
    return close >= 0 ? authority.left(close + 1) : authority;
  }
  const qsizetype colon = authority.indexOf(u':');
  return colon >= 0 ? authority.left(colon) : authority;
}

TUrlFilter::TUrlFilter(const QString& text, TFilterToggles toggles)
    : FText(text), FToggles(toggles) {
  QSet<QString> seen;
  qsizetype start = 0;
  // The loop runs one step past the last character, so the end of the text closes the final word
  // just as a blank would.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !text[i].isSpace()) continue;
    const QString word = text.mid(start, i - start);
    start = i + 1;
    // Repeats are dropped before the limit is checked, and words past the limit are remembered
    // too, so FIgnoredTerms counts each different word once.
    if (word.isEmpty() || seen.contains(word.toCaseFolded())) continue;
    seen.insert(word.toCaseFolded());
    if (static_cast<int>(FTerms.size()) == kMaxTerms) {
      ++FIgnoredTerms;
      continue;
    }
    // Terms are parsed and their matchers prepared once here, so that Matches only has to search
    // with them for each row.
    TTerm term = ParseWord(word);
    if (term.Kind == TKind::Contains || term.Kind == TKind::Excludes)
      term.Matcher = QStringMatcher(term.Text, Qt::CaseInsensitive);
    FTerms.push_back(std::move(term));
  }
}

// Tries the fixed words, then the prefixes, then the minus, and falls back to plain text. An
// incomplete form such as "host:" or "code:40" therefore becomes a Contains term for those very
// characters.
TUrlFilter::TTerm TUrlFilter::ParseWord(const QString& word) {
  static const std::array<std::pair<QStringView, std::pair<TKind, unsigned>>, 6> kIs = {{
      {u"is:running", {TKind::States, kShowRunning}},
      {u"is:ready", {TKind::States, kShowReady}},
      {u"is:error", {TKind::States, kShowError}},
      {u"is:net", {TKind::Sources, kFromNet}},
      {u"is:cache", {TKind::Sources, kFromCache}},
      {u"is:both", {TKind::Sources, kFromBoth}},
  }};
  for (const auto& [name, meaning] : kIs)
    if (word.compare(name, Qt::CaseInsensitive) == 0)
      return {meaning.first, QString(), static_cast<int>(meaning.second)};

  if (word.startsWith(QLatin1String("host:"), Qt::CaseInsensitive) && word.size() > 5)
    return {TKind::Host, word.mid(5)};

  // Eight characters are the prefix and exactly three more: "code:404" stores 404, "code:4xx"
  // stores the digit 4.
  if (word.startsWith(QLatin1String("code:"), Qt::CaseInsensitive) && word.size() == 8) {
    const QStringView code = QStringView(word).mid(5);
    if (IsDigit(code[0]) && IsDigit(code[1]) && IsDigit(code[2]))
      return {TKind::Code, QString(), code.toInt()};
    if (IsDigit(code[0]) && code.mid(1).compare(u"xx", Qt::CaseInsensitive) == 0)
      return {TKind::CodeClass, QString(), code[0].digitValue()};
  }

  if (std::optional<TTerm> tile = ParseTileWord(word)) return *tile;

  // What follows the minus is taken literally, so "-host:a" excludes URLs containing "host:a". A
  // lone "-" is searched for as text.
  if (word.size() > 1 && word.startsWith(u'-')) return {TKind::Excludes, word.mid(1)};
  return {TKind::Contains, word};
}

// An empty result means the word is no readable tile term; ParseWord then goes on to treat it as
// text.
std::optional<TUrlFilter::TTerm> TUrlFilter::ParseTileWord(const QString& word) {
  if (word.startsWith(QLatin1String("layer:"), Qt::CaseInsensitive) && word.size() > 6)
    return TTerm{TKind::Layer, word.mid(6)};

  if (word.startsWith(QLatin1String("z:"), Qt::CaseInsensitive)) {
    const QStringView range = QStringView(word).mid(2);
    const qsizetype dash = range.indexOf(u'-');
    const std::optional<int> low = ParseZoom(dash < 0 ? range : range.left(dash));
    // A single zoom serves as both ends, and the ends may come in either order: "z:14-10" is
    // stored as 10 and 14. "z:-5" has an empty lower end and is refused.
    const std::optional<int> high = dash < 0 ? low : ParseZoom(range.mid(dash + 1));
    if (!low || !high) return std::nullopt;
    return TTerm{TKind::Zoom, QString(), std::min(*low, *high), std::max(*low, *high)};
  }

  if (word.startsWith(QLatin1String("tile:"), Qt::CaseInsensitive)) {
    const QList<QStringView> parts = QStringView(word).mid(5).split(u'/');
    if (parts.size() != 3) return std::nullopt;
    const std::optional<int> z = ParseZoom(parts[0]);
    const std::optional<std::uint32_t> x = ParseNumber(parts[1]);
    const std::optional<std::uint32_t> y = ParseNumber(parts[2]);
    // A zoom level has 2^z columns and rows, so a valid index shifted right by z leaves nothing:
    // at zoom 12, 2474 gives 0, while 4096 gives 1 and is refused. The widening to 64 bits keeps
    // shifts of 32 and more defined.
    if (!z || !x || !y || (std::uint64_t{*x} >> *z) != 0 || (std::uint64_t{*y} >> *z) != 0)
      return std::nullopt;
    TTerm term{TKind::Tile, QString(), *z};
    term.X = *x;
    term.Y = *y;
    return term;
  }
  return std::nullopt;
}

bool TUrlFilter::StatesMatch(unsigned states, const TFilterRow& row) {
  // IsError is looked at only once the request has finished; until then the row counts as running
  // whatever that flag says.
  if (!row.Finished) return (states & kShowRunning) != 0;
  return (states & (row.IsError ? kShowError : kShowReady)) != 0;
}

// The three sources exclude one another: a row with bytes from both matches kFromBoth alone, not
// kFromNet or kFromCache. A finished row without any bytes matches none of them.
bool TUrlFilter::SourcesMatch(unsigned sources, const TFilterRow& row) {
  if (!row.Finished) return false;
  const bool inet = row.InetBytes > 0;
  const bool cache = row.CacheBytes > 0;
  if (inet && cache) return (sources & kFromBoth) != 0;
  if (inet) return (sources & kFromNet) != 0;
  if (cache) return (sources & kFromCache) != 0;
  return false;
}

// Toggles and terms combine by AND, and the first failure ends the check. A toggle group of 0 is
// skipped, since passing it on would reject every row.
bool TUrlFilter::Matches(const TFilterRow& row) const {
  if (FToggles.States != 0 && !StatesMatch(FToggles.States, row)) return false;
  if (FToggles.Sources != 0 && !SourcesMatch(FToggles.Sources, row)) return false;
  // Shared by all terms of this row; creating it costs no parsing until a Tile, Zoom or Layer term
  // calls Address.
  TRowTile tile(row.Url);
  for (const TTerm& term : FTerms) {
    switch (term.Kind) {
      case TKind::Contains:
        if (term.Matcher.indexIn(row.Url) < 0) return false;
        break;
      case TKind::Excludes:
        if (term.Matcher.indexIn(row.Url) >= 0) return false;
        break;
      case TKind::Host:
        if (!UrlHost(row.Url).contains(term.Text, Qt::CaseInsensitive)) return false;
        break;
      case TKind::Code:
        if (!row.Finished || row.HttpCode != term.Number) return false;
        break;
      case TKind::CodeClass:
        // Integer division leaves the leading digit of a three-digit code: 404 / 100 is 4.
        if (!row.Finished || row.HttpCode / 100 != term.Number || row.HttpCode >= 1000)
          return false;
        break;
      case TKind::States:
        if (!StatesMatch(static_cast<unsigned>(term.Number), row)) return false;
        break;
      case TKind::Sources:
        if (!SourcesMatch(static_cast<unsigned>(term.Number), row)) return false;
        break;
      case TKind::Tile:
        // A row that is no tile request fails here, as it does for Zoom and Layer. The term's
        // Number holds the zoom of the tile asked for.
        if (!tile.Address() || !TileIsUnder(tile.Address()->Tile, {term.Number, term.X, term.Y}))
          return false;
        break;
      case TKind::Zoom:
        if (!tile.Address() || tile.Address()->Tile.Z < term.Number ||
            tile.Address()->Tile.Z > term.Number2)
          return false;
        break;
      case TKind::Layer:
        if (!tile.Address() || !QString::fromStdString(tile.Address()->LayerKey)
                                    .contains(term.Text, Qt::CaseInsensitive))
          return false;
        break;
    }
  }
  return true;
}
