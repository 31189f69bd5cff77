// SPDX-License-Identifier: GPL-3.0-or-later
#include "tile_stats.h"

#include <QRandomGenerator>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

// Counts finished URL requests per layer, per zoom and per tile. A start event's URL is recognised
// as a tile or not, and the answer waits in a table placed by event Id; the finish picks it up, is
// queued with its hash and is then counted. Layers are small indices into several parallel arrays,
// while tile records live in fixed chunks found through an open-addressed index. File paths are
// kept as shared patterns where they spell the tile's numbers, else as literal text, and are
// rebuilt on request. Clear() empties these tables together, because they refer to each other by
// index.
constexpr std::uint32_t kLiteralPath = 0x80000000u;
// Paths that follow no pattern, and the patterns themselves, have room of their own; past it a
// tile keeps the path it had.
constexpr std::size_t kMaxLiteralPathBytes = 8u << 20;
constexpr std::size_t kMaxPathPatterns = 4096;
constexpr std::size_t kMaxPathPatternBytes = 1u << 20;
constexpr std::size_t kMaxPathBytes = 4096;
constexpr char kMark = '\x01';  // in a pattern: the next character names a number
constexpr std::size_t kFirstIndexSize = 1024;
// Places for the authorities of known layers: two that share one take turns, read the long way.
constexpr std::size_t kAuthorityPlaces = 1024;
// Ends the used slots of an authority's layer list, which fills from the front.
constexpr std::uint16_t kNoLayer = 0xffff;
constexpr std::size_t kNoTilePlaces = 1024;

// Compares with the room left before adding, so the sum stops at the maximum instead of wrapping
// to a small number.
void AddSaturating(std::uint64_t& sum, std::uint64_t value) {
  sum = value > std::numeric_limits<std::uint64_t>::max() - sum
            ? std::numeric_limits<std::uint64_t>::max()
            : sum + value;
}

void Increment(std::uint32_t& count) {
  if (count != std::numeric_limits<std::uint32_t>::max()) ++count;
}

