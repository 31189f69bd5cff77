// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the details pane shows of one request, already as texts and numbers.
#include <QString>

struct TRequestDetails {
  quint64 Seq = 0;    // which row of the list: the same through every change of one request
  qint64 Number = 0;  // the running number of the row
  QString Time;       // "HH:mm:ss"
  QString Url;        // shown whole, wrapped, however long
  QString State;      // already translated
  bool Finished = false;
  int HttpCode = 0;
  QString Response;
  quint32 SocketError = 0;  // 0: none
  quint64 TotalBytes = 0, InetBytes = 0, CacheBytes = 0;
  QString FilePath;  // the cache file; may be empty
};
