// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The headless mode's log: one line per change of the link, readable later in journald.
#include <QString>

#include <optional>

struct TLinkChange;

class TLinkStateLog {
 public:
  // server: "address:port", as the lines name it.
  explicit TLinkStateLog(QString server);

  // The link came or went, as the live feed tells it. A loss is told at once.
  std::optional<QString> HandleLinkChange(const TLinkChange& change);
  // Every tick, with the server's version as far as it is known (empty: not yet). A link that
  // came up is told once the version has come: the line names it, as plain text on one line.
  std::optional<QString> HandleTick(const QString& version);

 private:
  QString FServer;
  bool FPending = false;  // up, and not told yet
  qint64 FDownForMs = 0;  // of the pending one
  bool FTold = false;     // the present connection was told
  bool FEverTold = false;
};
