// SPDX-License-Identifier: GPL-3.0-or-later
#include "tile_address.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Recognises map tile URLs, names the layer they belong to, and converts between tile coordinates,
// quadkeys and degrees. MatchTile splits a URL, tries named parameters and then the path, and
// returns the tile with the offsets of the text that gave it. BuildLayerKey puts placeholders at
// those offsets, so the tiles of one layer share one key; it must be given the same URL as the
// match. The same pass can write a TLayerTemplate, a small byte code that ReadWithTemplate runs
// over further URLs of the layer in place of a full match.
constexpr std::size_t kNone = std::string_view::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is folded, so lower must already be in lower case; a capital in it would match
// nothing.
bool EqualsNoCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (LowerAscii(text[i]) != lower[i]) return false;
  return true;
}

// Decimal digits only, at most 2^32 - 1; nothing else is a coordinate. Stops early on a huge
// number, so that no length of digits can overflow.
std::optional<std::uint32_t> ParseCoordinate(std::string_view digits) {
  // An empty value, as x has in "x=&y=2", is no coordinate rather than zero.
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The parts of a URL, as offsets; the fragment is cut off before.
struct TUrlParts {
  std::size_t AuthorityBegin = 0;  // == AuthorityEnd without "scheme://"
  std::size_t AuthorityEnd = 0;
  std::size_t QueryBegin = 0;  // the '?', or the end
  std::size_t End = 0;
};

TUrlParts SplitUrl(std::string_view url) {
  TUrlParts parts;
  parts.End = url.size();
  // "://" counts only before the first '/' or '?': a URL carried in a query is no scheme.
  std::size_t firstDelimiter = kNone;
  for (std::size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    if (c == '/' || c == '?') {
      firstDelimiter = i;
      break;
    }
  }
  std::size_t pos = 0;
  if (firstDelimiter != kNone && firstDelimiter > 0 && url[firstDelimiter - 1] == ':' &&
      url.substr(firstDelimiter, 2) == "//") {
    parts.AuthorityBegin = firstDelimiter + 2;
    pos = parts.AuthorityBegin;
    while (pos < url.size() && url[pos] != '/' && url[pos] != '?') ++pos;
  }
  // Without a scheme pos is still 0, so the path starts at 0 and a host written without a scheme
  // is part of it.
  parts.AuthorityEnd = pos;
  while (pos < url.size() && url[pos] != '?') ++pos;
  parts.QueryBegin = pos;
  return parts;
}

// A stretch of the URL kept as offsets, because a match has to report where its numbers stood. A
// value can be found and still be empty. In needs a found value, as substr throws for an offset
// past the end.
struct TValue {
  std::size_t Begin = kNone;
  std::size_t End = kNone;
  bool Found() const { return Begin != kNone; }
  std::string_view In(std::string_view url) const { return url.substr(Begin, End - Begin); }
};

struct TParams {
  TValue X, Y, Z, Zoom, Matrix, Row, Col, Quadkey;
};

void Take(TValue& slot, std::size_t begin, std::size_t end) {
  if (!slot.Found()) slot = {begin, end};  // the first of several wins
}

// Parameters "name=value" separated by '&' in [begin, end).
void ReadParams(std::string_view url, std::size_t begin, std::size_t end, TParams& params) {
  std::size_t part = begin;
  while (part < end) {
    std::size_t stop = part;
    std::size_t eq = kNone;
    while (stop < end && url[stop] != '&') {
      // Only the first '=' separates name and value: "x=1=2" has the value "1=2", which then fails
      // as a number.
      if (eq == kNone && url[stop] == '=') eq = stop;
      ++stop;
    }
    if (eq != kNone) {
      const std::string_view name = url.substr(part, eq - part);
      const std::size_t v = eq + 1;
      // The length of the name picks the few candidates worth comparing, so most other parameters
      // cost one switch.
      switch (name.size()) {
        case 1:
          switch (LowerAscii(name[0])) {
            case 'x': Take(params.X, v, stop); break;
            case 'y': Take(params.Y, v, stop); break;
            case 'z': Take(params.Z, v, stop); break;
            default: break;
          }
          break;
        case 2:
          if (EqualsNoCase(name, "qk")) Take(params.Quadkey, v, stop);
          break;
        case 4:
          if (EqualsNoCase(name, "zoom")) Take(params.Zoom, v, stop);
          break;
        case 7:
          if (EqualsNoCase(name, "tilerow"))
            Take(params.Row, v, stop);
          else if (EqualsNoCase(name, "tilecol"))
            Take(params.Col, v, stop);
          else if (EqualsNoCase(name, "quadkey"))
            Take(params.Quadkey, v, stop);
          break;
        case 10:
          if (EqualsNoCase(name, "tilematrix")) Take(params.Matrix, v, stop);
          break;
        default: break;
      }
    }
    // Steps over the '&'; after the last part this lies past end and stops the loop.
    part = stop + 1;
  }
}

// At zoom z the world is 2^z tiles wide and high, so at zoom 3 both x and y run from 0 to 7. The
// zoom is checked first because a shift by a negative count is undefined.
bool Valid(const TTileXyz& t) {
  if (t.Z < 0 || t.Z > kMaxTileZoom) return false;
  const std::uint64_t side = std::uint64_t{1} << t.Z;
  return t.X < side && t.Y < side;
}

// A zoom of at most kMaxTileZoom from its digits.
std::optional<int> ParseZoom(std::string_view digits) {
  const std::optional<std::uint32_t> z = ParseCoordinate(digits);
  if (!z || *z > kMaxTileZoom) return std::nullopt;
  return static_cast<int>(*z);
}

// The digits at the end of a value: "EPSG:3857:12" gives the place of "12".
TValue TrailingDigits(std::string_view url, TValue value) {
  std::size_t b = value.End;
  while (b > value.Begin && IsDigit(url[b - 1])) --b;
  // Without digits at the end b is still value.End; the empty stretch is then refused by
  // ParseZoom.
  return {b, value.End};
}

// A last segment of digits with nothing after them, or an extension ('.') or a scale ('@').
TValue LeadingDigits(std::string_view url, std::size_t begin, std::size_t end) {
  std::size_t e = begin;
  while (e < end && IsDigit(url[e])) ++e;
  if (e == begin || (e < end && url[e] != '.' && url[e] != '@')) return {};
  return {begin, e};
}

// Takes the extension without its dot and compares it whole, so "PNG" is known and "png.tmp" is
// not.
bool IsImageExtension(std::string_view ext) {
  static constexpr std::string_view kImages[] = {"png", "jpg",  "jpeg", "gif", "webp", "bmp",
                                                 "tif", "tiff", "pbf",  "mvt", "jpe"};
  return std::any_of(std::begin(kImages), std::end(kImages),
                     [ext](std::string_view known) { return EqualsNoCase(ext, known); });
}

// The last step of each match from FromParams and FromPath: numbers that parse can still lie
// outside the grid, as x = 8 does at zoom 3.
std::optional<TTileMatch> Finish(TTileMatch match) {
  if (!Valid(match.Tile)) return std::nullopt;
  return match;
}

// Spans has room for three entries, so a match may add three at most. The order of adding is free,
// since BuildLayerKey sorts them by place.
void AddSpan(TTileMatch& match, TValue value, char name) {
  match.Spans[static_cast<std::size_t>(match.SpanCount++)] = {
      static_cast<std::uint32_t>(value.Begin), static_cast<std::uint32_t>(value.End), name};
}

// Tries matrix, row and column, then x, y and zoom, then the quadkey. An incomplete set is passed
// over, but the first complete one decides: if its values do not parse or lie outside the grid,
// the later sets are not tried.
std::optional<TTileMatch> FromParams(std::string_view url, const TParams& p) {
  TTileMatch m;
  if (p.Matrix.Found() && p.Row.Found() && p.Col.Found()) {
    const TValue zDigits = TrailingDigits(url, p.Matrix);
    const std::optional<int> z = ParseZoom(zDigits.In(url));
    const std::optional<std::uint32_t> y = ParseCoordinate(p.Row.In(url));
    const std::optional<std::uint32_t> x = ParseCoordinate(p.Col.In(url));
    if (!z || !x || !y) return std::nullopt;
    m.Tile = {*z, *x, *y};
    AddSpan(m, zDigits, 'z');
    AddSpan(m, p.Row, 'y');
    AddSpan(m, p.Col, 'x');
    return Finish(m);
  }
  if (p.X.Found() && p.Y.Found() && (p.Z.Found() || p.Zoom.Found())) {
    // z goes before zoom when both are given, and zoom does not stand in for a z that fails to
    // parse.
    const TValue zValue = p.Z.Found() ? p.Z : p.Zoom;
    const std::optional<int> z = ParseZoom(zValue.In(url));
    const std::optional<std::uint32_t> x = ParseCoordinate(p.X.In(url));
    const std::optional<std::uint32_t> y = ParseCoordinate(p.Y.In(url));
    if (!z || !x || !y) return std::nullopt;
    m.Tile = {*z, *x, *y};
    AddSpan(m, zValue, 'z');
    AddSpan(m, p.X, 'x');
    AddSpan(m, p.Y, 'y');
    return Finish(m);
  }
  if (p.Quadkey.Found()) {
    const std::optional<TTileXyz> tile = DecodeQuadkey(p.Quadkey.In(url));
    // An empty quadkey decodes to the one tile of zoom 0, so without this test "quadkey=" would
    // count as a tile.
    if (!tile || tile->Z == 0) return std::nullopt;
    m.Tile = *tile;
    AddSpan(m, p.Quadkey, 'q');
    return Finish(m);
  }
  return std::nullopt;
}

// Reads the path from its end, so whatever stands before the last three segments is left to the
// layer key. "/osm/12/2200/1343.png" gives zoom 12, x 2200 and y 1343; after a "wmts" segment the
// last two swap their meaning.
std::optional<TTileMatch> FromPath(std::string_view url, std::size_t begin, std::size_t end) {
  // The last three segments, [s1,e1) [s2,e2) [s3,e3); a segment may start the path.
  const auto segmentStart = [&](std::size_t e) {
    std::size_t s = e;
    while (s > begin && url[s - 1] != '/') --s;
    return s;
  };
  const std::size_t e3 = end;
  const std::size_t s3 = segmentStart(e3);
  // A leading letter leaves only the quadkey form, since the other forms need a digit first. A
  // failure in this branch therefore ends the search.
  if (s3 < e3 && IsLetter(url[s3])) {
    // a0231.jpeg: a letter, the quadkey, and nothing or an image's extension.
    std::size_t e = s3 + 1;
    while (e < e3 && url[e] >= '0' && url[e] <= '3') ++e;
    // For "a0231.jpeg" e stops at the dot and the rest is a known extension. For "a0245.png" it
    // stops at the 4, and the segment is refused.
    const bool tail = e == e3 || (url[e] == '.' && IsImageExtension(url.substr(e + 1, e3 - e - 1)));
    if (e > s3 + 1 && tail) {
      const std::optional<TTileXyz> tile = DecodeQuadkey(url.substr(s3 + 1, e - s3 - 1));
      if (!tile) return std::nullopt;
      TTileMatch m;
      m.Tile = *tile;
      AddSpan(m, {s3 + 1, e}, 'q');
      return Finish(m);
    }
    return std::nullopt;
  }
  // A segment that starts the path has none before it, and s3 - 1 would leave the path or wrap
  // around at 0. The same holds for s2 below.
  if (s3 <= begin) return std::nullopt;
  const std::size_t e2 = s3 - 1;
  const std::size_t s2 = segmentStart(e2);
  if (s2 <= begin) return std::nullopt;
  const std::size_t e1 = s2 - 1;
  const std::size_t s1 = segmentStart(e1);

  const TValue last = LeadingDigits(url, s3, e3);
  if (!last.Found()) return std::nullopt;
  // A "wmts" segment before the three makes them matrix, row and column.
  bool wmts = false;
  // Compares whole segments before s1, so "/wmts/" counts and "/mywmts/" does not. The empty piece
  // ahead of the path's first '/' simply fails to match.
  for (std::size_t s = begin; s < s1;) {
    std::size_t e = s;
    while (e < s1 && url[e] != '/') ++e;
    if (EqualsNoCase(url.substr(s, e - s), "wmts")) {
      wmts = true;
      break;
    }
    s = e + 1;
  }
  TTileMatch m;
  if (wmts) {
    // The matrix may carry a prefix, so only its trailing digits are the zoom:
    // "/wmts/a/EPSG:3857:12/1343/2200.png" gives zoom 12, y 1343 and x 2200. The prefix stays in
    // the layer key.
    const TValue zDigits = TrailingDigits(url, {s1, e1});
    const std::optional<int> z = ParseZoom(zDigits.In(url));
    const std::optional<std::uint32_t> y = ParseCoordinate(url.substr(s2, e2 - s2));
    const std::optional<std::uint32_t> x = ParseCoordinate(last.In(url));
    if (!z || !x || !y) return std::nullopt;
    m.Tile = {*z, *x, *y};
    AddSpan(m, zDigits, 'z');
    AddSpan(m, {s2, e2}, 'y');
    AddSpan(m, last, 'x');
    return Finish(m);
  }
  // Here the whole segment must be digits; a prefix is accepted in the wmts form alone.
  const std::optional<int> z = ParseZoom(url.substr(s1, e1 - s1));
  const std::optional<std::uint32_t> x = ParseCoordinate(url.substr(s2, e2 - s2));
  const std::optional<std::uint32_t> y = ParseCoordinate(last.In(url));
  if (!z || !x || !y) return std::nullopt;
  m.Tile = {*z, *x, *y};
  AddSpan(m, {s1, e1}, 'z');
  AddSpan(m, {s2, e2}, 'x');
  AddSpan(m, last, 'y');
  return Finish(m);
}

// Cuts at the end only, so offsets into the result are also offsets into the caller's URL.
std::string_view WithoutFragment(std::string_view url) {
  const std::size_t hash = url.find('#');
  return hash == kNone ? url : url.substr(0, hash);
}

// Writes a layer key and, when asked, the template that reads the layer's URLs.
class TKeyWriter {
 public:
  // A null pattern means that only the key is wanted. Both outputs are emptied first, so a caller
  // can reuse them, and they must outlive the writer, which holds on to them.
  TKeyWriter(std::string& key, TLayerTemplate* pattern) : FKey(key), FPattern(pattern) {
    FKey.clear();
    if (FPattern != nullptr) {
      FPattern->Code.clear();
      FPattern->PathStart = 0;
    }
  }

  void Text(std::string_view text) {
    FKey.append(text);
    AddText(TLayerTemplate::TPart::Text, text);
  }
  // Host text, lower-cased here; the template compares it without regard to case.
  void Host(std::string_view text) {
    const std::size_t from = FKey.size();
    FKey.append(text);
    for (std::size_t i = from; i < FKey.size(); ++i) FKey[i] = LowerAscii(FKey[i]);
    // Passes on the folded text and not the original, because EqualsNoCase expects its second
    // argument in lower case when the template is read.
    AddText(TLayerTemplate::TPart::HostText, std::string_view(FKey).substr(from));
  }
  // The pieces after this do not join those before.
  void EndAuthority() {
    if (FPattern == nullptr) return;
    FPattern->PathStart = FPattern->Code.size();
    // Path text after a port would otherwise join the port's Text piece, which lies before
    // PathStart, and a reading from PathStart would miss it.
    FLastText = kNone;
  }
  // The key gets a readable "{x}", the template a single byte. The two can differ in detail: a
  // server number and a mirror letter are both "{s}" in the key but separate parts in the
  // template.
  void Placeholder(char name, TLayerTemplate::TPart part) {
    FKey += '{';
    FKey += name;
    FKey += '}';
    if (FPattern == nullptr) return;
    FPattern->Code += static_cast<char>(part);
    FLastText = kNone;
  }

 private:
  void AddText(TLayerTemplate::TPart part, std::string_view text) {
    if (FPattern == nullptr || text.empty()) return;
    std::string& code = FPattern->Code;
    // Text after text of the same kind joins it.
    if (FLastText == kNone || code[FLastText] != static_cast<char>(part)) {
      // A text piece is a kind byte, two length bytes and the text. The length starts as zero here
      // and is filled in below, by the same lines that extend a joined piece.
      FLastText = code.size();
      code += static_cast<char>(part);
      code += '\0';
      code += '\0';
    }
    const std::size_t length =
        (static_cast<unsigned char>(code[FLastText + 1]) |
         static_cast<std::size_t>(static_cast<unsigned char>(code[FLastText + 2])) << 8) +
        text.size();
    // Stores the low byte first: 3 bytes joined to 300 make 303, written as 0x2f and 0x01. Two
    // bytes limit a piece to 65535 bytes.
    code[FLastText + 1] = static_cast<char>(length & 0xff);
    code[FLastText + 2] = static_cast<char>(length >> 8);
    code.append(text);
  }

  std::string& FKey;
  TLayerTemplate* FPattern;
  std::size_t FLastText = kNone;  // where the last text piece begins in the code
};

// The host part of an authority: lower-cased, without "user@", server numbers merged.
void WriteAuthority(std::string_view authority, TKeyWriter& out) {
  // Searches from the back, so an '@' within the user part does not cut it short.
  const std::size_t at = authority.rfind('@');
  if (at != kNone) authority.remove_prefix(at + 1);
  std::size_t hostEnd = authority.size();
  // A bracketed IPv6 host has colons of its own, so the port can only begin after the ']'.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    hostEnd = close == kNone ? authority.size() : close + 1;
  } else {
    // Without a port find gives npos, and min turns that into the whole length.
    hostEnd = std::min(authority.find(':'), authority.size());
  }
  const std::string_view host = authority.substr(0, hostEnd);
  const std::string_view port = authority.substr(hostEnd);

  int labels = 1;
  bool numeric = !host.empty() && host.front() != '[';
  for (const char c : host) {
    if (c == '.')
      ++labels;
    else if (!IsDigit(c))
      numeric = false;
  }
  // Addresses in numbers stay whole, because their digits tell hosts apart, and a name of fewer
  // than three labels has nothing in front of the domain to merge.
  const bool merge = !numeric && !host.empty() && host.front() != '[' && labels >= 3;
  int label = 0;
  std::size_t start = 0;
  // The <= gives an empty host or an empty last label its one turn. After the last label start is
  // host.size() + 1, which ends the loop.
  while (start <= host.size()) {
    std::size_t stop = host.find('.', start);
    if (stop == kNone) stop = host.size();
    const std::string_view text = host.substr(start, stop - start);
    // "mt0", "khm12", "t3", "1": letters, then one or two digits, short of the domain's own two
    // labels. "a" to "d" in front: the usual a.tile / b.tile mirrors.
    std::size_t letters = 0;
    while (letters < text.size() && IsLetter(text[letters])) ++letters;
    const std::size_t digits = text.size() - letters;
    bool digitsOnly = digits > 0;
    for (std::size_t i = letters; i < text.size(); ++i) digitsOnly = digitsOnly && IsDigit(text[i]);
    // "mt0.tiles.example" becomes "mt{s}.tiles.example", while "mt123" in that place keeps its
    // number, having three digits. The ReadFrom case for Server must accept the same one or two
    // digits.
    const bool serverNumber =
        merge && label < labels - 2 && letters <= 8 && digitsOnly && digits <= 2;
    // "a.tile.example" and "b.tile.example" both become "{s}.tile.example"; "e.tile.example" keeps
    // its letter.
    const bool mirrorLetter = merge && label == 0 && text.size() == 1 &&
                              LowerAscii(text[0]) >= 'a' && LowerAscii(text[0]) <= 'd';
    if (label > 0) out.Host(".");
    if (mirrorLetter) {
      out.Placeholder('s', TLayerTemplate::TPart::MirrorLetter);
    } else {
      out.Host(text.substr(0, serverNumber ? letters : text.size()));
      if (serverNumber) out.Placeholder('s', TLayerTemplate::TPart::Server);
    }
    ++label;
    start = stop + 1;
  }
  out.Text(port);
}

