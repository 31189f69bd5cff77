// SPDX-License-Identifier: GPL-3.0-or-later
#include "request_export.h"

#include <unordered_map>

#include "url_list_model.h"
#include "url_row_rules.h"
#include "url_sort.h"

namespace {

// How many rows between two reports of progress (and looks at the cancel flag).
constexpr std::size_t kProgressStep = 1000;
// Output is handed to the device in pieces of about this size.
constexpr qsizetype kChunkBytes = 1 << 20;

bool Put(QIODevice& out, const QByteArray& bytes) { return out.write(bytes) == bytes.size(); }

bool Report(const TExportProgress& progress, std::size_t written) {
  return !progress || progress(written);
}

QString IsoTime(const QDateTime& time) {
  // With its offset from UTC, as HAR wants it; local time for the CSV as well.
  const QDateTime withOffset = time.toOffsetFromUtc(time.offsetFromUtc());
  return withOffset.toString(Qt::ISODateWithMs);
}

// Appends text as a JSON string: quotes, backslashes and control characters escaped, the rest
// as UTF-8.
void AppendJsonString(QByteArray& out, const QString& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const QByteArray utf8 = text.toUtf8();
  out += '"';
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

// One entry, written straight out: the JSON classes would build a tree of objects per row and
// take most of the time of a large export.
void AppendHarEntry(QByteArray& out, const TExportRow& row) {
  // A socket error got no HTTP answer: status 0, as browsers write a request that failed.
  const int status = row.Finished && row.SocketError == 0 ? row.HttpCode : 0;
  out += "{\"startedDateTime\":";
  AppendJsonString(out, IsoTime(row.Started));
  // The server tells when a request started and finished, nothing in between: the time from one
  // to the other is all waiting.
  const QByteArray time = QByteArray::number(std::max<std::int64_t>(row.DurationMs, 0));
  out += ",\"time\":" + time + ",\"request\":{\"method\":\"GET\",\"url\":";
  AppendJsonString(out, row.Url);
  out +=
      ",\"httpVersion\":\"\",\"cookies\":[],\"headers\":[],\"queryString\":[],"
      "\"headersSize\":-1,\"bodySize\":-1},\"response\":{\"status\":";
  out += QByteArray::number(status);
  out += ",\"statusText\":";
  AppendJsonString(out, HarStatusText(row));
  out += ",\"httpVersion\":\"\",\"cookies\":[],\"headers\":[],\"content\":{\"size\":";
  out += row.Finished ? TotalBytesText(row.InetBytes, row.CacheBytes).toLatin1() : QByteArray("0");
  out +=
      ",\"mimeType\":\"\"},\"redirectURL\":\"\",\"headersSize\":-1,\"bodySize\":-1},"
      "\"cache\":{},";
  out += "\"timings\":{\"blocked\":-1,\"dns\":-1,\"connect\":-1,\"ssl\":-1,\"send\":0,\"wait\":" +
         time + ",\"receive\":0},\"_number\":";
  out += QByteArray::number(static_cast<qint64>(row.Number));
  out += ",\"_inetBytes\":";
  out += QByteArray::number(static_cast<qulonglong>(row.InetBytes));
  out += ",\"_cacheBytes\":";
  out += QByteArray::number(static_cast<qulonglong>(row.CacheBytes));
  out += ",\"_cacheFile\":";
  AppendJsonString(out, row.FilePath);
  out += ",\"_state\":";
  AppendJsonString(out, StateKey(row));
  out += ",\"_socketError\":";
  out += QByteArray::number(row.SocketError);
  out += '}';
}

}  // namespace

QString HarStatusText(const TExportRow& row) {
  if (!row.Finished || row.SocketError != 0 || row.HttpCode == 0) return {};
  const QString code = QString::number(row.HttpCode) + u' ';
  return row.Response.startsWith(code) ? row.Response.mid(code.size()) : row.Response;
}

QString StateKey(const TExportRow& row) {
  if (!row.Finished) return QStringLiteral("running");
  return row.IsError ? QStringLiteral("error") : QStringLiteral("ready");
}

QString CsvField(const QString& text) {
  // A spreadsheet reads a cell that starts like a formula as one, and runs it; a leading quote
  // makes it text (OWASP's advice on CSV injection).
  const bool formula = !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front());
  const QString field = formula ? u'\'' + text : text;
  const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                     field.contains(u'\r');
  if (!quote) return field;
  QString quoted = field;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

bool WriteCsv(const std::vector<TExportRow>& rows, QIODevice& out,
              const TExportProgress& progress) {
  return WriteCsv(rows, {}, out, progress);
}

bool WriteCsv(const std::vector<TExportRow>& rows, const std::vector<int>& columns, QIODevice& out,
              const TExportProgress& progress) {
  // None given: the file as it always was, the state and the answer before the byte counts.
  const std::vector<int> shown =
      !columns.empty() ? columns
                       : std::vector<int>{TUrlListModel::colNumber,   TUrlListModel::colTime,
                                          TUrlListModel::colUrl,      TUrlListModel::colState,
                                          TUrlListModel::colResponse, TUrlListModel::colTotal,
                                          TUrlListModel::colInet,     TUrlListModel::colCache};
  // Fixed English keys: scripts read the file whatever the interface language. The Response
  // column holds the code, the server's text and the socket error; the cache file, which no
  // column shows, comes last.
  QByteArray header;
  for (const int c : shown) {
    switch (c) {
      case TUrlListModel::colNumber: header += "number,"; break;
      case TUrlListModel::colTime: header += "time,"; break;
      case TUrlListModel::colUrl: header += "url,"; break;
      case TUrlListModel::colTotal: header += "total_bytes,"; break;
      case TUrlListModel::colInet: header += "inet_bytes,"; break;
      case TUrlListModel::colCache: header += "cache_bytes,"; break;
      case TUrlListModel::colState: header += "state,"; break;
      case TUrlListModel::colResponse: header += "http_code,response,socket_error,"; break;
      case TUrlListModel::colDuration: header += "duration_ms,"; break;
      case TUrlListModel::colHost: header += "host,"; break;
      case TUrlListModel::colZoom: header += "zoom,"; break;
      default: break;
    }
  }
  if (!Put(out, header + "cache_file\r\n")) return false;
  QString line;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % kProgressStep == 0 && !Report(progress, i)) return false;
    const TExportRow& row = rows[i];
    const bool done = row.Finished;
    const auto number = [](auto value) { return QString::number(value); };
    line.clear();
    for (const int c : shown) {
      switch (c) {
        case TUrlListModel::colNumber: line += number(row.Number); break;
        case TUrlListModel::colTime: line += CsvField(IsoTime(row.Started)); break;
        case TUrlListModel::colUrl: line += CsvField(row.Url); break;
        case TUrlListModel::colTotal:
          if (done) line += TotalBytesText(row.InetBytes, row.CacheBytes);
          break;
        case TUrlListModel::colInet:
          if (done) line += number(row.InetBytes);
          break;
        case TUrlListModel::colCache:
          if (done) line += number(row.CacheBytes);
          break;
        case TUrlListModel::colState: line += StateKey(row); break;
        case TUrlListModel::colResponse:
          if (done)
            line += number(row.HttpCode) + u',' + CsvField(row.Response) + u',' +
                    number(row.SocketError);
          else
            line += QStringLiteral(",,");  // three empty fields
          break;
        case TUrlListModel::colDuration:
          if (row.DurationMs >= 0) line += number(row.DurationMs);
          break;
        case TUrlListModel::colHost: line += CsvField(UrlHostText(row.Url)); break;
        case TUrlListModel::colZoom:
          if (const int zoom = UrlZoom(row.Url); zoom >= 0) line += number(zoom);
          break;
        default: continue;
      }
      line += u',';
    }
    line += CsvField(row.FilePath) + QStringLiteral("\r\n");
    if (!Put(out, line.toUtf8())) return false;
  }
  return Report(progress, rows.size());
}

