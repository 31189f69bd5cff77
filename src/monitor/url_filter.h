// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which requests the monitor list shows: the words of the filter box and the quick toggles.
// No widgets here, so the grammar and the combination rules are tested on their own.
//
// The box holds words separated by blanks; all of them must match:
//   word        the URL contains it (case-insensitive)
//   -word       the URL does not contain it
//   host:TEXT   the URL's host contains TEXT
//   code:404    a finished request answered 404; code:4xx any 4.. answer (any digit, then xx)
//   is:error, is:running, is:ready, is:net, is:cache, is:both   the toggles, in words
//   tile:12/2474/1282   a request for that map tile or any tile under it (TMS layers counted
//               from the south, as the Tiles page marks them)
//   z:12, z:10-14   a tile request at that zoom, or between the two (both included)
//   layer:TEXT  a tile request whose layer key contains TEXT (see tiles/tile_address.h)
// A word the grammar cannot read is plain text, never an error. The same word twice (in any case)
// counts once, and only the first kMaxTerms different words are used: each costs a look at every
// row the list holds.
#include <QString>
#include <QStringMatcher>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// The quick toggles, as bits. Within a group the ticked ones combine by OR; nothing ticked in a
// group sets no limit.
enum TStateToggle : unsigned { kShowRunning = 1, kShowReady = 2, kShowError = 4 };
enum TSourceToggle : unsigned { kFromNet = 1, kFromCache = 2, kFromBoth = 4 };

struct TFilterToggles {
  unsigned States = 0;   // TStateToggle bits
  unsigned Sources = 0;  // TSourceToggle bits; finished requests only
  friend bool operator==(const TFilterToggles&, const TFilterToggles&) = default;
};

// What the filter looks at in one request.
struct TFilterRow {
  QStringView Url;
  bool Finished = false;
  bool IsError = false;
  int HttpCode = 0;
  std::uint64_t InetBytes = 0;
  std::uint64_t CacheBytes = 0;
};

// The host of a URL: after "scheme://", without "user@", up to ':', '/', '?' or '#'; a URL
// without "://" up to its first '/'.
QStringView UrlHost(QStringView url);

class TUrlFilter {
 public:
  static constexpr int kMaxTerms = 32;

  TUrlFilter() = default;  // shows everything
  TUrlFilter(const QString& text, TFilterToggles toggles);

  // False when it would show every request: the list then behaves as without a filter.
  bool IsActive() const { return !FTerms.empty() || FToggles.States != 0 || FToggles.Sources != 0; }
  bool Matches(const TFilterRow& row) const;

  const QString& Text() const { return FText; }
  TFilterToggles Toggles() const { return FToggles; }
  // Different words past kMaxTerms, left out.
  int IgnoredTerms() const { return FIgnoredTerms; }

 private:
  enum class TKind {
    Contains,
    Excludes,
    Host,
    Code,
    CodeClass,
    States,
    Sources,
    Tile,
    Zoom,
    Layer
  };
  struct TTerm {
    TKind Kind;
    QString Text;
    int Number = 0;               // the code, the class digit, toggle bits, or the (lowest) zoom
    int Number2 = 0;              // the highest zoom
    std::uint32_t X = 0, Y = 0;   // the tile
    QStringMatcher Matcher = {};  // Contains and Excludes: Text, found in any case
  };
  static TTerm ParseWord(const QString& word);
  static std::optional<TTerm> ParseTileWord(const QString& word);
  static bool StatesMatch(unsigned states, const TFilterRow& row);
  static bool SourcesMatch(unsigned sources, const TFilterRow& row);

  QString FText;
  TFilterToggles FToggles;
  std::vector<TTerm> FTerms;
  int FIgnoredTerms = 0;
};
