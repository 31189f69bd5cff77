// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the server's tile requests add up to: per layer and zoom, and per distinct tile with the
// path of its newest cached file. Fed with every URL_DATA event; a request counts when it
// finishes, under the tile its start named (a finish whose start was not seen names its own).
//
// Tiles are kept with the coordinates their URL gives, whatever the layer's TMS mark says: the
// mark is applied where the tiles are placed on the map, so changing it costs nothing here.
//
// Memory is bounded. At most maxTiles distinct tiles are kept (a million take about 42 MB; never
// more than 2^20 - 2); beyond that Full() is true and new tiles count in the layer and zoom
// figures only. Layers past kMaxTileLayers share one row. A cached file's path is kept as its
// layer's pattern with the tile's numbers taken out ("…/map/{z}/{x}/{y}.png"), so most tiles cost
// no path of their own.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server_link/wire/wire_records.h"
#include "tile_address.h"

inline constexpr std::size_t kMaxTiles = 1'000'000;
inline constexpr std::size_t kMaxTileLayers = 1024;

// How a finished request went, as the monitor list colours it; an error wins over the sources.
enum class TTileOutcome : std::uint8_t { Network, Cache, Both, Error, None };
inline constexpr int kTileOutcomeCount = 5;
TTileOutcome OutcomeOf(const TUrlData& finished);

// One cache line: a count touches one line.
struct alignas(64) TZoomCounts {
  std::uint64_t Requests = 0;
  std::array<std::uint64_t, kTileOutcomeCount> ByOutcome{};
  std::uint64_t NetBytes = 0;
  std::uint64_t CacheBytes = 0;

  std::uint64_t Count(TTileOutcome outcome) const {
    return ByOutcome[static_cast<std::size_t>(outcome)];
  }
  // Requests served at least partly from the cache, over all; none without requests.
  std::optional<double> HitRatio() const;
  // Network and cache bytes together, at most 2^64 - 1.
  std::uint64_t Bytes() const;
  TZoomCounts& operator+=(const TZoomCounts& other);
  friend bool operator==(const TZoomCounts&, const TZoomCounts&) = default;
};

struct TTileLayer {
  std::string Key;       // empty for the shared row
  bool IsOther = false;  // the row of the layers past kMaxTileLayers
  std::array<TZoomCounts, kMaxTileZoom + 1> Zooms{};
  std::uint64_t DistinctTiles = 0;  // of the kept tiles
  TZoomCounts Total() const;
};

// One distinct tile: 32 bytes, two to a cache line.
struct alignas(32) TTileRecord {
  std::uint32_t X = 0;
  std::uint32_t Y = 0;                    // as the URL gives it
  std::array<std::uint32_t, 4> Counts{};  // network, cache, both, error; at most 2^32 - 1 each
  std::uint32_t Path = 0;                 // 0: none; see TTileStats::TilePath
  std::uint16_t LayerAndZoom = 0;         // layer << 6 | zoom
  std::uint16_t NoneCount = 0;            // finished with no bytes and no error; at most 65535

  static std::uint16_t Pack(std::uint16_t layer, int zoom) {
    return static_cast<std::uint16_t>(layer << 6 | zoom);
  }
  std::uint16_t Layer() const { return LayerAndZoom >> 6; }
  int Z() const { return LayerAndZoom & 63; }
  std::uint64_t Requests() const;
  std::uint32_t Count(TTileOutcome outcome) const {
    return outcome == TTileOutcome::None ? NoneCount : Counts[static_cast<std::size_t>(outcome)];
  }
  TTileXyz Tile() const { return {Z(), X, Y}; }
};
static_assert(sizeof(TTileRecord) == 32);
static_assert(kMaxTileLayers << 6 <= 65536, "a layer and a zoom share 16 bits");

// The tile index's hash under a seed. Every bit of the tile reaches the low bits that choose its
// place, and without the seed the server, which names the tiles, cannot tell which of them would
// share a place and pile them up there.
std::uint64_t TileIndexHash(std::uint64_t seed, std::uint16_t layer, const TTileXyz& tile);

class TTileStats {
 public:
  explicit TTileStats(std::size_t maxTiles = kMaxTiles);
  ~TTileStats();
  TTileStats(const TTileStats&) = delete;
  TTileStats& operator=(const TTileStats&) = delete;

  void HandleUrlData(const TUrlData& data);
  void HandleUrlDataBatch(const TUrlData* events, std::size_t count);
  // Forgets every count, tile and layer.
  void Clear();

  // Moves on with every change: a reader compares it with the one it last drew.
  std::uint64_t Generation() const { return FGeneration; }

