// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tray icon shows: the link's state for its badge, and its tool tip.
#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <optional>

enum class TTrayLinkState { Connected, Connecting, NotAnswering };

// Down for less than kOutageNoticeAfterMs (since it was lost, or since start) reads as connecting:
// the link is trying again and a moment's loss is no news yet.
TTrayLinkState TrayLinkState(bool up, qint64 sinceMs, qint64 nowMs);

QString TrayLinkStateText(TTrayLinkState state);

// "Vantorix at SERVER", the state, and the finished requests of the last second when known.
QString TrayToolTip(const QString& server, TTrayLinkState state,
                    std::optional<double> requestsPerSecond,
                    const QLocale& locale = QLocale::system());