// Twelve characters are enough for the ten digits of the largest value. The view points into the
// caller's buffer and holds only until that buffer is written again.
std::string_view Decimal(std::uint32_t value, char (&buffer)[12]) {
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

struct TRun {
  std::size_t Begin = 0;
  std::size_t End = 0;
  char Name = 0;  // 0: not taken
};

// The last digit run (whole, not part of a longer one) spelling value that no other name took.
TRun* LastRun(std::vector<TRun>& runs, std::string_view path, std::string_view value) {
  // Searched from the end, because directories earlier in the path may happen to hold the same
  // number as the tile part.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it)
    if (it->Name == 0 && path.substr(it->Begin, it->End - it->Begin) == value) return &*it;
  return nullptr;
}

// The quadkey of a tile into a buffer of its own: no allocation.
std::string_view QuadkeyText(const TTileRecord& tile, char (&buffer)[kMaxTileZoom]) {
  // The digits run from the highest bit down, each being the x bit plus twice the y bit. For z =
  // 3, x = 3 (011) and y = 5 (101) they are 2, 1, 3.
  const int zoom = tile.Z();
  for (int i = 0; i < zoom; ++i) {
    const int bit = zoom - 1 - i;
    buffer[i] = static_cast<char>('0' + ((tile.X >> bit) & 1u) + 2 * ((tile.Y >> bit) & 1u));
  }
  return {buffer, static_cast<std::size_t>(zoom)};
}

// Whether pattern, with the tile's numbers put in, spells path; in one pass, without building it.
bool PathFitsPattern(std::string_view path, std::string_view pattern, const TTileRecord& tile) {
  std::size_t pos = 0;
  std::size_t i = 0;
  while (i < pattern.size()) {
    std::size_t mark = pattern.find(kMark, i);
    // A mark with nothing after it is ordinary text, as TilePath() also reads it.
    if (mark == std::string_view::npos || mark + 1 == pattern.size()) mark = pattern.size();
    // Equality needs the full length, so after each successful comparison pos is still within the
    // path and the next substr cannot throw.
    if (path.substr(pos, mark - i) != pattern.substr(i, mark - i)) return false;
    pos += mark - i;
    if (mark == pattern.size()) break;
    char text[12];
    char quadkey[kMaxTileZoom];
    std::string_view number;
    switch (pattern[mark + 1]) {
      case 'z': number = Decimal(static_cast<std::uint32_t>(tile.Z()), text); break;
      case 'x': number = Decimal(tile.X, text); break;
      case 'y': number = Decimal(tile.Y, text); break;
      case 'q': number = QuadkeyText(tile, quadkey); break;
      default: return false;
    }
    if (path.substr(pos, number.size()) != number) return false;
    pos += number.size();
    i = mark + 2;
  }
  // Text left over in the path means it is a longer path than the pattern spells.
  return pos == path.size();
}

// The path with the tile's numbers marked, when it spells them all (z, x and y, or the quadkey).
bool BuildPathPattern(std::string_view path, const TTileRecord& tile, std::string& out) {
  // A path that already holds the mark character would be read back as if a number stood there, so
  // it can only be stored literally.
  if (path.find(kMark) != std::string_view::npos) return false;
  // Kept between calls to reuse its memory; the pointers taken into it below stay valid because
  // nothing is added once the runs are collected.
  thread_local std::vector<TRun> runs;
  runs.clear();
  for (std::size_t i = 0; i < path.size();) {
    if (path[i] < '0' || path[i] > '9') {
      ++i;
      continue;
    }
    std::size_t e = i;
    while (e < path.size() && path[e] >= '0' && path[e] <= '9') ++e;
    runs.push_back({i, e});
    i = e;
  }
  char yText[12], xText[12], zText[12];
  // Taken from the end in the order y, x, z, each run once. For z = 12, x = 7, y = 12, the path
  // "12/7/12.png" gives its last 12 to y, the 7 to x and the first 12 to z.
  TRun* y = LastRun(runs, path, Decimal(tile.Y, yText));
  if (y != nullptr) y->Name = 'y';
  TRun* x = y != nullptr ? LastRun(runs, path, Decimal(tile.X, xText)) : nullptr;
  if (x != nullptr) x->Name = 'x';
  TRun* z = x != nullptr ? LastRun(runs, path, Decimal(static_cast<std::uint32_t>(tile.Z()), zText))
                         : nullptr;
  if (z != nullptr) {
    z->Name = 'z';
  } else {
    // A failed try may have named y or x already. Those names must go, or the quadkey could miss
    // its run and the pattern would carry marks that do not belong to it.
    for (TRun& run : runs) run.Name = 0;
    const std::string quadkey = EncodeQuadkey(tile.Tile());
    TRun* q = tile.Z() > 0 ? LastRun(runs, path, quadkey) : nullptr;
    if (q == nullptr) return false;
    q->Name = 'q';
  }
  out.clear();
  std::size_t pos = 0;
  for (const TRun& run : runs) {
    // An unnamed run is not skipped over: pos stays where it was, so its digits are copied as
    // plain text with the next piece.
    if (run.Name == 0) continue;
    out.append(path.substr(pos, run.Begin - pos));
    out += kMark;
    out += run.Name;
    pos = run.End;
  }
  out.append(path.substr(pos));
  return true;
}

}  // namespace

TTileOutcome OutcomeOf(const TUrlData& finished) {
  // Errors are judged first, so a failed request that still moved bytes counts as an error and not
  // as network or cache.
  if (finished.HttpCode == 0 || finished.HttpCode >= 400 || finished.ErrorCode != 0)
    return TTileOutcome::Error;
  const bool inet = finished.InetBytes != 0;
  const bool cache = finished.CacheBytes != 0;
  if (inet && cache) return TTileOutcome::Both;
  if (inet) return TTileOutcome::Network;
  if (cache) return TTileOutcome::Cache;
  return TTileOutcome::None;
}

