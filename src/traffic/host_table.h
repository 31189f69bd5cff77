// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The busiest hosts since start or since Reset(): requests, errors and bytes per host, in bounded
// memory whatever the traffic.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// At most this many hosts have rows of their own; the rest share the "(other)" row.
inline constexpr int kMaxHostRows = 1000;
// A longer host is cut to this many bytes, so one absurd URL cannot hold megabytes in the table.
inline constexpr std::size_t kMaxHostKeyBytes = 255;
// The key of the shared row: folded hosts, and requests whose host is not known (no start seen
// and no URL on the finish, or an empty host). The view translates it and tells the row by
// IsOther, so a host that happens to bear the name keeps a row of its own.
inline constexpr std::string_view kOtherHostKey = "(other)";

struct THostCounts {
  std::uint64_t Requests = 0;  // finished
  std::uint64_t Errors = 0;
  std::uint64_t NetBytes = 0;
  std::uint64_t CacheBytes = 0;

  THostCounts& operator+=(const THostCounts& other);
  friend bool operator==(const THostCounts&, const THostCounts&) = default;
};

struct THostRow {
  std::string Host;  // UTF-8; kOtherHostKey for the shared row
  bool IsOther = false;
  THostCounts Counts;

  friend bool operator==(const THostRow&, const THostRow&) = default;
  // Cache bytes over all bytes, 0..1; none while the host moved no bytes.
  std::optional<double> HitRatioBytes() const;
};

// Where a started request's host row was. It stays good until that row is folded away; a request
// that finishes after that counts in "(other)", where its host's counts went.
struct THostHandle {
  std::int32_t Slot = -1;  // -1: the "(other)" row
  std::uint32_t Generation = 0;
};

class THostTable {
 public:
  // capacity: rows of their own, at least 4.
  explicit THostTable(int capacity = kMaxHostRows);

  // The row of the URL's host (HostOfUrl), made when new. A full table first folds its least busy
  // quarter (fewest requests, then fewest bytes) into "(other)", so a flood of new hosts costs a
  // pass over the table once per quarter of it, not one per host.
  THostHandle Resolve(std::string_view url);

  void AddFinished(THostHandle host, const THostCounts& counts);
  // One lookup: for a finish whose start was not seen.
  void AddFinished(std::string_view url, const THostCounts& counts);

  // Every count to zero. The names stay, unseen until they count again, so requests in flight
  // keep their hosts; they are the first to fold when the table fills.
  void Reset();

  // The hosts that finished a request, then "(other)" when it has any; in no set order.
  std::vector<THostRow> Rows() const;
  // Hosts with rows of their own, counted or not.
  int HostCount() const;

 private:
  struct TStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  struct TSlot {
    const std::string* Host = nullptr;  // the key in FIndex; nodes do not move
    THostCounts Counts;
    std::uint32_t Generation = 0;
    bool Used = false;
  };

  void FoldLeastBusy();
  THostHandle ResolveHost();  // the host in FKey
  bool IsLive(THostHandle handle) const;

  // Authorities seen lately, as the URLs spell them, and their rows: most requests go to a few
  // hosts, and a hit skips taking the host apart and the index lookup. A miss only costs the
  // slow way; a folded row fails IsLive and is looked up again.
  struct TRecent {
    std::string Authority;
    THostHandle Handle;
    bool Used = false;
  };
  static constexpr std::size_t kRecentBits = 8;
  static constexpr std::size_t kMaxRecentAuthority = 2 * kMaxHostKeyBytes;
  static std::size_t RecentIndex(std::string_view authority);

  int FCapacity;
  std::unordered_map<std::string, std::int32_t, TStringHash, std::equal_to<>> FIndex;
  std::vector<TSlot> FSlots;
  std::vector<std::int32_t> FFreeSlots;
  THostCounts FOther;
  std::string FKey;  // the host being looked up; its capacity is kept
  std::vector<std::int32_t> FFoldScratch;
  std::array<TRecent, std::size_t{1} << kRecentBits> FRecent;
};
