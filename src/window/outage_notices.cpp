// SPDX-License-Identifier: GPL-3.0-or-later
#include "outage_notices.h"

#include <algorithm>

#include "live/live_feed.h"
#include "localization/gnugettext.h"
#include "window_rules.h"

// Turns link changes and ticks into notices of an outage and of its end. HandleLinkChange records
// when the link fell, and HandleTick announces it once it has lasted long enough. The return
// notice replaces the first by its desktop id, so it waits in FHeldBack until HandleNoticeShown
// brings that id.
QString FormatOutageDuration(qint64 ms) {
  // Rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2; a negative time counts as 0.
  return SecondsText((std::max<qint64>(ms, 0) + 500) / 1000);
}

TOutageNotices::TOutageNotices(QString server) : FServer(std::move(server)) {}

void TOutageNotices::SetEnabled(bool enabled) {
  FEnabled = enabled;
  if (enabled) return;
  // FDown stays, so an outage still running when notices are enabled again can be told by a later
  // tick.
  FTold = false;
  FHeldBack.reset();
}

std::optional<TOutageNotice> TOutageNotices::HandleLinkChange(const TLinkChange& change,
                                                              qint64 nowMs) {
  if (!change.Up) {
    FDown = true;
    FDownSinceMs = nowMs;
    FTold = false;
    return std::nullopt;
  }
  FDown = false;
  if (change.First || !FTold || !FEnabled) return std::nullopt;
  FTold = false;
  TOutageNotice back;
  back.Kind = TOutageNoticeKind::Back;
  back.Serial = ++FLastSerial;
  back.Text = Translate("Vantorix at %1 is back after %2")
                  .arg(FServer, FormatOutageDuration(change.DownForMs));
  if (FIdPending) {
    FHeldBack = std::move(back);
    return std::nullopt;
  }
  // A notice the desktop never showed has no end to tell.
  if (!FShownId) return std::nullopt;
  back.ReplacesId = *FShownId;
  FShownId.reset();
  return back;
}

std::optional<TOutageNotice> TOutageNotices::HandleTick(qint64 nowMs) {
  if (!FEnabled || !FDown || FTold || nowMs - FDownSinceMs < kOutageNoticeAfterMs)
    return std::nullopt;
  // FTold stays false here, so an outage that outlasts the spacing is told by a later tick.
  if (FLastToldMs && nowMs - *FLastToldMs < kOutageNoticeSpacingMs) return std::nullopt;
  FTold = true;
  FLastToldMs = nowMs;
  FIdPending = true;
  FShownId.reset();
  FHeldBack.reset();
  TOutageNotice notice;
  notice.Kind = TOutageNoticeKind::NotAnswering;
  notice.Serial = FToldSerial = ++FLastSerial;
  notice.Text = Translate("Vantorix at %1 is not answering").arg(FServer);
  return notice;
}

std::optional<TOutageNotice> TOutageNotices::HandleNoticeShown(std::uint64_t serial,
                                                               std::optional<std::uint32_t> id) {
  // Return notices have serials of their own, so answers to them stop here.
  if (serial != FToldSerial || !FIdPending) return std::nullopt;
  FIdPending = false;
  FShownId = id;
  if (!FHeldBack) return std::nullopt;
  TOutageNotice back = std::move(*FHeldBack);
  FHeldBack.reset();
  if (!id) return std::nullopt;
  back.ReplacesId = *id;
  FShownId.reset();
  return back;
}