// Requests served partly from the cache count as hits. With 10 requests, 3 from the cache and 2
// from both, the ratio is 0.5; without requests there is no ratio, rather than 0.
std::optional<double> TZoomCounts::HitRatio() const {
  if (Requests == 0) return std::nullopt;
  return static_cast<double>(Count(TTileOutcome::Cache) + Count(TTileOutcome::Both)) /
         static_cast<double>(Requests);
}

std::uint64_t TZoomCounts::Bytes() const {
  std::uint64_t sum = NetBytes;
  AddSaturating(sum, CacheBytes);
  return sum;
}

TZoomCounts& TZoomCounts::operator+=(const TZoomCounts& other) {
  AddSaturating(Requests, other.Requests);
  for (std::size_t i = 0; i < ByOutcome.size(); ++i)
    AddSaturating(ByOutcome[i], other.ByOutcome[i]);
  AddSaturating(NetBytes, other.NetBytes);
  AddSaturating(CacheBytes, other.CacheBytes);
  return *this;
}

TZoomCounts TTileLayer::Total() const {
  TZoomCounts total;
  for (const TZoomCounts& zoom : Zooms) total += zoom;
  return total;
}

// Added up in 64 bits, so a few full 32-bit counters cannot overflow the sum.
std::uint64_t TTileRecord::Requests() const {
  std::uint64_t sum = NoneCount;
  for (const std::uint32_t count : Counts) sum += count;
  return sum;
}

// The cap is there because an index entry stores the tile's number plus one in its low bits, with
// 0 meaning a free place. The hash seed is drawn once and outlives Clear().
TTileStats::TTileStats(std::size_t maxTiles)
    : FMaxTiles(std::min<std::size_t>(maxTiles, kIndexOfEntry - 1)),
      FHashSeed(QRandomGenerator::system()->generate64()) {
  Clear();
}

TTileStats::~TTileStats() = default;

// The authority places, the started requests and the tile records all hold layer indices, so none
// of them may survive the layers. The generation moves on instead of restarting, so the emptied
// state has a number different from the one before it.
void TTileStats::Clear() {
  FLayers.clear();
  FLayerIndex.clear();
  FTemplates.clear();
  FAuthorities.assign(kAuthorityPlaces, TAuthorityLayers{});
  FLastPattern.clear();
  FNoTiles.assign(kNoTilePlaces, 0);
  FChunks.clear();
  FTileCount = 0;
  FFull = false;
  FIndex.assign(kFirstIndexSize, 0);
  FIndexMask = kFirstIndexSize - 1;
  FStarted.assign(kStartedPlaces, TStarted{});
  FPathPatterns.clear();
  FPathPatternIndex.clear();
  FPathPatternBytes = 0;
  FLiteralPaths.clear();
  FLiteralPaths.shrink_to_fit();
  ++FGeneration;
}

void TTileStats::HandleUrlData(const TUrlData& data) { HandleUrlDataBatch(&data, 1); }

