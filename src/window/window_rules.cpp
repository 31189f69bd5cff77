// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_rules.h"

#include <QDir>
#include <QStringList>

#include <algorithm>

#include "localization/gnugettext.h"
#include "utils/utils.h"

// Turns plain state into what the main window asks for, shows and measures: the requests of one
// poll tick, the link bar, the status panels, the export note, and the window's size and place.
// The functions keep nothing between calls; link state, screens and locale come in as arguments.
// Spans of time pass from LinkBarFor through DurationText to SecondsText. While connected, a tick
// repeats the stat request and the zoom commit, and repeats the other three steps only until the
// snapshot shows them done.
TTickPlan PlanPollTick(const TLinkSnapshot& link) {
  TTickPlan plan;
  if (link.Connected) {
    plan.RequestStat = true;
    plan.RequestVersion = !link.VersionReceived;
    plan.StartMonitor = !link.MonitorStarted;
    plan.RequestOptions = !link.OptionsReceived;
    plan.CommitMaxZoom = true;
  } else {
    plan.ClearVersion = true;
    plan.ResetCaption = true;
  }
  return plan;
}

bool ServerGroupEnabled(bool connected, bool optionsReceived) {
  return connected && optionsReceived;
}

// The link is tested first, so without one optionsReceived does not matter. The note is empty in
// exactly the case where ServerGroupEnabled returns true.
QString ServerGroupNote(bool connected, bool optionsReceived) {
  if (!connected)
    return Translate("Not connected to Vantorix: its settings are shown once it is connected.");
  if (!optionsReceived) return Translate("Waiting for Vantorix to send its settings…");
  return {};
}

QString DurationText(qint64 ms, const QLocale& locale) {
  // Whole seconds, rounded down: 400 ms gives 0 and is raised to 1, 2999 ms gives 2.
  return SecondsText(std::max<qint64>(1, ms / 1000), locale);
}

QString SecondsText(qint64 seconds, const QLocale& locale) {
  const auto n = [&locale](qint64 value) { return locale.toString(value); };
  if (seconds < 60) return Translate("%1 s").arg(n(seconds));
  if (seconds < 3600) return Translate("%1 min %2 s").arg(n(seconds / 60), n(seconds % 60));
  // From an hour on the seconds are dropped: 7830 s is 2 h, and 7830 / 60 % 60 = 130 % 60 = 10
  // min.
  return Translate("%1 h %2 min").arg(n(seconds / 3600), n(seconds / 60 % 60));
}

TLinkBar LinkBarFor(bool up, bool everUp, qint64 stateForMs, const QString& serverAddr,
                    std::uint16_t port, const QLocale& locale) {
  TLinkBar bar;
  if (up) return bar;
  // QString::number ignores the locale, so the port gets no group separators.
  const QString where = serverAddr + QLatin1Char(':') + QString::number(port);
  if (everUp) {
    bar.Kind = TLinkBarKind::Lost;
    bar.Text = Translate("Lost connection to %1 %2 ago — reconnecting…")
                   .arg(where, DurationText(stateForMs, locale));
  } else {
    bar.Kind = TLinkBarKind::Connecting;
    // At 4999 ms the bar names only the server; from 5000 ms it adds "no answer for 5 s".
    bar.Text = stateForMs < kNoAnswerAfterMs
                   ? Translate("Connecting to Vantorix at %1…").arg(where)
                   : Translate("Connecting to Vantorix at %1… no answer for %2")
                         .arg(where, DurationText(stateForMs, locale));
  }
  return bar;
}

QSize MinimumWindowSize(const QRect& available) {
  const QSize design(kMinWindowWidth, kMinWindowHeight);
  if (!available.isValid()) return design;
  // A tenth of the screen stays free: room for a frame the window manager has not reported yet
  // and for grabbing the window.
  return design.boundedTo(available.size() * 9 / 10);
}