// Spans are named 'z', 'x', 'y' or 'q', so the default is the quadkey.
TLayerTemplate::TPart PartOf(char name) {
  switch (name) {
    case 'z': return TLayerTemplate::TPart::Z;
    case 'x': return TLayerTemplate::TPart::X;
    case 'y': return TLayerTemplate::TPart::Y;
    default: return TLayerTemplate::TPart::Quadkey;
  }
}

// The digits at pos, at most max of them, within [0-9] or, for a quadkey, [0-3].
std::size_t DigitRun(std::string_view url, std::size_t pos, char highest) {
  // Counts the whole run; ReadFrom decides which lengths a number or a server part may have.
  std::size_t end = pos;
  while (end < url.size() && url[end] >= '0' && url[end] <= highest) ++end;
  return end - pos;
}

}  // namespace

std::optional<TTileMatch> MatchTile(std::string_view url) {
  url = WithoutFragment(url);
  // Measured after the fragment is dropped, so a long fragment does not rule a URL out.
  if (url.size() > kMaxTileUrlBytes) return std::nullopt;
  const TUrlParts parts = SplitUrl(url);
  const std::size_t pathBegin = parts.AuthorityEnd;
  const std::size_t pathEnd = parts.QueryBegin;

  TParams params;
  // Parameters in a last path segment ("/vt/lyrs=m&x=1&y=2&z=3"), then in the query.
  std::size_t lastSegment = pathEnd;
  while (lastSegment > pathBegin && url[lastSegment - 1] != '/') --lastSegment;
  bool segmentParams = false;
  for (std::size_t i = lastSegment; i < pathEnd && !segmentParams; ++i)
    segmentParams = url[i] == '=';
  // The segment is read before the query, and Take keeps the first value, so the segment wins
  // where both name the same parameter.
  if (segmentParams) ReadParams(url, lastSegment, pathEnd, params);
  if (pathEnd < parts.End) ReadParams(url, pathEnd + 1, parts.End, params);
  // Parameters that make no tile do not end the search: "/12/2200/1343.png?x=a" is still read from
  // its path.
  if (params.X.Found() || params.Matrix.Found() || params.Quadkey.Found()) {
    if (std::optional<TTileMatch> match = FromParams(url, params)) return match;
  }
  // A last segment with an '=' is taken as parameters alone and is not tried again as a file name.
  if (segmentParams) return std::nullopt;
  return FromPath(url, pathBegin, pathEnd);
}

