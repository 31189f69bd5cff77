// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Requests started and not yet finished, by Id, with the host row each will count in.
#include <cstdint>
#include <optional>
#include <vector>

#include "host_table.h"

// More open requests than this and the oldest are forgotten: a server that never finishes some
// requests cannot grow the set without end.
inline constexpr int kMaxOpenRequests = 100000;

class TOpenRequests {
 public:
  explicit TOpenRequests(int capacity = kMaxOpenRequests);
  TOpenRequests(const TOpenRequests&) = delete;
  TOpenRequests& operator=(const TOpenRequests&) = delete;

  // A second start of an open Id replaces the first, and counts as started now.
  void Start(std::int32_t id, THostHandle host);
  // The host of the finished request; none when its start was not seen or was forgotten.
  std::optional<THostHandle> Finish(std::int32_t id);
  void Clear();
  int Count() const;

 private:
  // One open request; Seq 0 marks a free place.
  struct TOpen {
    std::int32_t Id = 0;
    std::uint64_t Seq = 0;  // tells a start from a later one of the same Id
    THostHandle Host;
  };
  struct TOrderEntry {
    std::int32_t Id = 0;
    std::uint64_t Seq = 0;
  };

  // Open addressing with linear probing: a find or an erase touches one or two cache lines and
  // never allocates, where a node-based map cost a good part of counting a request.
  std::size_t Home(std::int32_t id) const;
  std::size_t FindPlace(std::int32_t id) const;  // FTable.size() when absent
  void EraseAt(std::size_t place);
  void Grow();

  bool IsCurrent(const TOrderEntry& entry) const;
  void DropOldest();
  void TrimOrder();

  int FCapacity;
  std::uint64_t FSeq = 0;
  std::vector<TOpen> FTable;  // a power of two long, at most half full
  int FCount = 0;
  int FShift = 64;  // 64 - log2(FTable.size())
  // Starts in order, from FOrderHead; entries of finished requests are skipped when met and
  // swept out once they outnumber the open ones, which keeps the queue within twice the set.
  std::vector<TOrderEntry> FOrder;
  std::size_t FOrderHead = 0;
};
