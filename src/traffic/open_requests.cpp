// SPDX-License-Identifier: GPL-3.0-or-later
#include "open_requests.h"

#include <algorithm>
#include <bit>

namespace {

// Places in the ring of recent requests: far more than a server has in flight, small enough to
// stay in cache (128 KiB).
constexpr std::size_t kRecentPlaces = 4096;
// Places in a new table of older requests; it doubles while more than half would be taken.
constexpr std::size_t kFirstOlderSize = 256;

}  // namespace

// A capacity below 1 is raised to 1. For 256 places the shift is 64 - 8 = 56, so OlderHome keeps
// the top 8 bits, 0..255.
TOpenRequests::TOpenRequests(int capacity) : FCapacity(std::max(capacity, 1)) {
  FRecent.resize(kRecentPlaces);
  FOlder.resize(kFirstOlderSize);
  FOlderShift = 64 - std::countr_zero(kFirstOlderSize);
}

std::size_t TOpenRequests::RecentPlace(std::int32_t id) {
  // The mask needs a power of two. Ids 5 and 4101 both land on place 5, and the unsigned cast
  // gives negative Ids a valid place too.
  return static_cast<std::uint32_t>(id) & (kRecentPlaces - 1);
}

// The bounds only widen until the table empties, so true means "perhaps". When it is empty the
// minimum is above the maximum and no Id passes.
bool TOpenRequests::MayBeOlder(std::int32_t id) const {
  return FOlderMinId <= id && id <= FOlderMaxId;
}

std::size_t TOpenRequests::OlderHome(std::int32_t id) const {
  // Fibonacci hashing: Ids that share their low bits spread over the whole table.
  return static_cast<std::size_t>(
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15ull) >>
      FOlderShift);
}

// The search ends at the first free place, so a run of entries must have no hole in it. At least
// half the places are free, which is why the loop needs no other end.
std::size_t TOpenRequests::FindOlder(std::int32_t id) const {
  const std::size_t mask = FOlder.size() - 1;
  for (std::size_t i = OlderHome(id);; i = (i + 1) & mask) {
    const TOpen& open = FOlder[i];
    if (open.Seq == 0) return FOlder.size();
    if (open.Id == id) return i;
  }
}

// Does not look for the Id first: the caller must know it is absent. The entry must not lie in
// FOlder itself, whose storage is replaced on growth.
void TOpenRequests::InsertOlder(const TOpen& open) {
  // With 256 places the 129th entry doubles the table. Every home changes with the shift, so the
  // entries are inserted anew, and the nested calls count them again without growing further.
  if (2 * (static_cast<std::size_t>(FOlderCount) + 1) > FOlder.size()) {
    std::vector<TOpen> old(FOlder.size() * 2);
    old.swap(FOlder);
    --FOlderShift;
    FOlderCount = 0;
    for (const TOpen& kept : old)
      if (kept.Seq != 0) InsertOlder(kept);
  }
  const std::size_t mask = FOlder.size() - 1;
  std::size_t place = OlderHome(open.Id);
  while (FOlder[place].Seq != 0) place = (place + 1) & mask;
  FOlder[place] = open;
  ++FOlderCount;
  FOlderMinId = std::min(FOlderMinId, open.Id);
  FOlderMaxId = std::max(FOlderMaxId, open.Id);
}

void TOpenRequests::EraseOlder(std::size_t place) {
  // Backward shift: later entries of the same run move up, so no tombstones build up.
  const std::size_t mask = FOlder.size() - 1;
  std::size_t hole = place;
  for (std::size_t next = (hole + 1) & mask; FOlder[next].Seq != 0; next = (next + 1) & mask) {
    const std::size_t home = OlderHome(FOlder[next].Id);
    // True when the entry's home lies after the hole, up to its own place, going round the end.
    // Moved into the hole it would sit before its home and never be found. With hole 3 and next 5,
    // home 4 stays but home 3 moves; with hole 254 and next 1, homes 255 and 0 stay.
    const bool staysPut =
        hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (staysPut) continue;
    FOlder[hole] = FOlder[next];
    hole = next;
  }
  FOlder[hole] = TOpen{};
  // The last entry gone, ClearOlder resets the Id bounds so that MayBeOlder turns lookups away
  // again.
  if (--FOlderCount == 0) ClearOlder();
}

