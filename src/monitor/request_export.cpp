// SPDX-License-Identifier: GPL-3.0-or-later
#include "request_export.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// How many rows between two reports of progress (and looks at the cancel flag).
constexpr std::size_t kProgressStep = 1000;

bool Put(QIODevice& out, const QByteArray& bytes) {
  return out.write(bytes) == bytes.size();
}

bool Report(const TExportProgress& progress, std::size_t written) {
  return !progress || progress(written);
}

QString IsoTime(const QDateTime& time) {
  // With its offset from UTC, as HAR wants it; local time for the CSV as well.
  const QDateTime withOffset = time.toOffsetFromUtc(time.offsetFromUtc());
  return withOffset.toString(Qt::ISODateWithMs);
}

QJsonObject HarEntry(const TExportRow& row) {
  QJsonObject request;
  request.insert(QStringLiteral("method"), QStringLiteral("GET"));
  request.insert(QStringLiteral("url"), row.Url);
  request.insert(QStringLiteral("httpVersion"), QString());
  request.insert(QStringLiteral("cookies"), QJsonArray());
  request.insert(QStringLiteral("headers"), QJsonArray());
  request.insert(QStringLiteral("queryString"), QJsonArray());
  request.insert(QStringLiteral("headersSize"), -1);
  request.insert(QStringLiteral("bodySize"), -1);

  const qint64 total = static_cast<qint64>(row.InetBytes + row.CacheBytes);
  QJsonObject content;
  content.insert(QStringLiteral("size"), row.Finished ? total : qint64{0});
  content.insert(QStringLiteral("mimeType"), QString());

  QJsonObject response;
  // A socket error got no HTTP answer: status 0, as browsers write a request that failed.
  response.insert(QStringLiteral("status"),
                  row.Finished && row.SocketError == 0 ? row.HttpCode : 0);
  response.insert(QStringLiteral("statusText"), row.Finished ? row.Response : QString());
  response.insert(QStringLiteral("httpVersion"), QString());
  response.insert(QStringLiteral("cookies"), QJsonArray());
  response.insert(QStringLiteral("headers"), QJsonArray());
  response.insert(QStringLiteral("content"), content);
  response.insert(QStringLiteral("redirectURL"), QString());
  response.insert(QStringLiteral("headersSize"), -1);
  response.insert(QStringLiteral("bodySize"), -1);

  // The server reports no timings: the three a HAR requires are 0, the others unknown.
  QJsonObject timings;
  timings.insert(QStringLiteral("blocked"), -1);
  timings.insert(QStringLiteral("dns"), -1);
  timings.insert(QStringLiteral("connect"), -1);
  timings.insert(QStringLiteral("ssl"), -1);
  timings.insert(QStringLiteral("send"), 0);
  timings.insert(QStringLiteral("wait"), 0);
  timings.insert(QStringLiteral("receive"), 0);

  QJsonObject entry;
  entry.insert(QStringLiteral("startedDateTime"), IsoTime(row.Started));
  entry.insert(QStringLiteral("time"), 0);
  entry.insert(QStringLiteral("request"), request);
  entry.insert(QStringLiteral("response"), response);
  entry.insert(QStringLiteral("cache"), QJsonObject());
  entry.insert(QStringLiteral("timings"), timings);
  entry.insert(QStringLiteral("_number"), static_cast<qint64>(row.Number));
  entry.insert(QStringLiteral("_inetBytes"), static_cast<qint64>(row.InetBytes));
  entry.insert(QStringLiteral("_cacheBytes"), static_cast<qint64>(row.CacheBytes));
  entry.insert(QStringLiteral("_cacheFile"), row.FilePath);
  entry.insert(QStringLiteral("_state"), StateKey(row));
  entry.insert(QStringLiteral("_socketError"), static_cast<qint64>(row.SocketError));
  return entry;
}

}  // namespace

QString StateKey(const TExportRow& row) {
  if (!row.Finished) return QStringLiteral("running");
  return row.IsError ? QStringLiteral("error") : QStringLiteral("ready");
}

QString CsvField(const QString& text) {
  const bool quote = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') ||
                     text.contains(u'\r');
  if (!quote) return text;
  QString quoted = text;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

bool WriteCsv(const std::vector<TExportRow>& rows, QIODevice& out,
              const TExportProgress& progress) {
  // Fixed English keys: scripts read the file whatever the interface language.
  if (!Put(out, "number,time,url,state,http_code,response,socket_error,total_bytes,"
                "inet_bytes,cache_bytes,cache_file\r\n"))
    return false;
  QString line;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % kProgressStep == 0 && !Report(progress, i)) return false;
    const TExportRow& row = rows[i];
    const auto number = [](auto value) { return QString::number(value); };
    line = number(row.Number) + u',' + CsvField(IsoTime(row.Started)) + u',' + CsvField(row.Url) +
           u',' + StateKey(row) + u',' + (row.Finished ? number(row.HttpCode) : QString()) + u',' +
           CsvField(row.Finished ? row.Response : QString()) + u',' +
           (row.Finished ? number(row.SocketError) : QString()) + u',';
    if (row.Finished)
      line += number(row.InetBytes + row.CacheBytes) + u',' + number(row.InetBytes) + u',' +
              number(row.CacheBytes);
    else
      line += QStringLiteral(",,");
    line += u',' + CsvField(row.FilePath) + QStringLiteral("\r\n");
    if (!Put(out, line.toUtf8())) return false;
  }
  return Report(progress, rows.size());
}

bool WriteHar(const std::vector<TExportRow>& rows, QIODevice& out, const QString& creatorName,
              const QString& creatorVersion, const TExportProgress& progress) {
  // Written entry by entry: a document of 100,000 entries built whole would take hundreds of
  // megabytes. Each entry is still made by the JSON writer, so every text is escaped right.
  QJsonObject creator;
  creator.insert(QStringLiteral("name"), creatorName);
  creator.insert(QStringLiteral("version"), creatorVersion);
  const QByteArray head = "{\"log\":{\"version\":\"1.2\",\"creator\":" +
                          QJsonDocument(creator).toJson(QJsonDocument::Compact) +
                          ",\"entries\":[\n";
  if (!Put(out, head)) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % kProgressStep == 0 && !Report(progress, i)) return false;
    QByteArray entry = QJsonDocument(HarEntry(rows[i])).toJson(QJsonDocument::Compact);
    if (i + 1 < rows.size()) entry += ",\n";
    if (!Put(out, entry)) return false;
  }
  if (!Put(out, "\n]}}\n")) return false;
  return Report(progress, rows.size());
}

QString CurlCommand(const QString& url) {
  // Inside single quotes a POSIX shell takes every character as it is, line breaks included;
  // a quote of the URL closes the quoting, adds an escaped quote and opens it again.
  QString quoted = url;
  quoted.replace(u'\'', QStringLiteral("'\\''"));
  return QStringLiteral("curl -o /dev/null '") + quoted + u'\'';
}