void TTileStats::HandleUrlDataBatch(const TUrlData* events, std::size_t count) {
  // The finishes of a stretch of the batch are counted together: first the places of their
  // tiles in the index are fetched, then the tiles, and only then is each counted, so that the
  // reads from memory overlap instead of waiting one after another.
  constexpr std::size_t kStretch = 64;
  struct TFinish {
    const TUrlData* Event;
    std::uint16_t Layer;
    TTileXyz Tile;
    std::uint64_t Hash;
    std::uint32_t Candidate;  // the first tile whose tag matched, + 1; 0: none
  };
  std::array<TFinish, kStretch> finishes;
  std::size_t pending = 0;
  const auto countPending = [&] {
    for (std::size_t i = 0; i < pending; ++i) {
      TFinish& f = finishes[i];
      const std::uint32_t tag = TagOf(f.Hash);
      f.Candidate = 0;
      // Stops at the first matching tag without comparing the tile, since reading the tile here
      // would cause the very wait this pass avoids. Count() does the comparison.
      for (std::size_t place = f.Hash & FIndexMask;; place = (place + 1) & FIndexMask) {
        const std::uint32_t entry = FIndex[place];
        if ((entry & kIndexOfEntry) == 0) break;
        if ((entry & ~kIndexOfEntry) != tag) continue;
        f.Candidate = entry & kIndexOfEntry;
        __builtin_prefetch(&Tile(f.Candidate - 1));
        break;
      }
    }
    // Counting may add tiles and grow the index, which leaves the queued values usable: the hash
    // does not depend on the index size, and a candidate is a tile number, not a place. Two
    // finishes of one new tile both arrive without a candidate; the second then finds what the
    // first added.
    for (std::size_t i = 0; i < pending; ++i) {
      const TFinish& f = finishes[i];
      Count(f.Layer, f.Tile, f.Hash, f.Candidate, *f.Event);
    }
    pending = 0;
  };

  for (std::size_t i = 0; i < count; ++i) {
    const TUrlData& data = events[i];
    // Only the low bits of the Id choose the place, so a later request can overwrite an unfinished
    // one. The full Id is kept beside it to notice that.
    TStarted& started = FStarted[static_cast<std::uint32_t>(data.Id) & (kStartedPlaces - 1)];
    std::uint16_t layer = 0;
    TTileXyz tile;
    if (data.Finished == 0) {
      started.Id = data.Id;
      if (Recognise(data.Url, layer, tile)) {
        // Its finish will want the tile's place in the index: on its way from memory meanwhile.
        __builtin_prefetch(&FIndex[TileHash(layer, tile) & FIndexMask]);
        started.State = 1;
        started.Layer = layer;
        started.Z = static_cast<std::uint8_t>(tile.Z);
        started.X = tile.X;
        started.Y = tile.Y;
      } else {
        // Remembering that the URL is no tile spares its finish a second recognition. State 0
        // stands for an empty place.
        started.State = 2;
      }
      continue;
    }
    bool isTile = false;
    // The start's answer is used when it is still there, and its place is freed at once. A finish
    // whose start was overwritten or never seen falls back to its own URL, and without one it is
    // not counted.
    if (started.State != 0 && started.Id == data.Id) {
      isTile = started.State == 1;
      layer = started.Layer;
      tile = {started.Z, started.X, started.Y};
      started.State = 0;
    } else if (!data.Url.empty()) {
      isTile = Recognise(data.Url, layer, tile);
    }
    if (!isTile) continue;
    const std::uint64_t hash = TileHash(layer, tile);
    __builtin_prefetch(&FIndex[hash & FIndexMask]);
    __builtin_prefetch(&FLayers[layer]->Zooms[static_cast<std::size_t>(tile.Z)]);
    // The queue points into the caller's events, so it must be emptied before this call returns.
    finishes[pending++] = {&data, layer, tile, hash, 0};
    if (pending == kStretch) countPending();
  }
  // Counts the last stretch, which is usually not full.
  countPending();
}

std::size_t TTileStats::AuthorityPlace(std::string_view authority) {
  // Its length, the eight bytes after "http://" and its last eight: cheap, and enough to keep
  // servers apart ("mt0" to "mt3" differ in one byte, which the first eight of "http://mt0.…"
  // would miss).
  std::uint64_t head = 0, tail = 0;
  const std::size_t n = std::min<std::size_t>(authority.size(), 8);
  // Steps back for short authorities so that the copy never reads past the end: with 12 characters
  // it starts at 4 and takes the last eight, with 8 or fewer it starts at 0.
  const std::size_t from = std::min<std::size_t>(7, authority.size() - n);
  if (n > 0) {
    std::memcpy(&head, authority.data() + from, n);
    std::memcpy(&tail, authority.data() + authority.size() - n, n);
  }
  std::uint64_t h = (head ^ authority.size()) * 0x9E3779B97F4A7C15ull;
  h ^= tail * 0xC2B2AE3D27D4EB4Full;
  return static_cast<std::size_t>(h >> 40) & (kAuthorityPlaces - 1);
}

