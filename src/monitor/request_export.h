// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the monitor list hands on: a snapshot of its rows, written as CSV (RFC 4180) or as an
// HTTP archive (HAR 1.2), and one request as a cURL command line. No widgets here.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "url_rows.h"

// One request as the list holds it, taken out of the list so that writing needs no lock.
struct TExportRow {
  std::int64_t Number = 0;
  QDateTime Started;             // local time, with its true offset from UTC at that moment
  std::int64_t DurationMs = -1;  // from the first event to the finish; -1 while running
  QString Url;
  bool Finished = false;
  bool IsError = false;
  int HttpCode = 0;
  QString Response;  // the Response cell: the code and the server's text, or the socket error
  std::uint32_t SocketError = 0;
  std::uint64_t InetBytes = 0;
  std::uint64_t CacheBytes = 0;
  QString FilePath;
};

// The rows as the export writes them: a copy that the list's later changes do not touch.
std::vector<TExportRow> ExportSnapshot(const std::vector<const TUrlRow*>& rows);

enum class TExportFormat { Csv, Har };

// The HAR's statusText: the server's description alone ("OK"), without the code the Response
// cell puts before it; empty when there was no HTTP answer.
QString HarStatusText(const TExportRow& row);

// Reports progress (rows written) and asks whether to stop; called now and then while writing.
using TExportProgress = std::function<bool(std::size_t written)>;

// The fixed English state keys of the CSV and the HAR: "running", "ready", "error".
QString StateKey(const TExportRow& row);

// Writes the rows; false when the device failed or progress asked to stop (nothing more is
// written then). The program's name and version go into the HAR's creator.
bool WriteCsv(const std::vector<TExportRow>& rows, QIODevice& out,
              const TExportProgress& progress = {});
// The CSV with the fields of the list's columns (TUrlListModel numbering) in that order, the
// cache file last; none given: the first eight with the state and the response before the byte
// counts, as the file always was.
bool WriteCsv(const std::vector<TExportRow>& rows, const std::vector<int>& columns, QIODevice& out,
              const TExportProgress& progress = {});
bool WriteHar(const std::vector<TExportRow>& rows, QIODevice& out, const QString& creatorName,
              const QString& creatorVersion, const TExportProgress& progress = {});

// One text field of the CSV: a leading ' when it starts with = + - @ TAB or CR, so that no
// spreadsheet takes it for a formula; then quoted as RFC 4180 wants when it holds a comma, a
// quote or a line break. Numbers do not go through it and stay numbers.
QString CsvField(const QString& text);

// The URL as curl may be handed it on a terminal: control bytes (C0, DEL, C1), the blank and
// bytes that are no valid UTF-8 percent-encoded, valid UTF-8 kept as it is.
QByteArray CurlSafeUrl(QByteArrayView bytes);
// "curl --globoff -o /dev/null --url 'URL'", the URL made safe as above and quoted for a POSIX
// shell: nothing in it can run, nor be taken by curl as an option or a file.
QString CurlCommand(const QString& url);
