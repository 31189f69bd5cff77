// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "server_events.h"
#include "traffic/traffic_stats.h"

// Every allocation of this program is counted, so the test can see the ones an event makes.
namespace {
// Replaces the global allocation operators with counting ones, then replays the same second of
// synthetic traffic into the statistics object. The first 120 passes let its storage reach a
// steady size; the counter is read before and after the next 120 and must not move. Frees do not
// lower the count, so a block taken and released at once still shows.
std::atomic<std::uint64_t> allocationCount{0};

void* CountedAlloc(std::size_t size, std::size_t alignment) {
  ++allocationCount;
  // malloc(0) may return null, which would be taken for exhaustion below, while operator new owes
  // even an empty request a real pointer.
  if (size == 0) size = 1;
  // The size is rounded up to a multiple of the alignment for aligned_alloc: 100 bytes at 64
  // become 128. The plain operators pass 0 and so take the malloc branch.
  void* p = alignment > alignof(std::max_align_t)
                ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                : std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size, 0); }
void* operator new[](std::size_t size) { return CountedAlloc(size, 0); }
void* operator new(std::size_t size, std::align_val_t al) {
  return CountedAlloc(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al) {
  return CountedAlloc(size, static_cast<std::size_t>(al));
}
// Both allocation branches yield memory that free() accepts, so every form of delete can share it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// A minute of traffic: 200 requests a second over 40 hosts with long, mixed-case names, a few
// always in flight, and a STAT snapshot each second.
struct TMinute {
  // Index i in both lists is the same request; PlaySecond pairs them by it.
  std::vector<TUrlData> Starts;
  std::vector<TUrlData> Finishes;
};

// Built before counting starts, so these strings stay out of the result. The remainders mix the
// sources: request 1 has network and cache bytes, 2 network only, 3 cache only, 6 neither.
TMinute MakeMinute() {
  TMinute minute;
  for (std::int32_t i = 0; i < 200; ++i) {
    minute.Starts.push_back(StartEvent(i, "https://User@Tiles-" + std::to_string(i % 40) +
                                              ".Some-Long-Map-Provider.EXAMPLE:443/" +
                                              std::to_string(i) + ".png"));
    minute.Finishes.push_back(
        FinishEvent(i, i % 9 == 0 ? 404 : 200, i % 3 ? 2000 : 0, i % 2 ? 3000 : 0));
  }
  return minute;
}

void PlaySecond(TTrafficStats& stats, const TMinute& events, std::int64_t second) {
  const qint64 base = second * 1000;
  for (std::size_t i = 0; i < events.Starts.size(); ++i) {
    stats.HandleUrlData(events.Starts[i], base + static_cast<qint64>(i));
    // Finish i - 5 follows start i, leaving five requests open.
    if (i >= 5) stats.HandleUrlData(events.Finishes[i - 5], base + static_cast<qint64>(i) + 1);
  }
  // The last five must finish here, because the next second reuses the same ids.
  for (std::size_t i = events.Starts.size() - 5; i < events.Starts.size(); ++i)
    stats.HandleUrlData(events.Finishes[i], base + 900);
  // Running totals, growing by 1,000,000 a second.
  const std::int64_t total = second * 1'000'000;
  stats.HandleServerStat(StatEvent(total, total, total / 2, 0, total / 3, 0), base + 950);
  (void)stats.Live(base + 999);
}

TEST(TrafficCost, SteadyTrafficAllocatesNothing) {
  const TMinute events = MakeMinute();
  TTrafficStats stats;
  stats.SetLinkUp(true, 0);
  for (std::int64_t s = 0; s < 120; ++s) PlaySecond(stats, events, s);  // pools and tables grow

  // Read after the warm-up, so growth there is not counted.
  const std::uint64_t before = allocationCount.load();
  for (std::int64_t s = 120; s < 240; ++s) PlaySecond(stats, events, s);
  EXPECT_EQ(allocationCount.load() - before, 0u);

  // The events did count.
  const TLiveFigures live = stats.Live(240'000);
  EXPECT_EQ(live.LastSecond.Requests, 200.0);
  // Two download totals each grow by 1,000,000 in a second.
  EXPECT_EQ(live.LastSecond.Stat.D, 2'000'000.0);
  EXPECT_EQ(stats.HostRows().size(), 40u);
}

}  // namespace
