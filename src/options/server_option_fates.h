// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What became of each change sent from the server settings group: sent and waiting, applied, or
// not applied. The server answers a SET with OK and nothing more, so the verdict waits for its
// next report of the settings; only a report asked for after the command can refuse it.
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "server_link/link_commands_interface.h"

// The controls of the group that show a value the server is told: one for each option sent.
enum class TServerOptionControl {
  ServerPort,     // edtServerPort: OPT_SERVERPORT
  GuiPort,        // edtGUIPort: OPT_GUIPORT
  CacheOnly,      // chbCacheOnly: OPT_CACHEONLY
  AnyVersion,     // chbAnyVer: OPT_ANYVER
  MaxZoom,        // trMaxZoom: OPT_MAXZOOM
  UpdateRoot,     // chbUpdateRoot: OPT_UPDATEROOT
  TileCachePath,  // edtTileCachePath: OPT_TILE_PATH
  FileCachePath,  // edtFileCachePath: OPT_FILE_PATH
  TestTiles,      // chbTestTiles: OPT_TESTTILES
  ControlCount
};
inline constexpr std::size_t kServerOptionControlCount =
    static_cast<std::size_t>(TServerOptionControl::ControlCount);

enum class TOptionFate { None, Waiting, Applied, NotApplied };

inline constexpr qint64 kFateAnswerMs = 5000;   // from the server's OK to its next OPTIONS
inline constexpr qint64 kFateAppliedMs = 2000;  // how long "applied" stays
inline constexpr qint64 kFatePollMs = 250;      // how soon an OK or a new connection is noticed
inline constexpr int kFateMessageMs = 15000;    // how long the status bar tells a refusal

// What each control shows, one text per control: a port or a zoom level in decimal, a check box
// as "1" or "0", a path as it is.
using TServerOptionValues = std::array<QString, kServerOptionControlCount>;

// A value as its control shows it, for the marker and the status bar: "on" or "off", "z5", a
// path in quotes with what cannot be printed replaced and a long one shortened in the middle.
QString ShownOptionValue(TServerOptionControl control, const QString& value);

class TServerOptionFates {
 public:
  // clockMs: the clock of TLinkSession's times (LinkSessionClockMs), in milliseconds.
  explicit TServerOptionFates(std::function<qint64()> clockMs);

  // A command for control went out carrying value; session as the link has it now.
  void Sent(TServerOptionControl control, const QString& value, const TLinkSession& session);
  // Reload asked for the settings behind everything sent so far.
  void Reloaded();
  // The server's settings were shown: values is what every control shows now. A refusal
  // follows what the server reports, and turns to "applied" when it reports the sent value.
  void Reported(const TServerOptionValues& values, const TLinkSession& session);
  // Runs the time-outs: no answer within kFateAnswerMs, the end of "applied".
  void Poll(const TLinkSession& session);

  TOptionFate Fate(TServerOptionControl control) const;
  // The marker's text; empty when there is no marker.
  QString Text(TServerOptionControl control) const;
  // The status bar's text for a refusal; caption names the control.
  QString StatusText(TServerOptionControl control, const QString& caption) const;
  // Something is waiting or applied: Poll has work to do.
  bool Running() const;
  // While Running: when Poll should run next, in milliseconds from now (never more than
  // kFatePollMs, 0 when a time-out is due).
  qint64 MsToNextPoll() const;
  // The controls that were found not applied since the last call, in the order found.
  std::vector<TServerOptionControl> TakeNewlyNotApplied();

 private:
  struct TEntry {
    TOptionFate Fate = TOptionFate::None;
    QString Sent;
    QString Reported;  // the server's value behind "not applied"
    TLinkSession AtSend;
    // An OK or a new connection since the send makes the window ask again, and Reload asks at
    // once: a report after that answers after the command.
    bool Asked = false;
    bool OkSeen = false;                // the server's OK after the send has been noticed
    std::optional<qint64> AnswerDueMs;  // runs only while the link is up
    qint64 AppliedAtMs = 0;
  };

  TEntry& Entry(TServerOptionControl control);
  const TEntry& Entry(TServerOptionControl control) const;
  static void NoteSession(TEntry& entry, const TLinkSession& session);
  void NotApplied(TServerOptionControl control, const QString& reported);

  std::function<qint64()> FClockMs;
  std::array<TEntry, kServerOptionControlCount> FEntries;
  TServerOptionValues FLastReported;
  std::vector<TServerOptionControl> FNewlyNotApplied;
};
