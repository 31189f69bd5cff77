// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The headless mode's log: one line per change of the link, readable later in journald.
#include <QString>
#include <QtGlobal>

#include <optional>

class TLinkStateLog {
 public:
  // server: "address:port", as the lines name it.
  explicit TLinkStateLog(QString server);

  // Every tick. "Up" is a link with the server's version: the line of a connect waits for it.
  // The server's version is plain text from the server and goes into the line as it is.
  std::optional<QString> Update(bool connected, bool versionReceived, const QString& version,
                                qint64 nowMs);

 private:
  QString FServer;
  bool FUp = false;
  bool FWasUp = false;  // up once since start
  qint64 FLostMs = 0;
};
