// SPDX-License-Identifier: GPL-3.0-or-later
#include "open_requests.h"

#include <algorithm>

namespace {

// Entries of finished requests allowed beyond the open ones before a sweep.
constexpr std::size_t kOrderSlack = 1024;

}  // namespace

TOpenRequests::TOpenRequests(int capacity) : FCapacity(std::max(capacity, 1)) {}

void TOpenRequests::Start(std::int32_t id, THostHandle host) {
  const std::uint64_t seq = ++FSeq;
  FOpen[id] = {seq, host};
  FOrder.push_back({id, seq});
  while (static_cast<int>(FOpen.size()) > FCapacity) DropOldest();
  TrimOrder();
}

std::optional<THostHandle> TOpenRequests::Finish(std::int32_t id) {
  const auto it = FOpen.find(id);
  if (it == FOpen.end()) return std::nullopt;
  const THostHandle host = it->second.Host;
  FOpen.erase(it);
  return host;
}

void TOpenRequests::Clear() {
  FOpen.clear();
  FOrder.clear();
  FOrderHead = 0;
}

int TOpenRequests::Count() const { return static_cast<int>(FOpen.size()); }

bool TOpenRequests::IsCurrent(const TOrderEntry& entry) const {
  const auto it = FOpen.find(entry.Id);
  return it != FOpen.end() && it->second.Seq == entry.Seq;
}

void TOpenRequests::DropOldest() {
  while (FOrderHead < FOrder.size()) {
    const TOrderEntry entry = FOrder[FOrderHead++];
    if (IsCurrent(entry)) {
      FOpen.erase(entry.Id);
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
  if (FOrder.size() - FOrderHead > 2 * FOpen.size() + kOrderSlack) {
    const auto end =
        std::remove_if(FOrder.begin() + static_cast<std::ptrdiff_t>(FOrderHead), FOrder.end(),
                       [this](const TOrderEntry& e) { return !IsCurrent(e); });
    FOrder.erase(end, FOrder.end());
  }
}