// Tries the cheapest way first: the templates of layers already seen with this authority, then the
// memory of URLs that were no tiles, and last the full match, whose result is remembered for the
// next URL. The layer and tile are meaningful only when it returns true.
bool TTileStats::Recognise(std::string_view url, std::uint16_t& layer, TTileXyz& tile) {
  // "scheme://authority" as the URL spells it: the layers seen with it need only read on from its
  // end, as their key's part before follows from it alone.
  const std::size_t pathStart = AuthorityEnd(url);
  const std::string_view authority = url.substr(0, pathStart);
  TAuthorityLayers& place = FAuthorities[AuthorityPlace(authority)];
  // Different authorities can share a place, so the whole text is compared before its layers are
  // trusted.
  const bool known = place.Used && place.Authority() == authority;
  if (known) {
    for (const std::uint16_t candidate : place.Layers) {
      if (candidate == kNoLayer) break;
      if (const std::optional<TTileXyz> read =
              ReadPathWithTemplate(FTemplates[candidate], url, pathStart)) {
        layer = candidate;
        tile = *read;
        return true;
      }
    }
  }
  // Setting the low bit keeps the hash from being 0, the value of an empty place.
  const std::uint64_t hash = std::hash<std::string_view>()(url) | 1;
  std::uint64_t& noTile = FNoTiles[hash & (kNoTilePlaces - 1)];
  if (noTile == hash) return false;
  const std::optional<TTileMatch> match = MatchTile(url);
  if (!match) {
    noTile = hash;
    return false;
  }
  BuildLayerKey(url, *match, FKey, &FPattern);
  layer = LayerOf(FKey, FPattern);
  tile = match->Tile;
  if (FLayers[layer]->IsOther) return true;  // its layers have no template of their own
  if (!known) {
    // An authority too long for the place's text is still recognised, but by the full match each
    // time.
    if (authority.size() > kAuthorityChars) return true;
    place.Used = true;
    place.Length = static_cast<std::uint8_t>(authority.size());
    if (!authority.empty()) std::memcpy(place.Text, authority.data(), authority.size());
    // The place may have belonged to another authority, whose layers must not be tried for this
    // one.
    place.Layers.fill(kNoLayer);
  }
  // Adds the layer once, in the first free slot. When all slots are taken it is left out, and its
  // URLs keep going through the full match.
  for (std::uint16_t& slot : place.Layers) {
    if (slot == layer) break;
    if (slot == kNoLayer) {
      slot = layer;
      break;
    }
  }
  return true;
}

// Returns the layer's index, adding the layer when its key is new. The shared row is made when
// only one place is left; it gets no entry in the key index, so later new keys come through here
// again and receive the same index.
std::uint16_t TTileStats::LayerOf(std::string_view key, const TLayerTemplate& pattern) {
  const auto found = FLayerIndex.find(key);
  if (found != FLayerIndex.end()) return static_cast<std::uint16_t>(found->second);
  if (FLayers.size() + 1 >= kMaxTileLayers) {
    // The last place is the shared row of every layer that found no place of its own.
    if (FLayers.size() + 1 == kMaxTileLayers) {
      auto other = std::make_unique<TTileLayer>();
      other->IsOther = true;
      FLayers.push_back(std::move(other));
      FTemplates.emplace_back();
      FLastPattern.push_back(0);
    }
    return static_cast<std::uint16_t>(kMaxTileLayers - 1);
  }
  auto layer = std::make_unique<TTileLayer>();
  layer->Key = std::string(key);
  const auto index = static_cast<std::uint32_t>(FLayers.size());
  // The key is copied into the index before the layer is moved away on the next line. The three
  // arrays after it must grow together, because one layer index is used for all of them.
  FLayerIndex.emplace(layer->Key, index);
  FLayers.push_back(std::move(layer));
  FTemplates.push_back(pattern);
  FLastPattern.push_back(0);
  return static_cast<std::uint16_t>(index);
}

