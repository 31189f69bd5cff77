// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray_status.h"

#include <cmath>

#include "localization/gnugettext.h"
#include "outage_notices.h"

// Turns the link's raw state into what the tray shows: a state, its translated name, and a tool
// tip that joins the server, that name and an optional rate. The functions keep no state; the
// caller supplies the times. With a 5000 ms limit, a link down since 1000 is Connecting at 5999
// and NotAnswering at 6000.
TTrayLinkState TrayLinkState(bool up, qint64 sinceMs, qint64 nowMs) {
  if (up) return TTrayLinkState::Connected;
  return nowMs - sinceMs < kOutageNoticeAfterMs ? TTrayLinkState::Connecting
                                                : TTrayLinkState::NotAnswering;
}

QString TrayLinkStateText(TTrayLinkState state) {
  switch (state) {
    case TTrayLinkState::Connected: return Translate("connected");
    case TTrayLinkState::Connecting: return Translate("connecting");
    case TTrayLinkState::NotAnswering: return Translate("not answering");
  }
  return QString();
}

QString TrayToolTip(const QString& server, TTrayLinkState state,
                    std::optional<double> requestsPerSecond, const QLocale& locale) {
  QString text =
      Translate("Vantorix at %1").arg(server) + QLatin1Char('\n') + TrayLinkStateText(state);
  // An absent, infinite or NaN rate leaves the line out instead of showing a meaningless number.
  if (requestsPerSecond && std::isfinite(*requestsPerSecond))
    text += QLatin1Char('\n') +
            Translate("%1 requests/s").arg(locale.toString(*requestsPerSecond, 'f', 0));
  return text;
}