void TOpenRequests::ClearOlder() {
  if (FOlderCount != 0) std::fill(FOlder.begin(), FOlder.end(), TOpen{});
  FOlderCount = 0;
  FOlderMinId = std::numeric_limits<std::int32_t>::max();
  FOlderMaxId = std::numeric_limits<std::int32_t>::min();
}

void TOpenRequests::Start(std::int32_t id, THostHandle host, std::int64_t startMs) {
  // Incremented before use, so the first start has Seq 1 and 0 stays free to mark an empty place.
  const TOpen started{id, ++FSeq, host, startMs};
  TOpen& recent = FRecent[RecentPlace(id)];
  if (recent.Seq != 0 && recent.Id == id) {
    recent = started;
    return;
  }
  // An older start of the same Id has to go before the new one enters the ring. Left there, it
  // would be returned by a second Finish of the Id.
  if (MayBeOlder(id)) {
    const std::size_t place = FindOlder(id);
    if (place != FOlder.size()) EraseOlder(place);
  }
  if (recent.Seq != 0) {
    InsertOlder(recent);
  } else {
    ++FRecentCount;
  }
  recent = started;
  if (Count() > FCapacity) ForgetOldest();
}

std::optional<TOpenStart> TOpenRequests::Finish(std::int32_t id) {
  TOpen& recent = FRecent[RecentPlace(id)];
  if (recent.Seq != 0 && recent.Id == id) {
    const TOpenStart start{recent.Host, recent.StartMs};
    recent = TOpen{};
    --FRecentCount;
    return start;
  }
  if (!MayBeOlder(id)) return std::nullopt;
  const std::size_t place = FindOlder(id);
  if (place == FOlder.size()) return std::nullopt;
  const TOpenStart start{FOlder[place].Host, FOlder[place].StartMs};
  EraseOlder(place);
  return start;
}

void TOpenRequests::ForgetOldest() {
  // For a capacity of 100000 this keeps 93750, so the start that makes 100001 drops 6251. Below 16
  // the division gives 0 and a single request goes.
  const std::size_t keep = static_cast<std::size_t>(FCapacity - FCapacity / 16);
  std::vector<std::uint64_t> seqs;
  seqs.reserve(static_cast<std::size_t>(Count()));
  for (const TOpen& open : FRecent)
    if (open.Seq != 0) seqs.push_back(open.Seq);
  for (const TOpen& open : FOlder)
    if (open.Seq != 0) seqs.push_back(open.Seq);
  if (seqs.size() <= keep) return;
  const auto lastForgotten = seqs.begin() + static_cast<std::ptrdiff_t>(seqs.size() - keep - 1);
  // Puts the newest Seq to be forgotten in its sorted position without sorting the rest; Seqs are
  // unique, so it is an exact dividing line.
  std::nth_element(seqs.begin(), lastForgotten, seqs.end());
  const std::uint64_t newestForgotten = *lastForgotten;

  for (TOpen& open : FRecent) {
    if (open.Seq != 0 && open.Seq <= newestForgotten) {
      open = TOpen{};
      --FRecentCount;
    }
  }
  // The survivors are copied out and inserted again, as erasing during the walk would shift
  // entries under it. Free places have Seq 0 and fail the comparison by themselves.
  std::vector<TOpen> older;
  older.reserve(static_cast<std::size_t>(FOlderCount));
  for (const TOpen& open : FOlder)
    if (open.Seq > newestForgotten) older.push_back(open);
  ClearOlder();
  for (const TOpen& open : older) InsertOlder(open);
}

void TOpenRequests::Clear() {
  std::fill(FRecent.begin(), FRecent.end(), TOpen{});
  FRecentCount = 0;
  ClearOlder();
}

int TOpenRequests::Count() const { return FRecentCount + FOlderCount; }
