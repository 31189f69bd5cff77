// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decisions of the main window that depend only on state: what a poll tick asks for, the status
// bar texts and the caption.
#include <QList>
#include <QLocale>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>

#include "server_link/wire/wire_records.h"

inline constexpr int kStatusPanelCount = 5;
inline constexpr std::array<int, kStatusPanelCount> kStatusPanelWidths = {115, 115, 115, 115, 125};
inline constexpr int kDesignClientWidth = 814;
inline constexpr int kDesignClientHeight = 541;
inline constexpr int kMinWindowWidth = 766;
inline constexpr int kMinWindowHeight = 544;

// The link as one tick sees it.
struct TLinkSnapshot {
  bool Connected = false;
  bool VersionReceived = false;
  bool MonitorStarted = false;
  bool OptionsReceived = false;
};

// What one tick does, in this order.
struct TTickPlan {
  bool RequestStat = false;
  bool RequestVersion = false;
  bool StartMonitor = false;
  bool RequestOptions = false;
  bool CommitMaxZoom = false;  // a pending zoom change may go out
  bool ClearVersion = false;   // VersionReceived := false
  bool ResetCaption = false;   // caption back to the design caption
};

TTickPlan PlanPollTick(const TLinkSnapshot& link);

// The server settings group is usable exactly while its values are current.
bool ServerGroupEnabled(bool connected, bool optionsReceived);

QString DesignCaption();                               // "Vantoview"
QString VersionCaption(const QString& serverVersion);  // "Vantorix " + version

using TStatusTexts = std::array<QString, kStatusPanelCount>;

TStatusTexts StatusBarTexts(bool connected, bool statReceived, const TServerStat& stat,
                            const QString& serverAddr, std::uint16_t guiPort,
                            const QLocale& locale = QLocale::system());

// The stored window rectangle made fit for the screens there are now: no larger than the screen
// it lands on (the one it overlaps most, else the primary one), never smaller than minimum, and
// back on the primary screen when it lies entirely off every screen. Rectangles are the screens'
// available areas.
QRect FitStoredGeometry(const QRect& stored, const QList<QRect>& screens, const QRect& primary,
                        const QSize& minimum);
