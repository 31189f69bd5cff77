// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which map tile a request asks for, read from its URL alone, and the layer it belongs to.
//
// Recognised, first match wins:
//   WMTS KVP      parameters TileMatrix, TileRow, TileCol (any case); the matrix's last number
//                 is the zoom ("12", "EPSG:3857:12"); the row is y, the column x
//   query XYZ     parameters x, y and z (or zoom), any order and case
//   quadkey       a parameter quadkey or qk
//   WMTS REST     a path with a "wmts" segment (any case), ending …/{matrix}/{row}/{col}.ext
//   path XYZ      the last three path segments …/{z}/{x}/{y}, y with or without an extension
//   quadkey path  a last path segment of one letter and 1 to 32 digits 0 to 3: /tiles/a0231.jpeg
// Parameters are read from the query and from a last path segment that holds "=", as in
// "/vt/lyrs=m&x=1&y=2&z=3". A tile is one with 0 <= z <= 32 and 0 <= x, y < 2^z; anything else,
// however large its numbers, is no tile.
//
// The layer key is the URL with its coordinates replaced by {z}, {x}, {y} (or {q}), its host
// lower-cased and without "user@", server-number labels of the host merged ("mt0" and "mt3"
// both "mt{s}"), and the fragment dropped. Other parameters stay: lyrs=m and lyrs=s are two
// layers.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kMaxTileZoom = 32;
// Longer URLs are not looked at: no tile server needs them, and a huge URL must not cost a copy.
inline constexpr std::size_t kMaxTileUrlBytes = 4096;

struct TTileXyz {
  int Z = 0;
  std::uint32_t X = 0;
  std::uint32_t Y = 0;
  friend bool operator==(const TTileXyz&, const TTileXyz&) = default;
};

// Where a tile's coordinates stand in its URL.
struct TTileMatch {
  TTileXyz Tile;
  struct TSpan {
    std::uint32_t Begin = 0;
    std::uint32_t End = 0;
    char Name = 0;  // 'z', 'x', 'y' or 'q'
  };
  std::array<TSpan, 3> Spans{};
  int SpanCount = 0;
};

std::optional<TTileMatch> MatchTile(std::string_view url);

// The layer key of a URL that MatchTile matched, into out (its capacity is reused).
void BuildLayerKey(std::string_view url, const TTileMatch& match, std::string& out);

// A layer's URLs as pieces: exact text, host text (any case), a server number or mirror letter,
// and the coordinates. It reads a URL exactly when MatchTile and BuildLayerKey would give that
// URL the layer's key, and the same tile: more URLs of a known layer are read in one pass.
struct TLayerTemplate {
  enum class TPart : char {
    Text = 't',
    HostText = 'h',
    Server = 's',
    MirrorLetter = 'm',
    Z = 'z',
    X = 'x',
    Y = 'y',
    Quadkey = 'q'
  };
  // The pieces one after another, in one block: a part, and for the two texts a 16-bit length
  // (low byte first) and the text, host text lower-cased.
  std::string Code;
  // Where in Code the pieces after "scheme://authority" begin: the key's part before them
  // follows from the authority alone.
  std::size_t PathStart = 0;
};
// The key, and the template into pattern unless it is null.
void BuildLayerKey(std::string_view url, const TTileMatch& match, std::string& key,
                   TLayerTemplate* pattern);
// The tile of a URL the template reads; none when it does not read it.
std::optional<TTileXyz> ReadWithTemplate(const TLayerTemplate& pattern, std::string_view url);
// The same for a URL whose beginning up to pathStart ("scheme://authority", see AuthorityEnd) is
// known to be one that a URL of the layer had: only the rest is read.
std::optional<TTileXyz> ReadPathWithTemplate(const TLayerTemplate& pattern, std::string_view url,
                                             std::size_t pathStart);
// The authority as the URL spells it (after "scheme://", up to the path or query); empty
// without one.
std::string_view RawAuthority(std::string_view url);
// Where "scheme://authority" ends; 0 without a scheme.
std::size_t AuthorityEnd(std::string_view url);

struct TTileAddress {
  std::string LayerKey;
  TTileXyz Tile;
};
std::optional<TTileAddress> RecognizeTile(std::string_view url);
// The zoom of the tile a URL asks for; none when it asks for no tile.
std::optional<int> TileZoomOf(std::string_view url);

// y counted from the south, as TMS layers do, and back.
inline std::uint32_t FlipY(int z, std::uint32_t y) {
  return static_cast<std::uint32_t>((std::uint64_t{1} << z) - 1 - y);
}

// The tile a quadkey of digits 0 to 3 names; none when it has other characters or is longer than
// kMaxTileZoom. An empty quadkey is the one tile of zoom 0.
std::optional<TTileXyz> DecodeQuadkey(std::string_view digits);
std::string EncodeQuadkey(const TTileXyz& tile);

// True when tile lies in (or is) ancestor: ancestor.Z <= tile.Z and the tile's coordinates,
// shifted to the ancestor's zoom, are the ancestor's.
bool TileIsUnder(const TTileXyz& tile, const TTileXyz& ancestor);

// The bounds of a tile in degrees (Web Mercator).
struct TLatLonBounds {
  double North = 0, South = 0, West = 0, East = 0;
};
TLatLonBounds TileBounds(const TTileXyz& tile);
// Web Mercator: longitude and latitude of a point given as fractions of the world (0..1 each,
// y from the north).
double LongitudeOf(double worldX);
double LatitudeOf(double worldY);
double WorldXOf(double longitude);
double WorldYOf(double latitude);
