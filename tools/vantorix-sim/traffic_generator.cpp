// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic_generator.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "cp1251.h"

namespace sim {
namespace {

// Turns random draws into start and finish reports for simulated tile and web requests. Start
// picks an outcome, a resource and the sizes, returns the start report at once and parks the
// completed finish report in inFlight_, keyed by its due time. Next decides on each call whether
// to hand the earliest parked report to Finish or to call Start. Finish alone adds to counters_,
// so bytes count only once the finish report is made. File paths stay in UTF-8, while URLs and
// Russian response texts are converted to Windows-1251 on their way into a report.
constexpr std::size_t kBurstWindow = 4;
constexpr std::uint64_t kFourGiB = 4ULL << 30;

struct WebResource {
  const char* url;   // UTF-8 here, Windows-1251 on the wire
  const char* file;  // below the web cache, UTF-8
  std::int64_t minBytes;
  std::int64_t maxBytes;
};

constexpr std::array<WebResource, 8> kWeb = {{
    {"http://example-web.test/index.html", "example-web.test/index.html", 2000, 80000},
    {"https://static.example-web.test/js/app.3f9c2e.js", "static.example-web.test/js/app.3f9c2e.js",
     20000, 400000},
    {"https://static.example-web.test/css/site.css", "static.example-web.test/css/site.css", 3000,
     60000},
    {"http://example-web.test/images/logo.png", "example-web.test/images/logo.png", 1000, 60000},
    {"https://fonts.example-web.test/s/roboto/v30/regular.woff2",
     "fonts.example-web.test/s/roboto/v30/regular.woff2", 15000, 50000},
    {"http://ru.example-web.test/карты/обзор.html", "ru.example-web.test/карты/обзор.html", 4000,
     90000},
    {"https://api.example-web.test/v1/geocode?q=Москва",
     "api.example-web.test/v1/geocode_q=Москва.json", 300, 9000},
    {"http://ru.example-web.test/новости/2024/лента.xml",
     "ru.example-web.test/новости/2024/лента.xml", 8000, 120000},
}};

struct TileLayer {
  // {s} a server digit, {z} {x} {y} the tile, {q} its quadkey
  const char* url;   // UTF-8 here, Windows-1251 on the wire
  const char* file;  // below the tile cache, UTF-8
  TileStyle style;
  std::int64_t minBytes;
  std::int64_t maxBytes;
};

constexpr std::array<TileLayer, 6> kTiles = {{
    {"http://mt{s}.example-tiles.test/vt/lyrs=m&x={x}&y={y}&z={z}",
     "map/{z}/{x}/{y}.png",
     {0xf2efe9, 0xaad3df},
     3000,
     45000},
    {"http://khm{s}.example-tiles.test/kh/v=934&x={x}&y={y}&z={z}",
     "sat/{z}/{x}/{y}.jpg",
     {0x8fae6e, 0x5b84b1},
     10000,
     70000},
    {"https://tile.example-osm.test/{z}/{x}/{y}.png",
     "osm/{z}/{x}/{y}.png",
     {0xeae6dc, 0x9ecae1},
     2000,
     40000},
    {"http://maps.example-tiles.test/слой/схема/{z}/{x}/{y}.png",
     "схема/{z}/{x}/{y}.png",
     {0xfffbe6, 0xc6e2f5},
     2000,
     35000},
    {"https://wmts.example-maps.test/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=relief"
     "&STYLE=default&TILEMATRIXSET=GoogleMapsCompatible&TILEMATRIX=EPSG:3857:{z}&TILEROW={y}"
     "&TILECOL={x}&FORMAT=image/png",
     "relief/{z}/{y}/{x}.png",
     {0xd8c9a3, 0x8fb8d8},
     4000,
     50000},
    {"http://ecn.t{s}.example-tiles.test/tiles/a{q}.jpeg?g=1234",
     "aerial/{q}.jpeg",
     {0x9db17a, 0x6a8fb5},
     8000,
     60000},
}};

// One base-4 digit per zoom level, highest bit first: the x bit adds 1 and the y bit adds 2. For
// z=3, x=5 (101), y=3 (011) the digits are 1, 2, 3, giving "123". Zoom 0 gives an empty string.
std::string Quadkey(int z, std::int64_t x, std::int64_t y) {
  std::string digits;
  for (int bit = z - 1; bit >= 0; --bit)
    digits += static_cast<char>('0' + ((x >> bit) & 1) + 2 * ((y >> bit) & 1));
  return digits;
}

// The template with its placeholders filled in.
std::string Expand(std::string_view text, int server, int z, std::int64_t x, std::int64_t y) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a single character between braces counts as a placeholder; the bound on i + 2 keeps the
    // look-ahead inside the text. An unknown letter falls through to the plain copy below, so its
    // braces stay in the output.
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}') {
      switch (text[i + 1]) {
        case 's':
          out += std::to_string(server);
          // Skips the letter and the closing brace; the loop's own increment then steps past the
          // opening one. The continue applies to the for loop, so the copy after the switch is not
          // reached.
          i += 2;
          continue;
        case 'z':
          out += std::to_string(z);
          i += 2;
          continue;
        case 'x':
          out += std::to_string(x);
          i += 2;
          continue;
        case 'y':
          out += std::to_string(y);
          i += 2;
          continue;
        case 'q':
          out += Quadkey(z, x, y);
          i += 2;
          continue;
        default: break;
      }
    }
    out += text[i];
  }
  return out;
}

