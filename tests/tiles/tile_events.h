// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server events of the tile tests: a request started, a request finished.
#include <cstdint>
#include <string>

#include "server_link/wire/wire_records.h"

inline TUrlData StartEvent(std::int32_t id, std::string url) {
  TUrlData d;
  d.Id = id;
  d.Url = std::move(url);
  return d;
}

// A finish without a URL of its own unless one is given.
inline TUrlData FinishEvent(std::int32_t id, std::uint16_t http, std::uint64_t inet,
                            std::uint64_t cache, std::string filePath = {}, std::string url = {},
                            std::uint32_t error = 0) {
  TUrlData d;
  d.Id = id;
  d.HttpCode = http;
  d.ErrorCode = error;
  d.InetBytes = inet;
  d.CacheBytes = cache;
  d.FilePath = std::move(filePath);
  d.Url = std::move(url);
  d.Finished = 1;
  return d;
}
