// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "metrics/link_state_log.h"
#include "qt_print.h"

namespace {

// A line for each change only: up once the version came, lost, back after the outage; the
// server's version kept on one line.
TEST(LinkStateLog, OneLinePerChange) {
  TLinkStateLog log(QStringLiteral("10.0.0.5:1025"));
  const struct {
    bool Connected, Version;
    const char* ServerVersion;
    qint64 NowMs;
    std::optional<QString> Line;
  } ticks[] = {
      {false, false, "", 0, std::nullopt},
      {true, false, "", 1000, std::nullopt},  // connected, no version yet
      {true, true, "2.1\nbeta\x01", 2000, "connected to 10.0.0.5:1025, Vantorix 2.1 beta "},
      {true, true, "2.1", 3000, std::nullopt},
      {false, true, "2.1", 4000, "connection to 10.0.0.5:1025 lost"},
      {false, false, "2.1", 5000, std::nullopt},
      {true, false, "2.1", 9000, std::nullopt},
      {true, true, "2.2", 16600, "connection to 10.0.0.5:1025 back after 13 s, Vantorix 2.2"},
  };
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.NowMs);
    EXPECT_EQ(log.Update(t.Connected, t.Version, QString::fromUtf8(t.ServerVersion), t.NowMs),
              t.Line);
  }
}

}  // namespace
