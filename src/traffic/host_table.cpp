// SPDX-License-Identifier: GPL-3.0-or-later
#include "host_table.h"

#include <algorithm>
#include <cstring>

#include "url_host.h"

namespace {

// Fewest requests first; among equals, fewest bytes.
bool LessBusy(const THostCounts& a, const THostCounts& b) {
  if (a.Requests != b.Requests) return a.Requests < b.Requests;
  __extension__ using TUInt128 = unsigned __int128;
  // Added in 128 bits so that the sum of the two counters does not wrap.
  return static_cast<TUInt128>(a.NetBytes) + a.CacheBytes <
         static_cast<TUInt128>(b.NetBytes) + b.CacheBytes;
}

void CutAtCharBoundary(std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  // Steps back over UTF-8 continuation bytes to the start of a character. Cutting "abcé", five
  // bytes, to four leaves "abc", not half of the last letter.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

}  // namespace

THostCounts& THostCounts::operator+=(const THostCounts& other) {
  Requests += other.Requests;
  Errors += other.Errors;
  NetBytes += other.NetBytes;
  CacheBytes += other.CacheBytes;
  return *this;
}

std::optional<double> THostRow::HitRatioBytes() const {
  const double net = static_cast<double>(Counts.NetBytes);
  const double cache = static_cast<double>(Counts.CacheBytes);
  // Without bytes there is no ratio, and the division would be zero by zero.
  if (net + cache <= 0) return std::nullopt;
  return cache / (net + cache);
}

THostTable::THostTable(int capacity) : FCapacity(std::max(capacity, 4)) {
  FSlots.reserve(static_cast<std::size_t>(FCapacity));
  FFreeSlots.reserve(static_cast<std::size_t>(FCapacity));
  FFoldScratch.reserve(static_cast<std::size_t>(FCapacity));
  FIndex.reserve(static_cast<std::size_t>(FCapacity));
  FKey.reserve(kMaxHostKeyBytes + 1);
}

std::size_t THostTable::RecentIndex(std::string_view authority) {
  // The length and the first and last eight bytes tell a few dozen hosts apart well enough.
  std::uint64_t head = 0, tail = 0;
  // A text shorter than eight bytes fills only part of head and tail, and the rest stays zero;
  // both then hold the same bytes.
  const std::size_t n = std::min<std::size_t>(authority.size(), 8);
  std::memcpy(&head, authority.data(), n);
  std::memcpy(&tail, authority.data() + authority.size() - n, n);
  const std::uint64_t mixed =
      (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ authority.size();
  // Keeps the top kRecentBits bits of the product, so the result is below 2 to the power of
  // kRecentBits.
  return static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits));
}

bool THostTable::IsLive(THostHandle handle) const {
  if (handle.Slot < 0) return true;  // "(other)" never goes
  const TSlot& slot = FSlots[static_cast<std::size_t>(handle.Slot)];
  // The slot may have been given to another host since; the generation tells the two apart.
  return slot.Used && slot.Generation == handle.Generation;
}

// Looks first in a small cache keyed by the authority as it stands in the URL, which spares
// repeated requests HostOfUrl and the index lookup. Folding does not clear the cache; IsLive
// rejects an entry whose slot was emptied or reused.
THostHandle THostTable::Resolve(std::string_view url) {
  const std::optional<std::string_view> authority = AuthorityOfUrl(url);
  if (!authority || authority->empty() || authority->size() > kMaxRecentAuthority) {
    HostOfUrl(url, FKey);
    return ResolveHost();
  }
  TRecent& recent = FRecent[RecentIndex(*authority)];
  if (recent.Used && recent.Authority == *authority && IsLive(recent.Handle)) return recent.Handle;
  HostOfUrl(url, FKey);
  const THostHandle handle = ResolveHost();
  recent.Authority.assign(*authority);  // reuses its capacity
  recent.Handle = handle;
  recent.Used = true;
  return handle;
}

