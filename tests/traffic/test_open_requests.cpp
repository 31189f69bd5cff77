// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "traffic/open_requests.h"

namespace {

THostHandle HandleOf(std::int32_t id) { return {id, 7}; }

std::optional<std::int32_t> FinishedSlot(TOpenRequests& open, std::int32_t id) {
  const std::optional<THostHandle> host = open.Finish(id);
  if (!host) return std::nullopt;
  return host->Slot;
}

TEST(OpenRequests, KeepsTheNewestAtItsCap) {
  TOpenRequests open;
  for (std::int32_t id = 0; id < kMaxOpenRequests + 50000; ++id) open.Start(id, HandleOf(id));
  EXPECT_EQ(open.Count(), kMaxOpenRequests);
  EXPECT_EQ(FinishedSlot(open, 49999), std::nullopt);
  EXPECT_EQ(FinishedSlot(open, 50000), 50000);
  EXPECT_EQ(FinishedSlot(open, kMaxOpenRequests + 49999), kMaxOpenRequests + 49999);
  EXPECT_EQ(FinishedSlot(open, 50000), std::nullopt);  // finished once only
  EXPECT_EQ(open.Count(), kMaxOpenRequests - 2);
}

// A start of an open Id makes it the newest; requests that finish leave no trace that could push
// out a long-running one.
TEST(OpenRequests, RestartedIdsAndLongRunners) {
  TOpenRequests open(2);
  open.Start(1, HandleOf(10));
  open.Start(2, HandleOf(20));
  open.Start(1, HandleOf(11));
  open.Start(3, HandleOf(30));  // 2 is now the oldest
  EXPECT_EQ(FinishedSlot(open, 2), std::nullopt);
  EXPECT_EQ(FinishedSlot(open, 1), 11);
  EXPECT_EQ(FinishedSlot(open, 3), 30);
  EXPECT_EQ(open.Count(), 0);

  open.Start(-5, HandleOf(5));
  for (std::int32_t i = 0; i < 300000; ++i) {
    open.Start(i % 1000, HandleOf(i));
    ASSERT_EQ(FinishedSlot(open, i % 1000), i);
  }
  EXPECT_EQ(open.Count(), 1);
  EXPECT_EQ(FinishedSlot(open, -5), 5);

  open.Start(8, HandleOf(8));
  open.Clear();
  EXPECT_EQ(open.Count(), 0);
  EXPECT_EQ(FinishedSlot(open, 8), std::nullopt);
}

}  // namespace
