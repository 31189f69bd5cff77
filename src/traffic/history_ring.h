// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fixed number of consecutive time spans of whole seconds: memory set at construction, however
// long the program runs.
#include <cstdint>
#include <vector>

#include "traffic_counts.h"

// Floor division and its remainder for times that may be negative on some steady clock.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor);
std::int64_t FloorMod(std::int64_t value, std::int64_t divisor);

struct THistorySpan {
  std::int64_t Index = 0;  // first second of the span / span length
  TTrafficCounts Counts;   // the valid seconds only
  int ValidSeconds = 0;    // none: the whole span is a gap
  TStatDelta Stat;         // STAT intervals that ended in the span, valid second or not
};

class THistoryRing {
 public:
  THistoryRing(int capacity, int spanSeconds);

  int Capacity() const;
  int SpanSeconds() const;
  std::int64_t SpanOf(std::int64_t second) const;

  // Seconds come in order, each once. A second past the newest span opens the spans up to it;
  // spans nothing was added to stay gaps. A second older than the ring holds is dropped.
  void AddSecond(std::int64_t second, const TTrafficCounts& counts, const TStatDelta& stat,
                 bool valid);
  // Takes back a second added as valid, which it turned out not to be.
  void RemoveValidSecond(std::int64_t second, const TTrafficCounts& counts);

  // The span of that index if the ring still holds it.
  const THistorySpan* Find(std::int64_t index) const;
  // Spans [fromIndex, toIndex) added up; spans the ring does not hold count as gaps.
  THistorySpan Sum(std::int64_t fromIndex, std::int64_t toIndex) const;
  // The held spans among [fromIndex, toIndex), oldest first.
  std::vector<THistorySpan> Spans(std::int64_t fromIndex, std::int64_t toIndex) const;

 private:
  THistorySpan& SlotOf(std::int64_t index);

  int FSpanSeconds;
  std::vector<THistorySpan> FSpans;
  std::int64_t FNewest = 0;
  int FCount = 0;
};
