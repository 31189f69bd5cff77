// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the desktop is told when the link to the server is lost and comes back: the rules alone,
// with no bus and no clock of their own. The window feeds them the link's changes and its ticks,
// hands on the notices they return, and tells them under which id the desktop shows each one.
//
// - A link that had been up and has been down for kOutageNoticeAfterMs: "not answering".
// - When it is back: "back after ...", in place of that notice. Only a told outage gets one.
// - At most one "not answering" per kOutageNoticeSpacingMs: a flapping link gives at most one
//   pair a minute; an outage that began too soon after the last one is told once it is due.
// - Nothing for the first connection after start, and nothing at all while switched off.
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>

struct TLinkChange;

inline constexpr qint64 kOutageNoticeAfterMs = 5000;
inline constexpr qint64 kOutageNoticeSpacingMs = 60000;

enum class TOutageNoticeKind { NotAnswering, Back };

struct TOutageNotice {
  TOutageNoticeKind Kind = TOutageNoticeKind::NotAnswering;
  std::uint64_t Serial = 0;      // names the notice when the desktop answers with its id
  std::uint32_t ReplacesId = 0;  // the desktop's id of the notice this one replaces; 0: none
  QString Text;
};

// Whole seconds, rounded: "13 s", "2 min 13 s", "1 h 5 min", in the language in use.
QString FormatOutageDuration(qint64 ms);

class TOutageNotices {
 public:
  // server: "address:port", as the notices name it.
  explicit TOutageNotices(QString server);

  // Off: nothing more is sent, not even the end of an outage already told.
  void SetEnabled(bool enabled);
  bool Enabled() const { return FEnabled; }

  std::optional<TOutageNotice> HandleLinkChange(const TLinkChange& change, qint64 nowMs);
  std::optional<TOutageNotice> HandleTick(qint64 nowMs);
  // The desktop's answer to a "not answering" notice: its id, or none when it was not shown.
  // A "back" that came meanwhile waits for this, so that it can replace the notice.
  std::optional<TOutageNotice> HandleNoticeShown(std::uint64_t serial,
                                                 std::optional<std::uint32_t> id);

 private:
  QString FServer;
  bool FEnabled = true;
  bool FDown = false;
  qint64 FDownSinceMs = 0;
  bool FTold = false;  // the present outage was told
  std::optional<qint64> FLastToldMs;
  std::uint64_t FLastSerial = 0;
  std::uint64_t FToldSerial = 0;  // of the last "not answering"
  bool FIdPending = false;        // its id has not come yet
  std::optional<std::uint32_t> FShownId;
  std::optional<TOutageNotice> FHeldBack;  // waits for that id
};