// The zoom's totals are updated before the tile is looked up, so they stay complete even when the
// tile table is full and the request gets no record.
void TTileStats::Count(std::uint16_t layer, const TTileXyz& tile, std::uint64_t hash,
                       std::uint32_t candidate, const TUrlData& finished) {
  const TTileOutcome outcome = OutcomeOf(finished);
  TTileLayer& l = *FLayers[layer];
  TZoomCounts& zoom = l.Zooms[static_cast<std::size_t>(tile.Z)];
  AddSaturating(zoom.Requests, 1);
  AddSaturating(zoom.ByOutcome[static_cast<std::size_t>(outcome)], 1);
  AddSaturating(zoom.NetBytes, finished.InetBytes);
  AddSaturating(zoom.CacheBytes, finished.CacheBytes);
  TTileRecord* record = nullptr;
  // The candidate matched by tag only, so its numbers, layer and zoom are compared here. If it is
  // another tile, the full search follows.
  if (candidate != 0) {
    TTileRecord& r = FChunks[(candidate - 1) >> kChunkShift][(candidate - 1) & (kChunkSize - 1)];
    if (r.X == tile.X && r.Y == tile.Y && r.LayerAndZoom == TTileRecord::Pack(layer, tile.Z))
      record = &r;
  }
  if (record == nullptr) record = FindOrAddTile(layer, tile, hash);
  if (record != nullptr) {
    // This outcome has a narrower counter of its own beside the array, and it too stops at its
    // maximum.
    if (outcome == TTileOutcome::None) {
      if (record->NoneCount != UINT16_MAX) ++record->NoneCount;
    } else {
      Increment(record->Counts[static_cast<std::size_t>(outcome)]);
    }
    // A finish without a file path leaves the path from an earlier one in place.
    if (!finished.FilePath.empty()) StorePath(*record, finished.FilePath);
  }
  ++FGeneration;
}

namespace {

// SplitMix64's finisher: a bijection in which every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 31);
}

}  // namespace

std::uint64_t TileIndexHash(std::uint64_t seed, std::uint16_t layer, const TTileXyz& tile) {
  // x fills the upper half and y the lower, so no two tiles of a zoom share this value: x = 1, y =
  // 2 gives 0x100000002.
  const std::uint64_t xy = (std::uint64_t{tile.X} << 32) | tile.Y;
  const std::uint64_t layerAndZoom = std::uint64_t{layer} << 8 | static_cast<std::uint64_t>(tile.Z);
  // Once is enough: without the seed the mixed half cannot be steered, and the layer and zoom,
  // a few thousand values, only shift it.
  return Mix(xy ^ seed) + layerAndZoom * 0x9E3779B97F4A7C15ull;
}

// Walks on from the hash's place until a free one shows that the tile is absent. The walk ends
// because at least half of the index is kept free, and tiles are never removed one by one, so no
// gap can hide a tile behind it.
std::optional<std::size_t> TTileStats::FindTile(std::uint16_t layer, const TTileXyz& tile) const {
  const std::uint64_t hash = TileHash(layer, tile);
  const std::uint32_t tag = TagOf(hash);
  for (std::size_t place = hash & FIndexMask;; place = (place + 1) & FIndexMask) {
    const std::uint32_t entry = FIndex[place];
    if ((entry & kIndexOfEntry) == 0) return std::nullopt;
    if ((entry & ~kIndexOfEntry) != tag) continue;
    const std::size_t index = (entry & kIndexOfEntry) - 1;
    const TTileRecord& r = Tile(index);
    if (r.X == tile.X && r.Y == tile.Y && r.LayerAndZoom == TTileRecord::Pack(layer, tile.Z))
      return index;
  }
}

