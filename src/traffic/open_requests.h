// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Requests started and not yet finished, by Id, with the host row each will count in and the time
// it started.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "host_table.h"

// More open requests than this and the oldest are forgotten: a server that never finishes some
// requests cannot grow the set without end.
inline constexpr int kMaxOpenRequests = 100000;

// What was kept of a request's start.
struct TOpenStart {
  THostHandle Host;
  std::int64_t StartMs = 0;  // on the caller's clock
};

class TOpenRequests {
 public:
  explicit TOpenRequests(int capacity = kMaxOpenRequests);
  TOpenRequests(const TOpenRequests&) = delete;
  TOpenRequests& operator=(const TOpenRequests&) = delete;

  // A second start of an open Id replaces the first, and counts as started now.
  void Start(std::int32_t id, THostHandle host, std::int64_t startMs = 0);
  // The start of the finished request; none when it was not seen or was forgotten.
  std::optional<TOpenStart> Finish(std::int32_t id);
  void Clear();
  // At most the capacity. Once it is exceeded the oldest sixteenth goes at once, so that a server
  // that keeps the set full costs a sweep per many starts, not per start.
  int Count() const;

 private:
  // One open request; Seq 0 marks a free place.
  struct TOpen {
    std::int32_t Id = 0;
    std::uint64_t Seq = 0;  // order of starts; tells a start from a later one of the same Id
    THostHandle Host;
    std::int64_t StartMs = 0;
  };

  // The server numbers its requests in turn, so a place per Id's low bits keeps the requests in
  // flight side by side: a start or a finish touches one cache line that is already warm.
  static std::size_t RecentPlace(std::int32_t id);

  // Requests pushed out of that ring by a later Id with the same low bits: long-running ones, or
  // Ids not given in turn. Open addressing with linear probing, at most half full.
  bool MayBeOlder(std::int32_t id) const;
  std::size_t OlderHome(std::int32_t id) const;
  std::size_t FindOlder(std::int32_t id) const;  // FOlder.size() when absent
  void InsertOlder(const TOpen& open);
  void EraseOlder(std::size_t place);
  void ClearOlder();
  void ForgetOldest();

  int FCapacity;
  std::uint64_t FSeq = 0;
  std::vector<TOpen> FRecent;
  int FRecentCount = 0;
  std::vector<TOpen> FOlder;  // a power of two long
  int FOlderCount = 0;
  int FOlderShift = 64;  // 64 - log2(FOlder.size())
  // Every Id in FOlder lies within; while Ids come in turn, a new one is above and the table is
  // not looked at.
  std::int32_t FOlderMinId = std::numeric_limits<std::int32_t>::max();
  std::int32_t FOlderMaxId = std::numeric_limits<std::int32_t>::min();
};