void BuildLayerKey(std::string_view url, const TTileMatch& match, std::string& out) {
  BuildLayerKey(url, match, out, nullptr);
}

void BuildLayerKey(std::string_view url, const TTileMatch& match, std::string& key,
                   TLayerTemplate* pattern) {
  url = WithoutFragment(url);
  // Empties key at once, so url must not be a view of it.
  TKeyWriter out(key, pattern);
  const TUrlParts parts = SplitUrl(url);
  std::size_t pos = 0;
  // Without a scheme no part is known to be a host: the text is kept as written, capitals
  // included, and PathStart stays 0.
  if (parts.AuthorityBegin > 0) {
    out.Text(url.substr(0, parts.AuthorityBegin));
    WriteAuthority(url.substr(parts.AuthorityBegin, parts.AuthorityEnd - parts.AuthorityBegin),
                   out);
    out.EndAuthority();
    pos = parts.AuthorityEnd;
  }
  std::array<TTileMatch::TSpan, 3> spans = match.Spans;
  const auto count = static_cast<std::size_t>(match.SpanCount);
  // The text is copied from left to right, but spans arrive in order of meaning: "x=1&y=2&z=3" has
  // them as z, x, y.
  std::sort(spans.begin(), spans.begin() + static_cast<std::ptrdiff_t>(count),
            [](const auto& a, const auto& b) { return a.Begin < b.Begin; });
  for (std::size_t i = 0; i < count; ++i) {
    const TTileMatch::TSpan& span = spans[i];
    if (span.Begin < pos) continue;  // never, for a match of this URL
    out.Text(url.substr(pos, span.Begin - pos));
    out.Placeholder(span.Name, PartOf(span.Name));
    pos = span.End;
  }
  // Extension and query stay in the key, so URLs that differ there belong to different layers.
  out.Text(url.substr(pos));
}

