// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Server events for the tests: a request started, a request finished, a STAT snapshot.
#include <cstdint>
#include <string>

#include "server_link/wire/wire_records.h"

inline TUrlData StartEvent(std::int32_t id, std::string url) {
  TUrlData d;
  d.Id = id;
  d.Url = std::move(url);
  return d;
}

// A finish without a URL or cached file of its own unless one is given.
inline TUrlData FinishEvent(std::int32_t id, std::uint16_t http, std::uint64_t inet,
                            std::uint64_t cache, std::uint32_t error = 0, std::string url = {},
                            std::string filePath = {}) {
  TUrlData d;
  d.Id = id;
  d.HttpCode = http;
  d.ErrorCode = error;
  d.InetBytes = inet;
  d.CacheBytes = cache;
  d.Url = std::move(url);
  d.FilePath = std::move(filePath);
  d.Finished = 1;
  return d;
}

inline TServerStat StatEvent(std::int64_t d1, std::int64_t d2, std::int64_t u1, std::int64_t u2,
                             std::int64_t r, std::int64_t w) {
  TServerStat s;
  s.CounterD1 = d1;
  s.CounterD2 = d2;
  s.CounterU1 = u1;
  s.CounterU2 = u2;
  s.CounterR = r;
  s.CounterW = w;
  return s;
}
