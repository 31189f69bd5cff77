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
// Why it is not, in a sentence the Options page shows beside it; empty while it is usable.
QString ServerGroupNote(bool connected, bool optionsReceived);

// A span as people say it, in whole seconds (at least one): "45 s", "3 min 5 s", "2 h 10 min".
QString DurationText(qint64 ms, const QLocale& locale = QLocale());
// The same words for a count of seconds as it is (zero included).
QString SecondsText(qint64 seconds, const QLocale& locale = QLocale());

// The bar across the top of the window while there is no link: connecting before the first
// connection since start, reconnecting after a loss.
enum class TLinkBarKind { Hidden, Connecting, Lost };
struct TLinkBar {
  TLinkBarKind Kind = TLinkBarKind::Hidden;
  QString Text;
};
// The link as the ticks saw it (up, ever up, for how long in its present state) and where it
// goes.
TLinkBar LinkBarFor(bool up, bool everUp, qint64 stateForMs, const QString& serverAddr,
                    std::uint16_t port, const QLocale& locale = QLocale());
// Before the first connection the bar names a server that does not answer, past this long.
inline constexpr qint64 kNoAnswerAfterMs = 5000;

QString DesignCaption();                               // "Vantoview"
QString VersionCaption(const QString& serverVersion);  // "Vantorix " + version

using TStatusTexts = std::array<QString, kStatusPanelCount>;

TStatusTexts StatusBarTexts(bool connected, bool statReceived, const TServerStat& stat,
                            const QString& serverAddr, std::uint16_t guiPort,
                            const QLocale& locale = QLocale::system());

// The smallest the window may be made, frame included: the design's 766 × 544, as far as the
// screen's available area leaves room for it and a margin to grab and move the window.
QSize MinimumWindowSize(const QRect& available);

// The status bar's note after an export: how many rows went where, the folder shortened (the
// home folder as "~", a long one to its last folder).
QString ExportSavedText(qsizetype rows, const QString& path, const QString& homePath,
                        const QLocale& locale = QLocale());
inline constexpr int kExportNoteMs = 6000;  // how long the note stays

// The stored window rectangle made fit for the screens there are now: no larger than the screen
// it lands on (the one it overlaps most, else the primary one), never smaller than minimum, and
// back on the primary screen when it lies entirely off every screen. Rectangles are the screens'
// available areas.
QRect FitStoredGeometry(const QRect& stored, const QList<QRect>& screens, const QRect& primary,
                        const QSize& minimum);