namespace {

// Runs the template from codeStart against the URL from urlStart, moving through both together,
// and gives up at the first piece that does not fit. codeStart must be the first byte of a piece,
// as 0 and PathStart are.
std::optional<TTileXyz> ReadFrom(const TLayerTemplate& pattern, std::size_t codeStart,
                                 std::string_view url, std::size_t urlStart) {
  // No piece of a template holds a '#', so the reading stops at a fragment by itself.
  std::size_t pos = urlStart;
  std::uint64_t x = 0, y = 0, z = 0;
  std::string_view quadkey;
  bool hasQuadkey = false;
  const auto number = [&](std::uint64_t& value) {
    const std::size_t n = DigitRun(url, pos, '9');
    // Ten digits reach at most 9999999999, which 64 bits hold, so the sum cannot overflow before
    // it is compared with UINT32_MAX.
    if (n == 0 || n > 10) return false;
    value = 0;
    for (std::size_t i = 0; i < n; ++i)
      value = value * 10 + static_cast<unsigned>(url[pos + i] - '0');
    pos += n;
    return value <= UINT32_MAX;
  };
  const std::string_view code = pattern.Code;
  for (std::size_t c = codeStart; c < code.size();) {
    const auto part = static_cast<TLayerTemplate::TPart>(code[c++]);
    switch (part) {
      case TLayerTemplate::TPart::Text:
      case TLayerTemplate::TPart::HostText: {
        if (c + 2 > code.size()) return std::nullopt;
        // The low byte comes first, as AddText wrote it. The casts to unsigned char keep a byte
        // above 127 from turning negative.
        const std::size_t length = static_cast<unsigned char>(code[c]) |
                                   static_cast<std::size_t>(static_cast<unsigned char>(code[c + 1]))
                                       << 8;
        const std::string_view text = code.substr(c + 2, length);
        c += 2 + length;
        // substr clips at the end of the URL, so one that ends too early gives a shorter text and
        // fails the comparison.
        const std::string_view here = url.substr(pos, text.size());
        if (part == TLayerTemplate::TPart::Text ? here != text : !EqualsNoCase(here, text))
          return std::nullopt;
        pos += text.size();
        break;
      }
      case TLayerTemplate::TPart::Server: {
        const std::size_t n = DigitRun(url, pos, '9');
        if (n == 0 || n > 2) return std::nullopt;
        pos += n;
        break;
      }
      case TLayerTemplate::TPart::MirrorLetter:
        if (pos >= url.size() || LowerAscii(url[pos]) < 'a' || LowerAscii(url[pos]) > 'd')
          return std::nullopt;
        ++pos;
        break;
      case TLayerTemplate::TPart::Z:
        if (!number(z)) return std::nullopt;
        break;
      case TLayerTemplate::TPart::X:
        if (!number(x)) return std::nullopt;
        break;
      case TLayerTemplate::TPart::Y:
        if (!number(y)) return std::nullopt;
        break;
      case TLayerTemplate::TPart::Quadkey: {
        const std::size_t n = DigitRun(url, pos, '3');
        // The run may be empty here; it then decodes to zoom 0 and is refused after the loop.
        quadkey = url.substr(pos, n);
        hasQuadkey = true;
        pos += n;
        break;
      }
      default: return std::nullopt;
    }
  }
  // The URL must be used up, save for a fragment, or a longer URL of another layer would pass. pos
  // is then the length without the fragment, held to the same limit as in MatchTile.
  if ((pos != url.size() && url[pos] != '#') || pos > kMaxTileUrlBytes) return std::nullopt;
  if (hasQuadkey) {
    const std::optional<TTileXyz> decoded = DecodeQuadkey(quadkey);
    if (!decoded || decoded->Z == 0) return std::nullopt;
    return decoded;
  }
  // z can be as large as UINT32_MAX here, so it is limited before it is narrowed to int.
  if (z > static_cast<std::uint64_t>(kMaxTileZoom)) return std::nullopt;
  const TTileXyz tile{static_cast<int>(z), static_cast<std::uint32_t>(x),
                      static_cast<std::uint32_t>(y)};
  if (!Valid(tile)) return std::nullopt;
  return tile;
}

}  // namespace

