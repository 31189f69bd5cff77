// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The URL data events of the monitor tests: a request started, a request finished.
#include <cstdint>
#include <string>

#include "server_link/wire/wire_records.h"

inline TUrlData StartEvent(std::int32_t id, std::string url = "http://tile.example/1.png") {
  TUrlData d;
  d.Id = id;
  d.Url = std::move(url);
  return d;
}

inline TUrlData FinishEvent(std::int32_t id, std::uint16_t http, std::uint32_t error = 0,
                            std::string response = "OK", std::uint64_t inet = 0,
                            std::uint64_t cache = 0, std::string path = {}) {
  TUrlData d;
  d.Id = id;
  d.HttpCode = http;
  d.ErrorCode = error;
  d.Response = std::move(response);
  d.InetBytes = inet;
  d.CacheBytes = cache;
  d.FilePath = std::move(path);
  d.Finished = 1;
  return d;
}
