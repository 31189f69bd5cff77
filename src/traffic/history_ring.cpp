// SPDX-License-Identifier: GPL-3.0-or-later
#include "history_ring.h"

#include <algorithm>

// Keeps the newest time spans in a vector of fixed size, each in the slot given by its index
// modulo the capacity. FNewest and FCount define the window held, from FNewest - FCount + 1 to
// FNewest. AddSecond moves the window forward and clears the slots it opens; the other methods
// stay inside the window, so they do not mistake one span for another that shares its slot.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  // C++ division cuts toward zero, so -1 / 60 is 0; the correction makes it -1, and FloorMod then
  // gives 59.
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

std::int64_t FloorMod(std::int64_t value, std::int64_t divisor) {
  return value - FloorDiv(value, divisor) * divisor;
}

THistoryRing::THistoryRing(int capacity, int spanSeconds)
    : FSpanSeconds(std::max(spanSeconds, 1)),
      FSpans(static_cast<std::size_t>(std::max(capacity, 1))) {}

int THistoryRing::Capacity() const { return static_cast<int>(FSpans.size()); }

int THistoryRing::SpanSeconds() const { return FSpanSeconds; }

std::int64_t THistoryRing::SpanOf(std::int64_t second) const {
  return FloorDiv(second, FSpanSeconds);
}

THistorySpan& THistoryRing::SlotOf(std::int64_t index) {
  return FSpans[static_cast<std::size_t>(FloorMod(index, Capacity()))];
}

void THistoryRing::AddSecond(std::int64_t second, const TTrafficCounts& counts,
                             const TStatDelta& stat, bool valid) {
  const std::int64_t index = SpanOf(second);
  if (FCount == 0 || index > FNewest) {
    // Open the spans up to index; after a long jump only the last Capacity() of them matter.
    const std::int64_t first = FCount == 0 ? index : std::max(FNewest + 1, index - Capacity() + 1);
    // Each slot is overwritten whole, since it may hold a span from an earlier lap. With capacity
    // 5, a jump from 10 to 100 clears only 96 to 100.
    for (std::int64_t i = first; i <= index; ++i) SlotOf(i) = THistorySpan{i, {}, 0, {}};
    FCount = FCount == 0
                 ? 1
                 : static_cast<int>(std::min<std::int64_t>(FCount + (index - FNewest), Capacity()));
    FNewest = index;
  }
  // The slot of so old a span now belongs to a newer one, which must not receive its counts.
  if (index <= FNewest - FCount) return;
  THistorySpan& span = SlotOf(index);
  if (valid) {
    span.Counts += counts;
    ++span.ValidSeconds;
  }
  span.Stat += stat;
}

void THistoryRing::RemoveValidSecond(std::int64_t second, const TTrafficCounts& counts) {
  const std::int64_t index = SpanOf(second);
  // SlotOf does not check the window, so Find has to do it first.
  if (Find(index) == nullptr) return;
  THistorySpan& span = SlotOf(index);
  if (span.ValidSeconds == 0) return;
  span.Counts -= counts;
  --span.ValidSeconds;
}

const THistorySpan* THistoryRing::Find(std::int64_t index) const {
  if (FCount == 0 || index > FNewest || index <= FNewest - FCount) return nullptr;
  return &FSpans[static_cast<std::size_t>(FloorMod(index, Capacity()))];
}

THistorySpan THistoryRing::Sum(std::int64_t fromIndex, std::int64_t toIndex) const {
  THistorySpan sum;
  sum.Index = fromIndex;
  if (FCount == 0) return sum;
  // Only the held part of the range can hold anything.
  const std::int64_t from = std::max(fromIndex, FNewest - FCount + 1);
  // The end is exclusive, hence one past the newest span.
  const std::int64_t to = std::min(toIndex, FNewest + 1);
  for (std::int64_t i = from; i < to; ++i) {
    // Cannot be null here, as the range was cut to the window.
    const THistorySpan* span = Find(i);
    sum.Counts += span->Counts;
    sum.ValidSeconds += span->ValidSeconds;
    sum.Stat += span->Stat;
  }
  return sum;
}

std::vector<THistorySpan> THistoryRing::Spans(std::int64_t fromIndex, std::int64_t toIndex) const {
  std::vector<THistorySpan> spans;
  if (FCount == 0) return spans;
  const std::int64_t from = std::max(fromIndex, FNewest - FCount + 1);
  const std::int64_t to = std::min(toIndex, FNewest + 1);
  if (to > from) spans.reserve(static_cast<std::size_t>(to - from));
  for (std::int64_t i = from; i < to; ++i) spans.push_back(*Find(i));
  return spans;
}