std::optional<TTileXyz> ReadWithTemplate(const TLayerTemplate& pattern, std::string_view url) {
  return ReadFrom(pattern, 0, url, 0);
}

std::optional<TTileXyz> ReadPathWithTemplate(const TLayerTemplate& pattern, std::string_view url,
                                             std::size_t pathStart) {
  // A template without an authority has none to pass over.
  if (pattern.PathStart == 0) return ReadFrom(pattern, 0, url, 0);
  // pathStart is where the URL's authority ends. Nothing before it is compared, so the caller must
  // already know that the host belongs to this template.
  return ReadFrom(pattern, pattern.PathStart, url, pathStart);
}

std::size_t AuthorityEnd(std::string_view url) {
  // As SplitUrl finds it, in one pass that also stops at a fragment.
  std::size_t i = 0;
  while (i < url.size() && url[i] != '/' && url[i] != '?' && url[i] != '#') ++i;
  if (i == 0 || i + 1 >= url.size() || url[i] != '/' || url[i - 1] != ':' || url[i + 1] != '/')
    return 0;
  std::size_t end = i + 2;
  while (end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#') ++end;
  return end;
}

std::string_view RawAuthority(std::string_view url) {
  const std::size_t end = AuthorityEnd(url);
  if (end == 0) return {};
  // A non-zero end means that the first "//" is the one after the scheme, so find cannot fail.
  const std::size_t begin = url.find("//") + 2;
  // The user part and the letter case stay as written, unlike in a layer key.
  return url.substr(begin, end - begin);
}

std::optional<TTileAddress> RecognizeTile(std::string_view url) {
  const std::optional<TTileMatch> match = MatchTile(url);
  if (!match) return std::nullopt;
  TTileAddress address;
  address.Tile = match->Tile;
  BuildLayerKey(url, *match, address.LayerKey);
  return address;
}

// Each digit adds one zoom level, its low bit going to X and its high bit to Y. "213" takes x
// through 0, 1, 3 and y through 1, 2, 5, giving zoom 3, x 3, y 5. No digits give zoom 0, which
// callers that need a real quadkey must refuse.
std::optional<TTileXyz> DecodeQuadkey(std::string_view digits) {
  if (digits.size() > static_cast<std::size_t>(kMaxTileZoom)) return std::nullopt;
  TTileXyz tile;
  tile.Z = static_cast<int>(digits.size());
  for (const char c : digits) {
    if (c < '0' || c > '3') return std::nullopt;
    const auto d = static_cast<std::uint32_t>(c - '0');
    tile.X = (tile.X << 1) | (d & 1u);
    tile.Y = (tile.Y << 1) | (d >> 1);
  }
  return tile;
}

std::string EncodeQuadkey(const TTileXyz& tile) {
  // The zoom becomes the length of the text, so it must not be negative.
  std::string digits(static_cast<std::size_t>(tile.Z), '0');
  for (int i = 0; i < tile.Z; ++i) {
    // Takes the highest bit first, the reverse of DecodeQuadkey: x 3 (011) and y 5 (101) at zoom 3
    // give 2, 1, 3, which is "213".
    const int bit = tile.Z - 1 - i;
    digits[static_cast<std::size_t>(i)] =
        static_cast<char>('0' + ((tile.X >> bit) & 1u) + 2 * ((tile.Y >> bit) & 1u));
  }
  return digits;
}

bool TileIsUnder(const TTileXyz& tile, const TTileXyz& ancestor) {
  if (ancestor.Z < 0 || ancestor.Z > tile.Z) return false;
  // Dropping the extra bits gives the tile's ancestor at the lower zoom: x 13 at zoom 5 lies under
  // x 3 at zoom 3, as 13 >> 2 is 3. A tile counts as under itself.
  const int shift = tile.Z - ancestor.Z;
  // Widened to 64 bits because shifting a 32-bit value by 32 or more is undefined.
  return (std::uint64_t{tile.X} >> shift) == ancestor.X &&
         (std::uint64_t{tile.Y} >> shift) == ancestor.Y;
}

// World coordinates run from 0 to 1 across the map: 0 is 180 degrees west, 0.5 the zero meridian,
// 1 is 180 degrees east.
double LongitudeOf(double worldX) { return worldX * 360.0 - 180.0; }

double LatitudeOf(double worldY) {
  // World y counts from the north: 0 gives n = pi and about 85.05 degrees, 0.5 gives the equator,
  // 1 about -85.05 degrees.
  const double n = std::numbers::pi * (1.0 - 2.0 * worldY);
  return std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
}

double WorldXOf(double longitude) { return (longitude + 180.0) / 360.0; }

double WorldYOf(double latitude) {
  // The Mercator projection runs to infinity at the poles. At these limits the result is about 0
  // or 1, so higher latitudes land on the edge of the square map.
  const double limited = std::clamp(latitude, -85.05112878, 85.05112878);
  const double phi = limited * std::numbers::pi / 180.0;
  return (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0;
}

TLatLonBounds TileBounds(const TTileXyz& tile) {
  // The number of tiles along one side. East and south are the near edges of the next tile: zoom
  // 1, x 1, y 0 spans 0 to 180 degrees east and the equator to about 85.05 degrees north.
  const double side = std::ldexp(1.0, tile.Z);
  TLatLonBounds b;
  b.West = LongitudeOf(tile.X / side);
  b.East = LongitudeOf((tile.X + 1.0) / side);
  b.North = LatitudeOf(tile.Y / side);
  b.South = LatitudeOf((tile.Y + 1.0) / side);
  return b;
}

std::optional<int> TileZoomOf(std::string_view url) {
  // The zoom only: no layer key to build (the metrics ask this of every request started).
  const std::optional<TTileMatch> match = MatchTile(url);
  if (!match) return std::nullopt;
  // Zoom 0 is a real answer, as for "/0/0/0.png", so callers must test the optional and not the
  // number.
  return match->Tile.Z;
}