// Works on FKey, which the caller must have filled through HostOfUrl.
THostHandle THostTable::ResolveHost() {
  // Shortened before the lookup, so that searching and inserting use the same key.
  CutAtCharBoundary(FKey, kMaxHostKeyBytes);
  if (FKey.empty()) return {};
  if (auto it = FIndex.find(std::string_view(FKey)); it != FIndex.end()) {
    const TSlot& slot = FSlots[static_cast<std::size_t>(it->second)];
    return {it->second, slot.Generation};
  }
  // Folding comes before a slot is taken and leaves free ones behind, so FSlots never grows past
  // FCapacity.
  if (static_cast<int>(FIndex.size()) >= FCapacity) FoldLeastBusy();
  std::int32_t slotIndex;
  if (!FFreeSlots.empty()) {
    slotIndex = FFreeSlots.back();
    FFreeSlots.pop_back();
  } else {
    slotIndex = static_cast<std::int32_t>(FSlots.size());
    FSlots.emplace_back();
  }
  const auto node = FIndex.emplace(FKey, slotIndex).first;
  TSlot& slot = FSlots[static_cast<std::size_t>(slotIndex)];
  // Points at the key inside the index entry, not at a copy, so it must be cleared when that entry
  // goes.
  slot.Host = &node->first;
  slot.Counts = {};
  slot.Used = true;
  // The generation is not reset on reuse, so handles to the slot's former host do not match.
  return {slotIndex, slot.Generation};
}

void THostTable::AddFinished(THostHandle host, const THostCounts& counts) {
  if (host.Slot >= 0 && host.Slot < static_cast<std::int32_t>(FSlots.size())) {
    TSlot& slot = FSlots[static_cast<std::size_t>(host.Slot)];
    if (slot.Used && slot.Generation == host.Generation) {
      slot.Counts += counts;
      return;
    }
  }
  // Counts whose host was folded in the meantime end up here, so the totals lose nothing.
  FOther += counts;
}

void THostTable::AddFinished(std::string_view url, const THostCounts& counts) {
  AddFinished(Resolve(url), counts);
}

void THostTable::FoldLeastBusy() {
  FFoldScratch.clear();
  for (std::size_t i = 0; i < FSlots.size(); ++i)
    if (FSlots[i].Used) FFoldScratch.push_back(static_cast<std::int32_t>(i));
  // A quarter goes at once, so folding is rare: a full table of 100 drops 25 hosts and has room
  // for 25 new ones before the next fold.
  const std::size_t foldCount =
      std::min(FFoldScratch.size(), static_cast<std::size_t>(std::max(FCapacity / 4, 1)));
  const auto lessBusy = [this](std::int32_t a, std::int32_t b) {
    return LessBusy(FSlots[static_cast<std::size_t>(a)].Counts,
                    FSlots[static_cast<std::size_t>(b)].Counts);
  };
  // Only moves the least busy foldCount slots to the front, in no particular order, which is
  // cheaper than a full sort.
  std::nth_element(FFoldScratch.begin(), FFoldScratch.begin() + foldCount, FFoldScratch.end(),
                   lessBusy);
  for (std::size_t i = 0; i < foldCount; ++i) {
    TSlot& slot = FSlots[static_cast<std::size_t>(FFoldScratch[i])];
    // Added to "(other)" before the slot's counts are cleared below.
    FOther += slot.Counts;
    FIndex.erase(FIndex.find(std::string_view(*slot.Host)));
    slot.Host = nullptr;
    slot.Counts = {};
    slot.Used = false;
    ++slot.Generation;  // handles still held by requests in flight now lead to "(other)"
    FFreeSlots.push_back(FFoldScratch[i]);
  }
}

void THostTable::Reset() {
  // Slots, index and generations stay, so requests in flight keep valid handles and still count
  // for their host.
  for (TSlot& slot : FSlots) slot.Counts = {};
  FOther = {};
}

std::vector<THostRow> THostTable::Rows() const {
  std::vector<THostRow> rows;
  rows.reserve(FIndex.size() + 1);
  // A host is in the table from its first Resolve, but gets a row only once requests have been
  // added.
  for (const TSlot& slot : FSlots)
    if (slot.Used && slot.Counts.Requests > 0) rows.push_back({*slot.Host, false, slot.Counts});
  if (FOther.Requests > 0) rows.push_back({std::string(kOtherHostKey), true, FOther});
  return rows;
}

// Includes hosts that Rows() leaves out for want of requests, but not "(other)".
int THostTable::HostCount() const { return static_cast<int>(FIndex.size()); }
