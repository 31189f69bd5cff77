// SPDX-License-Identifier: GPL-3.0-or-later
#include "link_state_log.h"

#include "live/live_feed.h"
#include "localization/gnugettext.h"

namespace {

// One line stays one line, whatever the server calls itself.
QString OneLine(QString text) {
  for (QChar& c : text)
    if (c.category() == QChar::Other_Control) c = u' ';
  return text;
}

}  // namespace

TLinkStateLog::TLinkStateLog(QString server) : FServer(std::move(server)) {}

std::optional<QString> TLinkStateLog::HandleLinkChange(const TLinkChange& change) {
  if (change.Up) {
    FPending = true;
    FDownForMs = change.DownForMs;
    return std::nullopt;
  }
  FPending = false;
  // A connection that never told its version was never told as up: nothing was lost.
  if (!FTold) return std::nullopt;
  FTold = false;
  return Translate("connection to %1 lost").arg(FServer);
}

std::optional<QString> TLinkStateLog::HandleTick(const QString& version) {
  if (!FPending || version.isEmpty()) return std::nullopt;
  FPending = false;
  FTold = true;
  if (!FEverTold) {
    FEverTold = true;
    return Translate("connected to %1, Vantorix %2").arg(FServer, OneLine(version));
  }
  return Translate("connection to %1 back after %2 s, Vantorix %3")
      .arg(FServer)
      .arg((FDownForMs + 500) / 1000)
      .arg(OneLine(version));
}