bool WriteHar(const std::vector<TExportRow>& rows, QIODevice& out, const QString& creatorName,
              const QString& creatorVersion, const TExportProgress& progress) {
  // Written a chunk of entries at a time: a whole document of 100,000 entries held in memory
  // would take hundreds of megabytes.
  QByteArray chunk = "{\"log\":{\"version\":\"1.2\",\"creator\":{\"name\":";
  AppendJsonString(chunk, creatorName);
  chunk += ",\"version\":";
  AppendJsonString(chunk, creatorVersion);
  chunk += "},\"entries\":[\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % kProgressStep == 0 && !Report(progress, i)) return false;
    AppendHarEntry(chunk, rows[i]);
    if (i + 1 < rows.size()) chunk += ",\n";
    if (chunk.size() >= kChunkBytes) {
      if (!Put(out, chunk)) return false;
      chunk.resize(0);  // keeps its capacity
    }
  }
  chunk += "\n]}}\n";
  if (!Put(out, chunk)) return false;
  return Report(progress, rows.size());
}

QByteArray CurlSafeUrl(QByteArrayView bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(bytes.size());
  const auto encode = [&out](unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  const qsizetype size = bytes.size();
  qsizetype i = 0;
  while (i < size) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      // Controls and DEL could act on a terminal; a blank would end the URL for curl.
      if (c <= 0x20 || c == 0x7f)
        encode(c);
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    // One UTF-8 sequence checked whole: no overlong forms, no surrogates, nothing past U+10FFFF.
    int length = 0;
    char32_t code = 0;
    if (c >= 0xc2 && c <= 0xdf) {
      length = 2;
      code = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3;
      code = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4;
      code = c & 0x07;
    }
    bool valid = length > 0 && i + length <= size;
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      valid = (next & 0xc0) == 0x80;
      code = (code << 6) | (next & 0x3f);
    }
    if (valid) {
      const char32_t lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      valid = code >= lowest && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    }
    // C1 controls are valid UTF-8, yet some terminals obey them as well.
    if (!valid || code <= 0x9f) {
      encode(c);
      ++i;
      continue;
    }
    out += bytes.sliced(i, length).toByteArray();
    i += length;
  }
  return out;
}