  bool Full() const { return FFull; }
  std::size_t MaxTiles() const { return FMaxTiles; }
  std::size_t TileCount() const { return FTileCount; }
  const TTileRecord& Tile(std::size_t index) const {
    return FChunks[index >> kChunkShift][index & (kChunkSize - 1)];
  }
  // The tile of a layer at URL coordinates; none when it is not kept.
  std::optional<std::size_t> FindTile(std::uint16_t layer, const TTileXyz& tile) const;
  // The path of the tile's newest cached file (UTF-8); empty when none is known.
  std::string TilePath(const TTileRecord& record) const;

  std::size_t LayerCount() const { return FLayers.size(); }
  const TTileLayer& Layer(std::size_t index) const { return *FLayers[index]; }
  // Requests per zoom over every layer.
  std::array<TZoomCounts, kMaxTileZoom + 1> ZoomTotals() const;

  // What the kept tiles, layers and paths take, in bytes.
  std::size_t MemoryBytes() const;

 private:
  static constexpr int kChunkShift = 16;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkShift;
  static constexpr std::size_t kStartedPlaces = 4096;

  // A start's tile, by Id, until its finish comes: the finish needs no URL of its own.
  struct TStarted {
    std::int32_t Id = 0;
    std::uint8_t State = 0;  // 0 free, 1 a tile, 2 no tile
    std::uint8_t Z = 0;
    std::uint16_t Layer = 0;
    std::uint32_t X = 0;
    std::uint32_t Y = 0;
  };
  struct TStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  using TStringIndex = std::unordered_map<std::string, std::uint32_t, TStringHash, std::equal_to<>>;

  // The layer and tile of a URL; false when it names no tile.
  bool Recognise(std::string_view url, std::uint16_t& layer, TTileXyz& tile);
  std::uint16_t LayerOf(std::string_view key, const TLayerTemplate& pattern);
  static std::size_t AuthorityPlace(std::string_view authority);
  // candidate: a tile that may be this one (its index + 1), 0 for none.
  void Count(std::uint16_t layer, const TTileXyz& tile, std::uint64_t hash, std::uint32_t candidate,
             const TUrlData& finished);
  TTileRecord* FindOrAddTile(std::uint16_t layer, const TTileXyz& tile, std::uint64_t hash);
  std::uint64_t TileHash(std::uint16_t layer, const TTileXyz& tile) const {
    return TileIndexHash(FHashSeed, layer, tile);
  }
  // An index entry: the tile's place + 1 in its low bits (0: free), the top of its hash above.
  static constexpr std::uint32_t kIndexOfEntry = (1u << 20) - 1;
  static std::uint32_t TagOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32) & ~kIndexOfEntry;
  }
  void GrowIndex();
  void StorePath(TTileRecord& record, std::string_view path);

  std::size_t FMaxTiles;
  const std::uint64_t FHashSeed;
  std::uint64_t FGeneration = 0;
  bool FFull = false;

  std::vector<std::unique_ptr<TTileLayer>> FLayers;
  TStringIndex FLayerIndex;
  std::string FKey;  // the key being built, reused
  TLayerTemplate FPattern;
  // Each layer's template, and the layers lately seen at an authority as URLs spell it, in
  // places by a quick hash of it: a URL of a known layer is read in one pass, without its key.
  std::vector<TLayerTemplate> FTemplates;
  // One cache line each, "scheme://authority"; a longer one is read the long way.
  static constexpr std::size_t kAuthorityChars = 54;
  struct alignas(64) TAuthorityLayers {
    std::array<std::uint16_t, 4> Layers;
    bool Used = false;
    std::uint8_t Length = 0;
    char Text[kAuthorityChars];
    std::string_view Authority() const { return {Text, Length}; }
  };
  std::vector<TAuthorityLayers> FAuthorities;
  // Hashes of URLs lately found to name no tile, by their low bits: pages and scripts come again
  // and again. A URL whose hash a tile's shares is taken for no tile; at 64 bits, never by chance.
  std::vector<std::uint64_t> FNoTiles;

  std::vector<std::unique_ptr<TTileRecord[]>> FChunks;
  std::size_t FTileCount = 0;
  std::vector<std::uint32_t> FIndex;  // record index + 1; 0 empty. A power of two long
  std::size_t FIndexMask = 0;

  std::vector<TStarted> FStarted;

  std::vector<std::string> FPathPatterns;
  std::vector<std::uint32_t> FLastPattern;  // per layer: the pattern its last path had, + 1
  TStringIndex FPathPatternIndex;
  std::size_t FPathPatternBytes = 0;
  std::string FLiteralPaths;  // paths without a pattern: a 16-bit length, then the bytes
  std::string FPathBuffer;
};
