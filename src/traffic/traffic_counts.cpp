// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic_counts.h"

// Tallies finished requests and the server's totals over spans of time. AddFinished sorts one
// request through SourceOf and tests it with IsFailedRequest, and the operators then combine whole
// spans field by field. A status of 0 counts as a failure here.
bool IsFailedRequest(const TUrlData& data) {
  return data.HttpCode == 0 || data.HttpCode >= 400 || data.ErrorCode != 0;
}

TRequestSource SourceOf(const TUrlData& data) {
  const bool net = data.InetBytes > 0;
  const bool cache = data.CacheBytes > 0;
  if (net && cache) return TRequestSource::Both;
  if (net) return TRequestSource::Network;
  if (cache) return TRequestSource::Cache;
  return TRequestSource::None;
}

void TTrafficCounts::AddFinished(const TUrlData& data) {
  ++Requests;
  switch (SourceOf(data)) {
    case TRequestSource::Network: ++NetOnly; break;
    case TRequestSource::Cache: ++CacheOnly; break;
    case TRequestSource::Both: ++Both; break;
    // Without bytes from either side only Requests grows, so the three sources can sum to less.
    case TRequestSource::None: break;
  }
  // Independent of the source: a 404 with 500 network bytes raises NetOnly and Errors.
  if (IsFailedRequest(data)) ++Errors;
  NetBytes += data.InetBytes;
  CacheBytes += data.CacheBytes;
}

TTrafficCounts& TTrafficCounts::operator+=(const TTrafficCounts& other) {
  Requests += other.Requests;
  NetOnly += other.NetOnly;
  CacheOnly += other.CacheOnly;
  Both += other.Both;
  Errors += other.Errors;
  NetBytes += other.NetBytes;
  CacheBytes += other.CacheBytes;
  return *this;
}

// The fields are unsigned: subtract only what was added before, or they wrap.
TTrafficCounts& TTrafficCounts::operator-=(const TTrafficCounts& other) {
  Requests -= other.Requests;
  NetOnly -= other.NetOnly;
  CacheOnly -= other.CacheOnly;
  Both -= other.Both;
  Errors -= other.Errors;
  NetBytes -= other.NetBytes;
  CacheBytes -= other.CacheBytes;
  return *this;
}

TStatDelta& TStatDelta::operator+=(const TStatDelta& other) {
  D += other.D;
  U += other.U;
  R += other.R;
  W += other.W;
  Ms += other.Ms;
  return *this;
}