QString CurlCommand(const QString& url) {
  // UTF-16 to UTF-8 by hand: a lone surrogate becomes its three bytes, which are no valid UTF-8
  // and so come out percent-encoded, where toUtf8() would put a question mark in its place.
  QByteArray bytes;
  bytes.reserve(url.size() * 3);
  for (qsizetype i = 0; i < url.size(); ++i) {
    char32_t code = url[i].unicode();
    if (QChar::isHighSurrogate(code) && i + 1 < url.size() && url[i + 1].isLowSurrogate()) {
      // Two statements: the order in which a call's arguments are read is unspecified.
      code = QChar::surrogateToUcs4(url[i].unicode(), url[i + 1].unicode());
      ++i;
    }
    if (code < 0x80) {
      bytes += static_cast<char>(code);
    } else if (code < 0x800) {
      bytes += static_cast<char>(0xc0 | (code >> 6));
      bytes += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      bytes += static_cast<char>(0xe0 | (code >> 12));
      bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      bytes += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      bytes += static_cast<char>(0xf0 | (code >> 18));
      bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
      bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      bytes += static_cast<char>(0x80 | (code & 0x3f));
    }
  }
  // --url: a URL that starts with a dash is still a URL, not an option. --globoff: brackets and
  // braces in it are no ranges that would make curl fetch a thousand URLs. Inside single quotes
  // a POSIX shell takes every character as it is; a quote of the URL closes the quoting, adds an
  // escaped quote and opens it again.
  QString quoted = QString::fromUtf8(CurlSafeUrl(bytes));
  quoted.replace(u'\'', QStringLiteral("'\\''"));
  return QStringLiteral("curl --globoff -o /dev/null --url '") + quoted + u'\'';
}

std::vector<TExportRow> ExportSnapshot(const std::vector<const TUrlRow*>& shown) {
  std::vector<TExportRow> rows;
  rows.reserve(shown.size());
  // Asking the time zone about every row costs a system call or more each; an offset changes
  // only on a quarter hour of UTC, so it is asked once per quarter hour seen.
  constexpr std::int64_t kQuarterMs = 15 * 60 * 1000;
  std::unordered_map<std::int64_t, int> offsets;
  for (const TUrlRow* r : shown) {
    TExportRow row;
    row.Number = r->Number;
    const std::int64_t quarter =
        r->StartedMs >= 0 ? r->StartedMs / kQuarterMs : (r->StartedMs + 1) / kQuarterMs - 1;
    auto found = offsets.find(quarter);
    if (found == offsets.end())
      found =
          offsets
              .emplace(quarter,
                       QDateTime::fromMSecsSinceEpoch(r->StartedMs, Qt::LocalTime).offsetFromUtc())
              .first;
    row.Started = QDateTime::fromMSecsSinceEpoch(r->StartedMs, Qt::OffsetFromUTC, found->second);
    row.DurationMs = r->Info.Finished ? std::max<std::int64_t>(r->ChangedMs - r->StartedMs, 0) : -1;
    row.Url = r->Url;
    row.Finished = r->Info.Finished;
    row.IsError = r->Info.IsError;
    row.HttpCode = r->HttpCode;
    row.Response = r->Response;
    row.SocketError = r->ErrorCode;
    row.InetBytes = r->InetBytes;
    row.CacheBytes = r->CacheBytes;
    row.FilePath = r->Info.FilePath;
    rows.push_back(std::move(row));
  }
  return rows;
}
