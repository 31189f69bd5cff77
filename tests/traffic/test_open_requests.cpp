// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "traffic/open_requests.h"

namespace {

// Each start carries a host and a start time of its own, told apart by slot.
void Begin(TOpenRequests& open, std::int32_t id, std::int32_t slot) {
  open.Start(id, THostHandle{slot, 7}, 1000 + std::int64_t{slot});
}

std::optional<std::int32_t> FinishedSlot(TOpenRequests& open, std::int32_t id) {
  const std::optional<TOpenStart> start = open.Finish(id);
  if (!start) return std::nullopt;
  // The time travels with the request, through the table of older ones too.
  EXPECT_EQ(start->StartMs, 1000 + std::int64_t{start->Host.Slot}) << "Id " << id;
  return start->Host.Slot;
}

// Past the cap the oldest sixteenth goes at once; whatever is kept is the newest.
TEST(OpenRequests, ForgetsTheOldestAtItsCap) {
  constexpr std::int32_t kStarts = kMaxOpenRequests + 50000;
  TOpenRequests open;
  for (std::int32_t id = 0; id < kStarts; ++id) Begin(open, id, id);
  const int kept = open.Count();
  EXPECT_LE(kept, kMaxOpenRequests);
  EXPECT_GE(kept, kMaxOpenRequests - kMaxOpenRequests / 16);
  const std::int32_t firstKept = kStarts - kept;
  EXPECT_EQ(FinishedSlot(open, firstKept - 1), std::nullopt);
  for (std::int32_t id = firstKept; id < kStarts; ++id) ASSERT_EQ(FinishedSlot(open, id), id);
  EXPECT_EQ(FinishedSlot(open, firstKept), std::nullopt);  // finished once only
  EXPECT_EQ(open.Count(), 0);
}

// Requests that outlive thousands of later ones, and Ids that do not come in turn, are found as
// surely as the usual ones; a restart of such a request replaces it.
TEST(OpenRequests, LongRunnersAndIdsOutOfTurn) {
  const struct {
    const char* Name;
    std::int32_t Step;  // between consecutive Ids
  } kCases[] = {{"in turn", 1}, {"same low bits", 4096}, {"scattered", 999983}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TOpenRequests open;
    std::vector<std::int32_t> ids;
    std::uint32_t next = 7;
    for (int i = 0; i < 60000; ++i, next += static_cast<std::uint32_t>(c.Step))
      ids.push_back(static_cast<std::int32_t>(next & 0x7FFFFFFF));
    std::vector<std::int32_t> longRunners;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      Begin(open, ids[i], static_cast<std::int32_t>(i));
      if (i % 97 == 0) longRunners.push_back(static_cast<std::int32_t>(i));
      if (i >= 64 && (i - 64) % 97 != 0) {
        ASSERT_EQ(FinishedSlot(open, ids[i - 64]), static_cast<std::int32_t>(i - 64));
      }
    }
    Begin(open, ids[0], -1);  // restarted
    EXPECT_EQ(FinishedSlot(open, ids[0]), -1);
    EXPECT_EQ(FinishedSlot(open, ids[0]), std::nullopt);
    for (std::size_t k = 1; k < longRunners.size(); ++k)
      ASSERT_EQ(FinishedSlot(open, ids[longRunners[k]]), longRunners[k]);
    int stillOpen = 0;
    for (std::size_t i = ids.size() - 64; i < ids.size(); ++i) stillOpen += i % 97 != 0 ? 1 : 0;
    EXPECT_EQ(open.Count(), stillOpen);
  }
}

// A start of an open Id makes it the newest; requests that finish leave no trace that could push
// out a long-running one.
TEST(OpenRequests, RestartedIdsAndLongRunners) {
  TOpenRequests open(2);
  Begin(open, 1, 10);
  Begin(open, 2, 20);
  Begin(open, 1, 11);
  Begin(open, 3, 30);  // 2 is now the oldest
  EXPECT_EQ(FinishedSlot(open, 2), std::nullopt);
  EXPECT_EQ(FinishedSlot(open, 1), 11);
  EXPECT_EQ(FinishedSlot(open, 3), 30);
  EXPECT_EQ(open.Count(), 0);

  Begin(open, -5, 5);
  for (std::int32_t i = 0; i < 300000; ++i) {
    Begin(open, i % 1000, i);
    ASSERT_EQ(FinishedSlot(open, i % 1000), i);
  }
  EXPECT_EQ(open.Count(), 1);
  EXPECT_EQ(FinishedSlot(open, -5), 5);

  Begin(open, 8, 8);
  open.Clear();
  EXPECT_EQ(open.Count(), 0);
  EXPECT_EQ(FinishedSlot(open, 8), std::nullopt);
}

}  // namespace