enum class Outcome {
  Cache,
  Network,
  Both,
  NotFound,
  Unavailable,
  Aborted,
  TimedOut,
  Huge,
  Endless
};

// The settings hold folders in Windows-1251 but rest is already UTF-8, so only the folder is
// converted. An empty folder gets no slash, which leaves rest as a relative path.
std::string JoinPath(const std::string& dirCp1251, std::string_view rest) {
  std::string dir = Cp1251ToUtf8(dirCp1251);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + std::string(rest);
}

}  // namespace

TrafficGenerator::TrafficGenerator(std::uint64_t seed) : rng_(seed) {}

// Both ends are inclusive, hence the size() - 1 at the table lookups, and low must not exceed
// high. All draws share rng_, so adding, dropping or reordering one changes everything generated
// after it for the same seed.
std::int64_t TrafficGenerator::Uniform(std::int64_t low, std::int64_t high) {
  return std::uniform_int_distribution<std::int64_t>(low, high)(rng_);
}

std::optional<UrlReport> TrafficGenerator::Next(Clock::time_point now,
                                                const ServerSettings& settings, bool burst) {
  const bool mayStart = startLimit_ == 0 || started_ < startLimit_;
  if (!inFlight_.empty()) {
    const auto first = inFlight_.begin();
    // The map is sorted by due time, so looking at the first entry is enough. In a burst the clock
    // is ignored: with three requests waiting another is started, with four the earliest finishes.
    // Once the start limit is reached, a burst drains the rest one per call.
    if (burst ? inFlight_.size() >= kBurstWindow || !mayStart : first->first <= now)
      return Finish(first);
  }
  if (!mayStart) return std::nullopt;
  return Start(now, settings);
}