QString ExportSavedText(qsizetype rows, const QString& path, const QString& homePath,
                        const QLocale& locale) {
  constexpr qsizetype kWholePathChars = 48;
  QString shown = QDir::cleanPath(path);
  const QString home = QDir::cleanPath(homePath);
  // An empty home would make the prefix just "/", which every absolute path starts with. The slash
  // after home keeps /home/user2 from matching /home/user.
  if (!homePath.isEmpty() && home != QStringLiteral("/") &&
      shown.startsWith(home + QLatin1Char('/')))
    shown = QStringLiteral("~") + shown.mid(home.size());
  if (shown.size() > kWholePathChars) {
    // The file and its own folder tell the user enough to find it; the hint holds the rest.
    const QStringList parts = shown.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // With two parts or fewer there is no folder to leave out. The file name is never cut, so the
    // result can still be longer than the limit.
    if (parts.size() > 2)
      shown = QStringLiteral("\u2026/") + parts[parts.size() - 2] + QLatin1Char('/') + parts.last();
  }
  // The count that picks the plural form is unsigned, so a negative one is raised to 0 first.
  return TranslatePlural("Saved %1 row to %2", "Saved %1 rows to %2",
                         static_cast<unsigned long>(std::max<qsizetype>(rows, 0)))
      .arg(locale.toString(rows), QDir::toNativeSeparators(shown));
}

QString DesignCaption() { return QStringLiteral("Vantoview"); }

QString VersionCaption(const QString& serverVersion) {
  return QStringLiteral("Vantorix ") + serverVersion;
}

TStatusTexts StatusBarTexts(bool connected, bool statReceived, const TServerStat& stat,
                            const QString& serverAddr, std::uint16_t guiPort,
                            const QLocale& locale) {
  TStatusTexts texts;
  static const QString kTail(4, QLatin1Char(' '));
  if (connected) {
    // Until the first stat arrives the four counter panels stay empty while the address panel is
    // already filled.
    if (statReceived) {
      // The counters are sums of the server's two channels; wrap like the server's own 64-bit math.
      auto sum = [](std::int64_t a, std::int64_t b) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) +
                                         static_cast<std::uint64_t>(b));
      };
      texts[0] =
          QStringLiteral("D: ") + FormatByteCount(sum(stat.CounterD1, stat.CounterD2), locale);
      texts[1] =
          QStringLiteral("U: ") + FormatByteCount(sum(stat.CounterU1, stat.CounterU2), locale);
      texts[2] = QStringLiteral("R: ") + FormatByteCount(stat.CounterR, locale);
      texts[3] = QStringLiteral("W: ") + FormatByteCount(stat.CounterW, locale);
    }
    texts[4] = QStringLiteral("[") + serverAddr + QLatin1Char(':') + QString::number(guiPort) +
               QLatin1Char(']') + kTail;
  } else {
    texts[4] = Translate("no connection") + kTail;
  }
  return texts;
}

QRect FitStoredGeometry(const QRect& stored, const QList<QRect>& screens, const QRect& primary,
                        const QSize& minimum) {
  const auto overlap = [&stored](const QRect& screen) {
    const QRect common = stored.intersected(screen);
    // Widened before multiplying, so the area is not computed in int.
    return common.isEmpty() ? 0LL : static_cast<long long>(common.width()) * common.height();
  };
  QRect home = primary;
  long long best = 0;
  for (const QRect& screen : screens) {
    // Strictly greater: on a tie the earlier screen wins, and with no overlap at all the primary
    // stays.
    if (overlap(screen) > best) {
      best = overlap(screen);
      home = screen;
    }
  }
  QRect fitted = stored;
  if (home.isValid()) {
    fitted.setWidth(std::min(fitted.width(), home.width()));
    fitted.setHeight(std::min(fitted.height(), home.height()));
  }
  // The minimum is applied last and so wins over the screen: 700 wide with a minimum of 766 ends
  // at 766.
  fitted.setWidth(std::max(fitted.width(), minimum.width()));
  fitted.setHeight(std::max(fitted.height(), minimum.height()));
  // Only a window off every screen is moved; one that is partly visible keeps its corner.
  if (best == 0 && primary.isValid()) fitted.moveTopLeft(primary.topLeft());
  return fitted;
}
