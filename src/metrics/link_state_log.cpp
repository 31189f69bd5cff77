// SPDX-License-Identifier: GPL-3.0-or-later
#include "link_state_log.h"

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

std::optional<QString> TLinkStateLog::Update(bool connected, bool versionReceived,
                                             const QString& version, qint64 nowMs) {
  const bool up = connected && versionReceived;
  if (up == FUp) return std::nullopt;
  FUp = up;
  if (!up) {
    FLostMs = nowMs;
    return Translate("connection to %1 lost").arg(FServer);
  }
  const bool back = FWasUp;
  FWasUp = true;
  if (!back) return Translate("connected to %1, Vantorix %2").arg(FServer, OneLine(version));
  const qint64 seconds = (nowMs - FLostMs + 500) / 1000;
  return Translate("connection to %1 back after %2 s, Vantorix %3")
      .arg(FServer)
      .arg(seconds)
      .arg(OneLine(version));
}
