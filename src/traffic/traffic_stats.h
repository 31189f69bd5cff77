// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures behind the Traffic page, from the server's URL_DATA and STAT events. The caller
// passes the time of every call as milliseconds of a steady clock; nothing here reads a clock.
//
// Time is cut into whole seconds of that clock. A second is valid when the link was up from its
// start to its end (a link that comes up exactly on a second's start counts as up for it) and no
// server restart fell into it; every other second is a gap and has no value. Events that arrive
// while the link is down are ignored.
#include <QtGlobal>

#include <optional>
#include <vector>

#include "history_ring.h"
#include "host_table.h"
#include "open_requests.h"
#include "request_durations.h"
#include "server_link/wire/wire_records.h"
#include "stat_tracker.h"
#include "traffic_counts.h"

// Live figures average over this many seconds; the history keeps 15 minutes by the second and an
// hour by ten seconds.
inline constexpr int kAverageSeconds = 60;
inline constexpr int kHistorySeconds = 15 * 60;
inline constexpr int kHourSpanSeconds = 10;
inline constexpr int kHourSpans = 60 * 60 / kHourSpanSeconds;

// One window of live figures. Every figure is none ("unknown") when the window has no valid
// second, and a ratio also when its denominator is zero; never negative.
struct TRateFigures {
  // Finished requests per second: all, by where the bytes came from, and failed.
  std::optional<double> Requests;
  std::optional<double> NetOnly;
  std::optional<double> CacheOnly;
  std::optional<double> Both;
  std::optional<double> Errors;
  // Bytes per second that came from the network and from the cache.
  std::optional<double> NetBytes;
  std::optional<double> CacheBytes;
  // 0..1: requests served at least partly from the cache (cache only + both) over all finished
  // requests; cache bytes over all bytes.
  std::optional<double> HitRatioRequests;
  std::optional<double> HitRatioBytes;
  // The server's own D, U, R, W totals per second.
  TStatRates Stat;
};

struct TLiveFigures {
  // The last whole second before now. Its STAT rates are the latest STAT interval's.
  TRateFigures LastSecond;
  // The valid seconds among the last kAverageSeconds whole ones, gaps left out; the STAT rates
  // are the movement of the intervals that ended in them over their length.
  TRateFigures Average;
  // Started and not finished; none while the link is down.
  std::optional<int> InFlight;
};

enum class THistoryView {
  Minutes15,  // kHistorySeconds points of 1 s
  Hour,       // kHourSpans points of kHourSpanSeconds
};

struct THistoryPoint {
  qint64 TimeMs = 0;  // the start of the point's span, on the caller's clock
  // No valid second in the span: the chart breaks its lines here; the values are 0.
  bool Gap = true;
  // Per second, averaged over the span's valid seconds.
  double NetBytesPerSec = 0;
  double CacheBytesPerSec = 0;
  double ErrorsPerSec = 0;
  // Finished requests by where their bytes came from.
  double NetOnlyPerSec = 0;
  double CacheOnlyPerSec = 0;
  double BothPerSec = 0;
};

class TTrafficStats {
 public:
  TTrafficStats();
  TTrafficStats(const TTrafficStats&) = delete;
  TTrafficStats& operator=(const TTrafficStats&) = delete;

  // The link starts down. Losing it forgets the requests in flight and the STAT baseline.
  void SetLinkUp(bool up, qint64 nowMs);
  bool LinkUp() const;

  // A start (Finished == 0) or the finish of the request with the same Id.
  void HandleUrlData(const TUrlData& data, qint64 nowMs);
  // A snapshot of the server's totals. A counter lower than in the previous snapshot means the
  // server restarted: the time since that snapshot becomes a gap, the requests in flight are
  // forgotten, and the snapshot is the new baseline.
  void HandleServerStat(const TServerStat& stat, qint64 nowMs);

  // Closes the seconds that ended by nowMs. Every other call does this first; a time earlier than
  // one already seen counts as that one.
  void AdvanceTo(qint64 nowMs);

  // While the link is down, all unknown.
  TLiveFigures Live(qint64 nowMs);
  // The whole spans the view holds, oldest first: at most kHistorySeconds or kHourSpans of them,
  // none from before the first call.
  std::vector<THistoryPoint> History(THistoryView view, qint64 nowMs);

  // The busiest hosts since start or since ResetHosts(); bytes and requests counted whatever the
  // link did in between.
  std::vector<THostRow> HostRows() const;
  void ResetHosts();

  // Since start, never reset: what a monitoring system reads as counters.
  // Every finished request counted above.
  TTrafficCounts Totals() const;
  // The finished requests whose start was seen, by how long they took.
  const TRequestDurations& Durations() const { return FDurations; }
  // The server's STAT totals, summed over its restarts and lost links.
  const TStatTotals& StatTotals() const { return FStatSums.Totals(); }
  // Started and not finished; none while the link is down.
  std::optional<int> InFlight() const;

 private:
  void CloseSecond(std::int64_t second, const TTrafficCounts& counts, const TStatDelta& stat,
                   bool valid);
  void InvalidateSince(std::int64_t second);
  TRateFigures FiguresOf(const THistorySpan& sum) const;

  bool FStarted = false;
  bool FLinkUp = false;
  qint64 FLastMs = 0;
  std::int64_t FSecond = 0;  // the second being counted
  bool FSecondValid = false;
  TTrafficCounts FSecondCounts;
  TStatDelta FSecondStat;

  THistoryRing FSeconds{kHistorySeconds, 1};
  // One span more than the view shows: the newest one is still filling.
  THistoryRing FHour{kHourSpans + 1, kHourSpanSeconds};
  TStatTracker FStat;
  TStatSums FStatSums;
  TTrafficCounts FTotals;  // of the seconds before FSecond
  TRequestDurations FDurations;
  TOpenRequests FOpen;
  THostTable FHosts;
};