UrlReport TrafficGenerator::Start(Clock::time_point now, const ServerSettings& settings) {
  ++started_;
  Pending p;
  UrlReport& f = p.finish;
  f.Id = nextId_;
  // Wraps to 1 instead of overflowing the signed value, so Ids stay positive.
  nextId_ = nextId_ == INT32_MAX ? 1 : nextId_ + 1;

  // The thresholds are cumulative: a roll from 67 to 76 gives Both, so that outcome has a 10
  // percent share. Changing one threshold also changes the share of the outcome after it.
  const std::int64_t roll = Uniform(0, 99);
  Outcome outcome = roll < 38   ? Outcome::Cache
                    : roll < 67 ? Outcome::Network
                    : roll < 77 ? Outcome::Both
                    : roll < 85 ? Outcome::NotFound
                    : roll < 88 ? Outcome::Unavailable
                    : roll < 92 ? Outcome::Aborted
                    : roll < 96 ? Outcome::TimedOut
                    : roll < 97 ? Outcome::Huge
                                : Outcome::Endless;
  if (settings.CacheOnly != 0 && outcome != Outcome::Cache && outcome != Outcome::Endless) {
    // Without the network a request is either in the cache or not there at all.
    outcome = outcome == Outcome::Both ? Outcome::Cache : Outcome::NotFound;
  }

  std::string url;
  std::string file;
  std::int64_t size = 0;
  // Has its own URL and leaves file and size unset, since its case below draws a byte count of its
  // own and names no file.
  if (outcome == Outcome::Huge) {
    p.kind = Kind::Web;
    url = "http://downloads.example-web.test/maps/planet-latest.osm.pbf";
  } else if (Uniform(0, 9) < 7) {
    p.kind = Kind::Tile;
    const TileLayer& layer = kTiles[static_cast<std::size_t>(Uniform(0, kTiles.size() - 1))];
    const int z = static_cast<int>(Uniform(3, 18));
    // There are 2^z tiles along each axis. At z=10 that is 1024, so x is centred on 618 and ranges
    // from 612 to 624. At low zooms the offset can leave the map, which the clamp prevents: at z=3
    // the range -2 to 10 becomes 0 to 7.
    const std::int64_t side = std::int64_t{1} << z;
    // Around one place, as a user browsing a map would ask.
    const auto x = static_cast<long long>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(side * 0.604) + Uniform(-6, 6), 0, side - 1));
    const auto y = static_cast<long long>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(side * 0.320) + Uniform(-6, 6), 0, side - 1));
    const std::string_view urlTemplate = layer.url;
    const int server =
        urlTemplate.find("{s}") != std::string_view::npos ? static_cast<int>(Uniform(0, 3)) : 0;
    url = Expand(urlTemplate, server, z, x, y);
    const std::string rest = Expand(layer.file, 0, z, x, y);
    if (tileFiles_.empty()) {
      file = JoinPath(settings.TileCachePath, rest);
    } else {
      file = tileFiles_ + "/" + rest;
      // The picture is only requested here; Finish draws it, and only if the outcome put a path
      // into the report.
      p.picture = {true, z, x, y, layer.style};
    }
    size = Uniform(layer.minBytes, layer.maxBytes);
  } else {
    p.kind = Kind::Web;
    const WebResource& res = kWeb[static_cast<std::size_t>(Uniform(0, kWeb.size() - 1))];
    url = res.url;
    file = JoinPath(settings.FileCachePath, res.file);
    size = Uniform(res.minBytes, res.maxBytes);
  }
  if (url.size() < urlLength_) {
    // The '#' goes in first, and the check above guarantees room for it, so the subtraction cannot
    // wrap below zero. A 60-byte URL padded to 100 gets '#' and 39 letters.
    url += '#';
    url.append(urlLength_ - url.size(), 'p');
  }
  f.Url = Utf8ToCp1251(url);
  f.Aux1 = static_cast<std::int32_t>(p.kind);
  f.Aux2 = static_cast<std::int32_t>(Uniform(1, 64));  // the HTTP client's connection
  f.Aux3 = std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count();

  // Copied before the outcome is filled in, so the start report shares Id, URL and the Aux values
  // set so far with its finish report but reveals nothing of the result.
  UrlReport start = f;
  start.Finished = 0;

  const bool network = outcome != Outcome::Cache;
  if (network) p.uploaded = Uniform(350, 900);
  std::int64_t latencyMs = 0;
  switch (outcome) {
    case Outcome::Cache:
      f.HttpCode = 200;
      f.Response = "OK";
      f.CacheBytes = static_cast<std::uint64_t>(size);
      f.FilePath = file;
      latencyMs = Uniform(2, 40);
      break;
    case Outcome::Network:
      f.HttpCode = 200;
      f.Response = "OK";
      f.InetBytes = static_cast<std::uint64_t>(size);
      p.written = settings.TcWrite != 0;
      // Without TcWrite nothing is stored, so the report names no file and no picture is drawn.
      // The Both case names its file regardless, because a cached copy already exists there.
      if (p.written) f.FilePath = file;
      latencyMs = Uniform(40, 900);
      break;
    case Outcome::Both:
      // A stale cached copy sent at once, then refreshed from the network.
      f.HttpCode = 200;
      f.Response = "OK";
      f.CacheBytes = static_cast<std::uint64_t>(size);
      // The refreshed copy may differ by up to a quarter either way: a size of 8000 gives 6000 to
      // 10000 bytes.
      f.InetBytes = static_cast<std::uint64_t>(size + Uniform(-size / 4, size / 4));
      p.written = settings.TcWrite != 0;
      f.FilePath = file;
      latencyMs = Uniform(40, 900);
      break;
    case Outcome::NotFound:
      f.HttpCode = 404;
      f.Response = "Not Found";
      f.InetBytes = settings.CacheOnly != 0 ? 0 : static_cast<std::uint64_t>(Uniform(150, 600));
      latencyMs = Uniform(20, 400);
      break;
    case Outcome::Unavailable:
      f.HttpCode = 503;
      f.Response = Utf8ToCp1251("Сервис недоступен");
      f.InetBytes = static_cast<std::uint64_t>(Uniform(150, 600));
      latencyMs = Uniform(20, 400);
      break;
    case Outcome::Aborted:
      f.ErrorCode = 10053;
      f.Response = Uniform(0, 1) == 0
                       ? std::string("Software caused connection abort")
                       : Utf8ToCp1251("Программа на этом компьютере разорвала подключение");
      // At most half of the size drawn for the resource, as the transfer broke off part way.
      f.InetBytes = static_cast<std::uint64_t>(Uniform(0, size / 2));
      latencyMs = Uniform(100, 1500);
      break;
    case Outcome::TimedOut:
      f.ErrorCode = 10060;
      f.Response = Utf8ToCp1251("Превышено время ожидания подключения");
      latencyMs = Uniform(1000, 3000);
      break;
    case Outcome::Huge:
      f.HttpCode = 200;
      f.Response = "OK";
      // Always above 4 GiB, so the count never fits in 32 bits and exercises the 64-bit path.
      f.InetBytes = kFourGiB + static_cast<std::uint64_t>(Uniform(1, 3LL << 30));
      latencyMs = Uniform(2000, 5000);
      break;
    // Returns before p is stored, so the request counts as started but never as finished, and it
    // takes no place in the burst window.
    case Outcome::Endless: return start;  // never finishes
  }
  f.Finished = 1;
  f.Aux4 = latencyMs;
  // f refers into p, so its last fields must be set before this move. A multimap is needed because
  // two requests may fall due at the same instant.
  inFlight_.emplace(now + std::chrono::milliseconds(latencyMs), std::move(p));
  return start;
}