TTileRecord* TTileStats::FindOrAddTile(std::uint16_t layer, const TTileXyz& tile,
                                       std::uint64_t hash) {
  // The index holds a few bits of each tile's hash beside its place: most tiles that share a run
  // of the index are passed over without reading them.
  const std::uint32_t tag = TagOf(hash);
  std::size_t place = hash & FIndexMask;
  for (;; place = (place + 1) & FIndexMask) {
    const std::uint32_t entry = FIndex[place];
    // Leaves place at the free entry where a new tile would go.
    if ((entry & kIndexOfEntry) == 0) break;
    if ((entry & ~kIndexOfEntry) != tag) continue;
    const std::size_t index = (entry & kIndexOfEntry) - 1;
    TTileRecord& r = FChunks[index >> kChunkShift][index & (kChunkSize - 1)];
    if (r.X == tile.X && r.Y == tile.Y && r.LayerAndZoom == TTileRecord::Pack(layer, tile.Z))
      return &r;
  }
  // Checked only after the search, so tiles already known are still found and counted when the
  // table is full.
  if (FTileCount >= FMaxTiles) {
    FFull = true;
    return nullptr;
  }
  // Keeps the index at most half full, so walks stay short: 1024 places take 512 tiles, and the
  // 513th doubles them. The free place found above belongs to the old size and has to be searched
  // again.
  if ((FTileCount + 1) * 2 > FIndex.size()) {
    GrowIndex();
    place = hash & FIndexMask;
    while ((FIndex[place] & kIndexOfEntry) != 0) place = (place + 1) & FIndexMask;
  }
  const std::size_t index = FTileCount++;
  // True just when the new tile is the first of a chunk. Existing chunks never move, so references
  // to records stay good while tiles are added.
  if ((index >> kChunkShift) == FChunks.size())
    FChunks.push_back(std::make_unique<TTileRecord[]>(kChunkSize));
  TTileRecord& r = FChunks[index >> kChunkShift][index & (kChunkSize - 1)];
  r = TTileRecord{};
  r.X = tile.X;
  r.Y = tile.Y;
  r.LayerAndZoom = TTileRecord::Pack(layer, tile.Z);
  // The number is stored plus one, so that the first tile's entry is not taken for a free place.
  FIndex[place] = tag | static_cast<std::uint32_t>(index + 1);
  ++FLayers[layer]->DistinctTiles;
  return &r;
}

// Rebuilds the entries from the records, since an entry keeps only part of the hash. The tiles are
// known to differ, so each takes the first free place without any comparison.
void TTileStats::GrowIndex() {
  FIndex.assign(FIndex.size() * 2, 0);
  FIndexMask = FIndex.size() - 1;
  for (std::size_t i = 0; i < FTileCount; ++i) {
    const TTileRecord& r = Tile(i);
    const std::uint64_t hash = TileHash(r.Layer(), r.Tile());
    std::size_t place = hash & FIndexMask;
    while ((FIndex[place] & kIndexOfEntry) != 0) place = (place + 1) & FIndexMask;
    FIndex[place] = TagOf(hash) | static_cast<std::uint32_t>(i + 1);
  }
}

