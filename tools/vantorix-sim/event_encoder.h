// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds the frames that the server sends: name, 0x00, int32 LE size, payload.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// Traffic counters of "STAT", in wire order.
struct TrafficCounters {
  std::int64_t D1 = 0;  // downloaded, tiles
  std::int64_t D2 = 0;  // downloaded, other web resources
  std::int64_t U1 = 0;  // uploaded, tiles
  std::int64_t U2 = 0;  // uploaded, other web resources
  std::int64_t R = 0;   // read from the cache
  std::int64_t W = 0;   // written to the cache
};

// The server's own settings, as "OPTIONS" reports them. Texts are Windows-1251 bytes.
struct ServerSettings {
  std::uint16_t ServerPort = 8008;
  std::uint8_t UpdateRoot = 1;
  std::uint8_t CacheOnly = 0;
  std::string TileCachePath = "/var/cache/vantorix/tiles";
  std::string FileCachePath = "/var/cache/vantorix/web";
  std::uint8_t TcWrite = 1;
  std::uint8_t TestTiles = 0;
  std::uint8_t AnyVersion = 1;
  std::int32_t MaxZoom = 17;
  std::uint16_t GuiPort = 0;
};

// One "URL_DATA" report. Url and Response are Windows-1251 bytes, FilePath UTF-8.
struct UrlReport {
  std::int32_t Id = 0;
  std::uint16_t HttpCode = 0;
  std::uint32_t ErrorCode = 0;
  std::string Url;
  std::int32_t Aux1 = 0;
  std::uint64_t InetBytes = 0;
  std::int32_t Aux2 = 0;
  std::int64_t Aux3 = 0;
  std::uint64_t CacheBytes = 0;
  std::int64_t Aux4 = 0;
  std::uint8_t Finished = 0;
  std::string Response;
  std::string FilePath;
};

std::string EncodeEvent(std::string_view name, std::string_view payload);

std::string StatPayload(const TrafficCounters& counters);
std::string VersionPayload(std::string_view version, std::string_view version2);
std::string OptionsPayload(const ServerSettings& settings);
std::string UrlDataPayload(const UrlReport& report);

// A frame whose size field is -1 and that carries nothing after it.
std::string MalformedEvent();

}  // namespace sim
