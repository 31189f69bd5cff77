// SPDX-License-Identifier: GPL-3.0-or-later
#include "open_requests.h"

#include <algorithm>
#include <bit>

namespace {

// Entries of finished requests allowed beyond the open ones before a sweep.
constexpr std::size_t kOrderSlack = 1024;
// Places in a new table; it doubles while more than half would be taken.
constexpr std::size_t kFirstTableSize = 256;

}  // namespace

TOpenRequests::TOpenRequests(int capacity) : FCapacity(std::max(capacity, 1)) {
  FTable.resize(kFirstTableSize);
  FShift = 64 - std::countr_zero(kFirstTableSize);
}

std::size_t TOpenRequests::Home(std::int32_t id) const {
  // Fibonacci hashing: consecutive Ids spread over the whole table.
  return static_cast<std::size_t>(
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15ull) >>
      FShift);
}

std::size_t TOpenRequests::FindPlace(std::int32_t id) const {
  const std::size_t mask = FTable.size() - 1;
  for (std::size_t i = Home(id);; i = (i + 1) & mask) {
    const TOpen& open = FTable[i];
    if (open.Seq == 0) return FTable.size();
    if (open.Id == id) return i;
  }
}

void TOpenRequests::EraseAt(std::size_t place) {
  // Backward shift: later entries of the same run move up, so no tombstones build up.
  const std::size_t mask = FTable.size() - 1;
  std::size_t hole = place;
  for (std::size_t next = (hole + 1) & mask; FTable[next].Seq != 0; next = (next + 1) & mask) {
    const std::size_t home = Home(FTable[next].Id);
    const bool staysPut =
        hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (staysPut) continue;
    FTable[hole] = FTable[next];
    hole = next;
  }
  FTable[hole] = TOpen{};
  --FCount;
}

void TOpenRequests::Grow() {
  std::vector<TOpen> old(FTable.size() * 2);
  old.swap(FTable);
  --FShift;
  const std::size_t mask = FTable.size() - 1;
  for (const TOpen& open : old) {
    if (open.Seq == 0) continue;
    std::size_t i = Home(open.Id);
    while (FTable[i].Seq != 0) i = (i + 1) & mask;
    FTable[i] = open;
  }
}

void TOpenRequests::Start(std::int32_t id, THostHandle host) {
  const std::uint64_t seq = ++FSeq;
  std::size_t place = FindPlace(id);
  if (place == FTable.size()) {
    if (2 * (static_cast<std::size_t>(FCount) + 1) > FTable.size()) Grow();
    const std::size_t mask = FTable.size() - 1;
    place = Home(id);
    while (FTable[place].Seq != 0) place = (place + 1) & mask;
    ++FCount;
  }
  FTable[place] = {id, seq, host};
  FOrder.push_back({id, seq});
  while (FCount > FCapacity) DropOldest();
  TrimOrder();
}

std::optional<THostHandle> TOpenRequests::Finish(std::int32_t id) {
  const std::size_t place = FindPlace(id);
  if (place == FTable.size()) return std::nullopt;
  const THostHandle host = FTable[place].Host;
  EraseAt(place);
  return host;
}

void TOpenRequests::Clear() {
  std::fill(FTable.begin(), FTable.end(), TOpen{});
  FCount = 0;
  FOrder.clear();
  FOrderHead = 0;
}

int TOpenRequests::Count() const { return FCount; }

bool TOpenRequests::IsCurrent(const TOrderEntry& entry) const {
  const std::size_t place = FindPlace(entry.Id);
  return place != FTable.size() && FTable[place].Seq == entry.Seq;
}

void TOpenRequests::DropOldest() {
  while (FOrderHead < FOrder.size()) {
    const TOrderEntry entry = FOrder[FOrderHead++];
    if (IsCurrent(entry)) {
      EraseAt(FindPlace(entry.Id));
      return;
    }
  }
}

void TOpenRequests::TrimOrder() {
  const auto head = FOrder.begin() + static_cast<std::ptrdiff_t>(FOrderHead);
  if (FOrderHead > kOrderSlack && FOrderHead >= FOrder.size() - FOrderHead) {
    FOrder.erase(FOrder.begin(), head);
    FOrderHead = 0;
  }
  if (FOrder.size() - FOrderHead > 2 * static_cast<std::size_t>(FCount) + kOrderSlack) {
    const auto end =
        std::remove_if(FOrder.begin() + static_cast<std::ptrdiff_t>(FOrderHead), FOrder.end(),
                       [this](const TOrderEntry& e) { return !IsCurrent(e); });
    FOrder.erase(end, FOrder.end());
  }
}