void TrafficGenerator::SetTileFiles(const std::string& folder) {
  // Trailing slashes are dropped because Start adds its own separator; a lone "/" is kept.
  tileFiles_ = folder;
  while (tileFiles_.size() > 1 && tileFiles_.back() == '/') tileFiles_.pop_back();
}

void TrafficGenerator::WritePicture(const std::string& path, const Picture& picture) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return;  // the same tile looks the same every time
  std::string error;
  // The write is attempted every time, but only the first failure is printed, so an unwritable
  // folder does not flood stderr.
  if (!WriteTilePicture(path, picture.z, picture.x, picture.y, picture.style, error) &&
      !pictureErrorShown_) {
    pictureErrorShown_ = true;
    std::fprintf(stderr, "vantorix-sim: %s\n", error.c_str());
  }
}

UrlReport TrafficGenerator::Finish(std::multimap<Clock::time_point, Pending>::iterator it) {
  // Moved out before the erase, which destroys the element and invalidates the iterator.
  Pending p = std::move(it->second);
  inFlight_.erase(it);
  ++finished_;
  const auto inet = static_cast<std::int64_t>(p.finish.InetBytes);
  if (p.kind == Kind::Tile) {
    counters_.D1 += inet;
    counters_.U1 += p.uploaded;
  } else {
    counters_.D2 += inet;
    counters_.U2 += p.uploaded;
  }
  counters_.R += static_cast<std::int64_t>(p.finish.CacheBytes);
  // For a tile in the Both case with 8000 cached and 9000 network bytes and TcWrite on, D1 and W
  // grow by 9000 and R by 8000.
  if (p.written) counters_.W += inet;
  // The file that the report names is there by the time the report goes out.
  if (p.picture.wanted && !p.finish.FilePath.empty()) WritePicture(p.finish.FilePath, p.picture);
  // The explicit move is needed because a member of a local object is not moved implicitly on
  // return.
  return std::move(p.finish);
}

}  // namespace sim
