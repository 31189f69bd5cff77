// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_rules.h"

#include <algorithm>

#include "localization/gnugettext.h"
#include "utils/utils.h"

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
    return common.isEmpty() ? 0LL : static_cast<long long>(common.width()) * common.height();
  };
  QRect home = primary;
  long long best = 0;
  for (const QRect& screen : screens) {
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
  fitted.setWidth(std::max(fitted.width(), minimum.width()));
  fitted.setHeight(std::max(fitted.height(), minimum.height()));
  if (best == 0 && primary.isValid()) fitted.moveTopLeft(primary.topLeft());
  return fitted;
}