// A record's Path is 0 for none, the top bit plus an offset for literal text, or a pattern's
// number plus one. The last pattern of the layer is tried first, then a known or new pattern, then
// literal text; a path that finds no room leaves the record as it was.
void TTileStats::StorePath(TTileRecord& record, std::string_view path) {
  if (path.size() > kMaxPathBytes) return;
  // Most paths follow the pattern their layer's last one had.
  std::uint32_t& last = FLastPattern[record.Layer()];
  if (last != 0 && PathFitsPattern(path, FPathPatterns[last - 1], record)) {
    record.Path = last;
    return;
  }
  if (BuildPathPattern(path, record, FPathBuffer)) {
    const auto found = FPathPatternIndex.find(std::string_view(FPathBuffer));
    if (found != FPathPatternIndex.end()) {
      // Also becomes the layer's last pattern, so the next path of the same form takes the short
      // way.
      record.Path = last = found->second + 1;
      return;
    }
    // Once either limit is reached, known patterns still serve, and a path of a new form goes on
    // to the literal text.
    if (FPathPatterns.size() < kMaxPathPatterns &&
        FPathPatternBytes + FPathBuffer.size() <= kMaxPathPatternBytes) {
      const auto index = static_cast<std::uint32_t>(FPathPatterns.size());
      FPathPatterns.push_back(FPathBuffer);
      FPathPatternIndex.emplace(FPathBuffer, index);
      FPathPatternBytes += FPathBuffer.size();
      record.Path = last = index + 1;
      return;
    }
  }
  // The same path again costs nothing more.
  if ((record.Path & kLiteralPath) != 0 && TilePath(record) == path) return;
  // The two extra bytes hold the length. The limit keeps offsets far below the top bit that marks
  // a literal path.
  if (FLiteralPaths.size() + path.size() + 2 > kMaxLiteralPathBytes) return;
  const auto offset = static_cast<std::uint32_t>(FLiteralPaths.size());
  // Low byte first: a path of 4096 bytes is stored with the length bytes 0x00 and 0x10.
  FLiteralPaths += static_cast<char>(path.size() & 0xff);
  FLiteralPaths += static_cast<char>(path.size() >> 8);
  FLiteralPaths.append(path);
  record.Path = kLiteralPath | offset;
}

std::string TTileStats::TilePath(const TTileRecord& record) const {
  if (record.Path == 0) return {};
  if ((record.Path & kLiteralPath) != 0) {
    const std::size_t offset = record.Path & ~kLiteralPath;
    // The cast to unsigned char matters where char is signed: a length byte of 200 would otherwise
    // turn negative and spoil the size.
    const std::size_t size =
        static_cast<unsigned char>(FLiteralPaths[offset]) |
        static_cast<std::size_t>(static_cast<unsigned char>(FLiteralPaths[offset + 1])) << 8;
    return FLiteralPaths.substr(offset + 2, size);
  }
  const std::string& pattern = FPathPatterns[record.Path - 1];
  std::string path;
  path.reserve(pattern.size() + 16);
  char text[12];
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Copies plain text, including a mark that ends the pattern; after any other mark the next
    // character selects the number to put in.
    if (pattern[i] != kMark || i + 1 == pattern.size()) {
      path += pattern[i];
      continue;
    }
    switch (pattern[++i]) {
      case 'z': path.append(Decimal(static_cast<std::uint32_t>(record.Z()), text)); break;
      case 'x': path.append(Decimal(record.X, text)); break;
      case 'y': path.append(Decimal(record.Y, text)); break;
      case 'q': path.append(EncodeQuadkey(record.Tile())); break;
      default: break;
    }
  }
  return path;
}

// Adds up every layer, the shared row included, so the totals also cover requests whose layer
// found no place of its own.
std::array<TZoomCounts, kMaxTileZoom + 1> TTileStats::ZoomTotals() const {
  std::array<TZoomCounts, kMaxTileZoom + 1> totals{};
  for (const auto& layer : FLayers)
    for (std::size_t z = 0; z < totals.size(); ++z) totals[z] += layer->Zooms[z];
  return totals;
}

// An estimate: chunks count in full from their first tile on, and strings and vectors by what they
// reserve where that is asked.
std::size_t TTileStats::MemoryBytes() const {
  std::size_t bytes = FChunks.size() * kChunkSize * sizeof(TTileRecord);
  bytes += FIndex.capacity() * sizeof(std::uint32_t);
  bytes += FLayers.size() * sizeof(TTileLayer);
  for (const auto& layer : FLayers) bytes += layer->Key.capacity() * 2;  // and its index entry
  bytes += FStarted.capacity() * sizeof(TStarted);
  // Pattern text counts twice because it is held both in the list and as the key of its index.
  bytes += FPathPatternBytes * 2 + FLiteralPaths.capacity();
  return bytes;
}
