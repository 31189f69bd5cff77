// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Records of the server GUI protocol. Texts are UTF-8 inside the program; the wire carries
// 8-bit texts in the client's code page (see wire_codec.h), except FilePath, which is UTF-8.
#include <cstdint>
#include <string>

// One command (owned payload, as queued) or one received event.
struct TEventRec {
  std::string Name;                       // without the terminator
  const std::uint8_t* Payload = nullptr;  // null exactly when there is no payload
  std::int32_t PayloadSize = 0;
};

// The "STAT" payload, 48 bytes.
struct TServerStat {
  std::int64_t CounterD1 = 0;
  std::int64_t CounterD2 = 0;
  std::int64_t CounterU1 = 0;
  std::int64_t CounterU2 = 0;
  std::int64_t CounterR = 0;
  std::int64_t CounterW = 0;
  friend bool operator==(const TServerStat&, const TServerStat&) = default;
};
inline constexpr int kStatPayloadSize = 48;

// One "URL_DATA" event.
struct TUrlData {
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
  friend bool operator==(const TUrlData&, const TUrlData&) = default;
};

// One "OPTIONS" event.
struct TServerConfig {
  std::uint16_t ServerPort = 0;
  std::uint8_t UpdateRoot = 0;
  std::uint8_t CacheOnly = 0;
  std::string TileCachePath;
  std::string FileCachePath;
  std::uint8_t TcWrite = 0;
  std::uint8_t TestTiles = 0;
  std::uint8_t AnyVersion = 0;
  std::int32_t MaxZoom = 0;
  std::uint16_t GuiPort = 0;
  friend bool operator==(const TServerConfig&, const TServerConfig&) = default;
};
