// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>

#include "live/live_feed.h"
#include "metrics/link_state_log.h"
#include "qt_print.h"

namespace {

// The live feed's ticks drive the log as the headless mode drives it: a line for each change
// only; up once the version came, lost, back after the outage; the server's version on one line.
TEST(LinkStateLog, OneLinePerChange) {
  qint64 now = 0;
  TLiveFeed feed([&now] { return now; });
  TLinkStateLog log(QStringLiteral("10.0.0.5:1025"));
  std::optional<QString> line;
  feed.AddLinkListener([&](const TLinkChange& change) {
    if (auto told = log.HandleLinkChange(change)) line = told;
  });
  const struct {
    bool Connected;
    const char* Version;  // nullptr: none came in this tick
    qint64 NowMs;
    std::optional<QString> Line;
  } ticks[] = {
      {false, nullptr, 0, std::nullopt},
      {true, nullptr, 1000, std::nullopt},  // connected, no version yet
      {true, "2.1\nbeta\x01", 2000, "connected to 10.0.0.5:1025, Vantorix 2.1 beta "},
      {true, nullptr, 3000, std::nullopt},
      {false, nullptr, 4000, "connection to 10.0.0.5:1025 lost"},
      {false, nullptr, 5000, std::nullopt},
      {true, nullptr, 16600, std::nullopt},
      {true, "2.2", 17600, "connection to 10.0.0.5:1025 back after 13 s, Vantorix 2.2"},
      {false, nullptr, 18000, "connection to 10.0.0.5:1025 lost"},
      {true, nullptr, 19000, std::nullopt},
      {false, nullptr, 20000, std::nullopt},  // up and down again before any version: not told
  };
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.NowMs);
    now = t.NowMs;
    line.reset();
    feed.HandleTick(t.Connected, 0, {});
    if (t.Version != nullptr) feed.HandleVersion(QString::fromUtf8(t.Version));
    if (auto told = log.HandleTick(feed.ServerVersion())) line = told;
    EXPECT_EQ(line, t.Line);
  }
}

}  // namespace
