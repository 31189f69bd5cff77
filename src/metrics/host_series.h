// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The busiest hosts as monitoring counters: a series of their own for at most a fixed number of
// hosts, the rest together under "other".
//
// Every series only ever rises, whatever the table of hosts does: a host's series counts from the
// moment it got one, and what it held goes back to "other" when it loses it. The series together
// always add up to all finished requests.
#include <cstdint>
#include <string>
#include <vector>

#include "traffic/host_table.h"

// Hosts with series of their own, unless the settings say otherwise, and the most they may say.
inline constexpr int kDefaultHostSeries = 25;
inline constexpr int kMaxHostSeries = 150;
// The label of the shared series. A host that really bears this name shares it too.
inline constexpr const char* kOtherHostLabel = "other";

class THostSeries {
 public:
  struct TSeries {
    std::string Host;
    std::uint64_t Value = 0;
    std::uint64_t TableCount = 0;  // the host's requests in the table when last looked at
  };

  // limit: clamped to 0..kMaxHostSeries.
  explicit THostSeries(int limit = kDefaultHostSeries);

  // rows: the host table as it is now (its counts restart at a reset); finished: every finished
  // request since start. The hosts with the most requests in the table get the series.
  void Update(const std::vector<THostRow>& rows, std::uint64_t finished);

  const std::vector<TSeries>& Hosts() const { return FHosts; }
  std::uint64_t Other() const { return FOther; }
  int Limit() const { return FLimit; }

 private:
  int FLimit;
  std::vector<TSeries> FHosts;
  std::uint64_t FOther = 0;
};
