// SPDX-License-Identifier: GPL-3.0-or-later
// The list's rows as CSV and HAR, a request as a cURL command line, a row as text.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "monitor/request_export.h"
#include "monitor/url_list_model.h"
#include "qt_print.h"
#include "url_events.h"

namespace {

TExportRow Row(std::int64_t number, const QString& url, bool finished = true, int http = 200,
               std::uint64_t inet = 10, std::uint64_t cache = 5) {
  TExportRow row;
  row.Number = number;
  row.Started = QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7));
  row.Url = url;
  row.Finished = finished;
  row.IsError = http == 0 || http >= 400;
  row.HttpCode = http;
  row.Response = QStringLiteral("%1 OK").arg(http);
  row.InetBytes = inet;
  row.CacheBytes = cache;
  row.FilePath = QStringLiteral("/cache/a.png");
  return row;
}

QByteArray Written(const std::vector<TExportRow>& rows, TExportFormat format) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  const bool ok = format == TExportFormat::Csv
                      ? WriteCsv(rows, buffer)
                      : WriteHar(rows, buffer, QStringLiteral("Vantoview"), QStringLiteral("9.9"));
  EXPECT_TRUE(ok);
  return buffer.data();
}

TEST(CsvExport, FieldsAreQuotedAsRfc4180Says) {
  const struct {
    const char* Text;
    const char* Field;
  } cases[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rlf", "\"cr\rlf\""},
      {"Карта, слой", "\"Карта, слой\""},
      {"", ""},
      // What a spreadsheet would take for a formula starts with a quote mark instead.
      {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
      {"\t=1", "'\t=1"},
      {"\r=1", "\"'\r=1\""},
      {"a=1", "a=1"},
      {" =1", " =1"},
      {"'quoted", "'quoted"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CsvField(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Field)) << c.Text;
}

TEST(CsvExport, HeaderRowThenOneLinePerRequestInUtf8) {
  TExportRow failed = Row(7, QStringLiteral("http://тайлы.example/a,b?q=\"x\""), true, 0, 0, 0);
  failed.SocketError = 10053;
  failed.Response = QStringLiteral("Connection aborted");
  failed.FilePath.clear();
  const QByteArray csv = Written(
      {Row(1, QStringLiteral("http://t/1")), Row(2, QStringLiteral("http://t/2"), false), failed},
      TExportFormat::Csv);
  const QList<QByteArray> lines = csv.split('\n');
  ASSERT_EQ(lines.size(), 5);  // header, three rows, nothing after the last line end
  EXPECT_EQ(lines[0],
            "number,time,url,state,http_code,response,socket_error,total_bytes,"
            "inet_bytes,cache_bytes,cache_file\r");
  const QString offset =
      QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7))
          .toOffsetFromUtc(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)).offsetFromUtc())
          .toString(Qt::ISODateWithMs);
  EXPECT_EQ(
      QString::fromUtf8(lines[1]),
      QStringLiteral("1,%1,http://t/1,ready,200,200 OK,0,15,10,5,/cache/a.png\r").arg(offset));
  EXPECT_EQ(QString::fromUtf8(lines[2]),
            QStringLiteral("2,%1,http://t/2,running,,,,,,,/cache/a.png\r").arg(offset));
  EXPECT_EQ(QString::fromUtf8(lines[3]),
            QStringLiteral("7,%1,\"http://тайлы.example/a,b?q=\"\"x\"\"\",error,0,Connection "
                           "aborted,10053,0,0,0,\r")
                .arg(offset));
  EXPECT_TRUE(lines[4].isEmpty());
}

// Text from the server reaches the file as text; the number columns stay numbers.
TEST(CsvExport, ServerTextCannotBecomeAFormula) {
  TExportRow row = Row(12, QStringLiteral("=HYPERLINK(\"http://evil\")"), true, -1, 3, 4);
  row.Response = QStringLiteral("+cmd|' /C calc'!A0");
  row.FilePath = QStringLiteral("@SUM(1+1)");
  row.SocketError = 10054;
  const QList<QByteArray> lines = Written({row}, TExportFormat::Csv).split('\n');
  ASSERT_EQ(lines.size(), 3);
  const QList<QByteArray> fields = lines[1].chopped(1).split(',');
  ASSERT_EQ(fields.size(), 11) << lines[1].toStdString();
  EXPECT_EQ(fields[0], "12");
  EXPECT_EQ(fields[2], "\"'=HYPERLINK(\"\"http://evil\"\")\"");
  EXPECT_EQ(fields[4], "-1");  // a number, even a negative one, is not quoted
  EXPECT_EQ(fields[5], "'+cmd|' /C calc'!A0");
  EXPECT_EQ(fields[6], "10054");
  EXPECT_EQ(fields[7], "7");
  EXPECT_EQ(fields[10], "'@SUM(1+1)");
}

// The rules of HAR 1.2 that a reader relies on, checked with a real JSON parser.
TEST(HarExport, EveryRequiredFieldIsPresent) {
  // Every kind of character a JSON string must escape, and some it must not.
  const QString hostile = QString::fromUtf8("http://t/\"quoted\"\n\\back\x01\x1f\t\r/тайл\u2028");
  TExportRow failed = Row(3, hostile, true, 0, 0, 0);
  failed.SocketError = 10060;
  failed.FilePath = QStringLiteral("C:\\cache\\\"x\"");
  const QByteArray har = Written(
      {Row(1, QStringLiteral("http://t/1")), Row(2, QStringLiteral("http://t/2"), false), failed},
      TExportFormat::Har);
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(har, &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  const QJsonObject log = document.object().value("log").toObject();
  EXPECT_EQ(log.value("version").toString(), "1.2");
  EXPECT_EQ(log.value("creator").toObject().value("name").toString(), "Vantoview");
  EXPECT_EQ(log.value("creator").toObject().value("version").toString(), "9.9");
  const QJsonArray entries = log.value("entries").toArray();
  ASSERT_EQ(entries.size(), 3);

  for (const QJsonValue& value : entries) {
    const QJsonObject entry = value.toObject();
    const QDateTime started =
        QDateTime::fromString(entry.value("startedDateTime").toString(), Qt::ISODateWithMs);
    EXPECT_TRUE(started.isValid());
    EXPECT_TRUE(entry.value("startedDateTime")
                    .toString()
                    .contains(QRegularExpression("[+-]\\d\\d:\\d\\d$|Z$")));
    EXPECT_TRUE(entry.value("time").isDouble());
    const QJsonObject request = entry.value("request").toObject();
    for (const char* key : {"method", "url", "httpVersion"})
      EXPECT_TRUE(request.value(key).isString()) << key;
    for (const char* key : {"cookies", "headers", "queryString"})
      EXPECT_TRUE(request.value(key).isArray()) << key;
    for (const char* key : {"headersSize", "bodySize"})
      EXPECT_EQ(request.value(key).toInt(), -1) << key;
    EXPECT_EQ(request.value("method").toString(), "GET");
    const QJsonObject response = entry.value("response").toObject();
    for (const char* key : {"statusText", "httpVersion", "redirectURL"})
      EXPECT_TRUE(response.value(key).isString()) << key;
    for (const char* key : {"cookies", "headers"})
      EXPECT_TRUE(response.value(key).isArray()) << key;
    EXPECT_TRUE(response.value("status").isDouble());
    const QJsonObject content = response.value("content").toObject();
    EXPECT_TRUE(content.value("size").isDouble());
    EXPECT_TRUE(content.value("mimeType").isString());
    EXPECT_TRUE(entry.value("cache").isObject());
    const QJsonObject timings = entry.value("timings").toObject();
    for (const char* key : {"send", "wait", "receive"})
      EXPECT_GE(timings.value(key).toDouble(-2), 0) << key;
    for (const char* key : {"_inetBytes", "_cacheBytes"})
      EXPECT_TRUE(entry.value(key).isDouble()) << key;
    for (const char* key : {"_cacheFile", "_state"})
      EXPECT_TRUE(entry.value(key).isString()) << key;
  }
  const QJsonObject first = entries[0].toObject();
  EXPECT_EQ(first.value("request").toObject().value("url").toString(), "http://t/1");
  EXPECT_EQ(first.value("response").toObject().value("status").toInt(), 200);
  EXPECT_EQ(first.value("response").toObject().value("statusText").toString(), "OK");
  EXPECT_EQ(first.value("response").toObject().value("content").toObject().value("size").toInt(),
            15);
  EXPECT_EQ(first.value("_inetBytes").toInt(), 10);
  EXPECT_EQ(first.value("_cacheBytes").toInt(), 5);
  EXPECT_EQ(first.value("_cacheFile").toString(), "/cache/a.png");
  EXPECT_EQ(first.value("_state").toString(), "ready");
  EXPECT_EQ(entries[1].toObject().value("_state").toString(), "running");
  const QJsonObject third = entries[2].toObject();
  EXPECT_EQ(third.value("response").toObject().value("status").toInt(), 0);  // socket error
  EXPECT_EQ(third.value("request").toObject().value("url").toString(), hostile);
  EXPECT_EQ(third.value("_cacheFile").toString(), failed.FilePath);
  EXPECT_EQ(third.value("_state").toString(), "error");
}

// HAR's statusText is the description alone; a total past 2^64 is written whole, as the list
// shows it; a finished request's time is from its first event to its finish.
TEST(HarExport, StatusTextTotalsAndTime) {
  TExportRow notFound = Row(1, QStringLiteral("http://t/1"), true, 404);
  notFound.Response = QStringLiteral("404 Not Found");
  notFound.DurationMs = 1234;
  TExportRow socket = Row(2, QStringLiteral("http://t/2"), true, 0, 0, 0);
  socket.SocketError = 10060;
  socket.Response = QStringLiteral("WinSock error #10060");
  const std::uint64_t half = (std::uint64_t{1} << 63) + 5;
  TExportRow huge = Row(3, QStringLiteral("http://t/3"), true, 200, half, half);
  const QByteArray har = Written({notFound, socket, huge}, TExportFormat::Har);
  const QJsonArray entries =
      QJsonDocument::fromJson(har).object().value("log").toObject().value("entries").toArray();
  ASSERT_EQ(entries.size(), 3);
  const auto response = [&](int i) { return entries[i].toObject().value("response").toObject(); };
  EXPECT_EQ(response(0).value("statusText").toString(), "Not Found");
  EXPECT_EQ(entries[0].toObject().value("time").toInt(), 1234);
  EXPECT_EQ(entries[0].toObject().value("timings").toObject().value("wait").toInt(), 1234);
  EXPECT_EQ(response(1).value("statusText").toString(), "");
  EXPECT_TRUE(har.contains("\"size\":18446744073709551626"));  // 2^64 + 10, not 10
  const QList<QByteArray> csv = Written({huge}, TExportFormat::Csv).split('\n');
  EXPECT_TRUE(csv[1].contains(",18446744073709551626,9223372036854775813,"))
      << csv[1].toStdString();
}

TEST(HarExport, AnEmptyListIsAValidArchive) {
  const QJsonDocument document = QJsonDocument::fromJson(Written({}, TExportFormat::Har));
  EXPECT_TRUE(document.object().value("log").toObject().value("entries").toArray().isEmpty());
}

TEST(Export, ProgressCanStopIt) {
  std::vector<TExportRow> rows(5000, Row(1, QStringLiteral("http://t/1")));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  std::size_t reports = 0;
  EXPECT_FALSE(WriteCsv(rows, buffer, [&](std::size_t written) {
    ++reports;
    return written < 2000;
  }));
  EXPECT_EQ(reports, 3u);
  EXPECT_LT(buffer.data().count('\n'), 2100);
}

// What the export takes is what the list shows: with a filter, only its rows, in list order.
TEST(Export, RowsAreWhatTheListShows) {
  TUrlListModel model;
  model.SetDateTimeClock([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
  int selected = 0;
  for (int id = 0; id < 6; ++id) {
    const TUrlData start = StartEvent(id, "http://t/" + std::to_string(id));
    const int r = model.HandleUrlData(start, selected, 5000);
    if (r >= 0) selected = r;
  }
  model.HandleUrlData(FinishEvent(4, 404, 0, "Not Found", 7, 0, "/c/4"), selected, 5000);
  std::vector<TExportRow> all = ExportSnapshot(model.ShownRows());
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].Started, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
  model.SetFilter(TUrlFilter(QStringLiteral("-t/2"), {kShowRunning | kShowError, 0}), selected);
  const std::vector<TExportRow> shown = ExportSnapshot(model.ShownRows());
  ASSERT_EQ(shown.size(), 5u);
  std::vector<std::int64_t> numbers;
  for (const TExportRow& row : shown) numbers.push_back(row.Number);
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{0, 1, 3, 4, 5}));
  EXPECT_TRUE(shown[3].Finished);
  EXPECT_EQ(shown[3].HttpCode, 404);
  EXPECT_EQ(shown[3].FilePath, "/c/4");
  // A snapshot: the list going on does not change what was taken.
  model.HandleUrlData(FinishEvent(5, 200), selected, 5000);
  EXPECT_FALSE(shown[4].Finished);
}

TEST(Export, RowTextIsTheCellsSeparatedByTabs) {
  TUrlListModel model;
  model.SetClock([] { return QTime(9, 5, 7); });
  model.HandleUrlData(StartEvent(1, "http://t/a\tb"), 0, 5000);
  model.HandleUrlData(FinishEvent(1, 200, 0, "OK", 3, 4), 0, 5000);
  EXPECT_EQ(model.RowText(0), QStringLiteral("0\t09:05:07\thttp://t/a b\t7\t3\t4\tReady\t200 OK"));
  EXPECT_TRUE(model.RowText(5).isEmpty());
}

// A loopback HTTP server that answers every request with an empty 200 and keeps each request
// line, to see what curl really sent.
class TLoopbackServer {
 public:
  TLoopbackServer() {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(FListen, 8) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { Serve(); });
  }
  ~TLoopbackServer() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FListen >= 0) ::close(FListen);
  }
  int Port() const { return FPort; }
  QStringList TakeRequestLines() {
    std::lock_guard lock(FLock);
    return std::exchange(FLines, {});
  }

 private:
  void Serve() {
    while (!FStop) {
      pollfd ready{FListen, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      QByteArray request;
      char buffer[4096];
      while (!request.contains("\r\n\r\n") && request.size() < 65536) {
        pollfd in{client, POLLIN, 0};
        if (::poll(&in, 1, 5000) <= 0) break;
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, n);
      }
      {
        std::lock_guard lock(FLock);
        FLines << QString::fromLatin1(request.left(request.indexOf("\r\n")));
      }
      static constexpr char kAnswer[] =
          "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      [[maybe_unused]] const ssize_t sent = ::write(client, kAnswer, sizeof kAnswer - 1);
      ::close(client);
    }
  }

  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
  std::mutex FLock;
  QStringList FLines;
};

// Pasted into a shell, the command makes real curl fetch the URL and nothing else: no option,
// no config file, no output file and no command comes from the URL, and no control byte
// reaches the terminal.
TEST(CurlCommand, HostileUrlsReachRealCurlAsOneHarmlessUrl) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TLoopbackServer server;
  ASSERT_NE(server.Port(), 0);
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.Port());
  const QString marker = dir.filePath(QStringLiteral("ran"));
  const QString written = dir.filePath(QStringLiteral("written"));
  // Read as a config file, this would fetch another URL and write a file.
  const QString config = dir.filePath(QStringLiteral("evil.cfg"));
  {
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        QStringLiteral("url = \"%1/from-config\"\noutput = \"%2\"\n").arg(base, written).toUtf8());
  }
  const struct {
    QString Url;
    QString Sent;          // what curl must be handed after --url
    QByteArray Request{};  // the request target, where curl changes it further
  } cases[] = {
      {base + "/plain?a=1&b=2", base + "/plain?a=1&b=2"},
      {"-K" + config, "-K" + config},
      {"--config=" + config, "--config=" + config},
      {"-o" + written, "-o" + written},
      {"@" + config, "@" + config},
      {base + "/-K" + config, base + "/-K" + config},
      {base + "/'; touch " + marker + "; echo '",
       base + "/';%20touch%20" + marker + ";%20echo%20'"},
      {base + "/$(touch " + marker + ")", base + "/$(touch%20" + marker + ")"},
      {base + "/`touch " + marker + "`", base + "/`touch%20" + marker + "`"},
      {base + "/${HOME}\"$HOME\"\\", base + "/${HOME}\"$HOME\"\\"},
      {base + "/line\ntouch " + marker + "\n", base + "/line%0Atouch%20" + marker + "%0A"},
      {base + "/cr\rtab\tnul" + QChar(0), base + "/cr%0Dtab%09nul%00"},
      {base + "/esc\x1b]0;title\x07\x1b[2J\x03", base + "/esc%1B]0;title%07%1B[2J%03"},
      {base + "/del\x7f" + QChar(0x9b) + "c1", base + "/del%7F%C2%9Bc1"},
      {base + "/{a,b}[1-9]", base + "/{a,b}[1-9]"},
      {base + QString::fromUtf8("/тайл€"), base + QString::fromUtf8("/тайл€"),
       "/%d1%82%d0%b0%d0%b9%d0%bb%e2%82%ac"},  // curl encodes the rest of UTF-8 itself
      {base + "/lone" + QChar(0xd800) + "x", base + "/lone%ED%A0%80x"},
  };
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // No curlrc of the user's and no proxy between curl and the loopback server.
  env.insert(QStringLiteral("HOME"), dir.path());
  for (const char* name : {"CURL_HOME", "XDG_CONFIG_HOME", "http_proxy", "HTTP_PROXY",
                           "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    env.remove(QString::fromLatin1(name));
  for (const auto& c : cases) {
    const QString command = CurlCommand(c.Url);
    SCOPED_TRACE(command.toStdString());
    for (const QChar ch : command) ASSERT_TRUE(ch >= u' ' && ch != QChar(0x7f));

    // The shell hands curl exactly these words; a stand-in prints each with a mark.
    QProcess shell;
    shell.setProcessEnvironment(env);
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("curl() { for a in \"$@\"; do printf "
                                                      "'[%s]' \"$a\"; done; }; ") +
                                           command});
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()),
              "[--globoff][-o][/dev/null][--url][" + c.Sent + "]");

    // The real curl: one request, for the URL, or none where the URL names no host of ours.
    QProcess curl;
    curl.setProcessEnvironment(env);
    curl.setWorkingDirectory(dir.path());
    curl.start(QStringLiteral("sh"), {QStringLiteral("-c"), command + " --silent"});
    ASSERT_TRUE(curl.waitForFinished(20000));
    const QStringList requests = server.TakeRequestLines();
    if (c.Sent.startsWith(base)) {
      EXPECT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().toStdString();
      // The server reads bytes; the request line is compared byte for byte.
      const QString target =
          QString::fromLatin1(c.Request.isEmpty() ? c.Sent.mid(base.size()).toUtf8() : c.Request);
      EXPECT_EQ(requests, QStringList{"GET " + target + " HTTP/1.1"});
    } else {
      EXPECT_NE(curl.exitCode(), 0);
      EXPECT_EQ(requests, QStringList());
    }
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(QFile::exists(written));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"evil.cfg"});
  }
}

// Byte by byte: what is no valid UTF-8 is percent-encoded, valid UTF-8 stays as it is.
TEST(CurlCommand, BytesThatAreNoValidUtf8ArePercentEncoded) {
  const struct {
    QByteArray In;
    QByteArray Out;
  } cases[] = {
      {"http://t/a", "http://t/a"},
      {"\xff\xfe", "%FF%FE"},
      {"\xc0\xaf", "%C0%AF"},                    // overlong "/"
      {"\xe0\x80\xaf", "%E0%80%AF"},             // overlong, three bytes
      {"\xed\xa0\x80", "%ED%A0%80"},             // a surrogate
      {"\xf4\x90\x80\x80", "%F4%90%80%80"},      // past U+10FFFF
      {"\xe2\x82", "%E2%82"},                    // cut short at the end
      {"\xe2\x82x", "%E2%82x"},                  // cut short before another character
      {"\xe2\x82\xac", "\xe2\x82\xac"},          // the euro sign
      {"\xf0\x9f\x97\xba", "\xf0\x9f\x97\xba"},  // a map, four bytes
      {"\xc2\x85\xc2\xa0", "%C2%85\xc2\xa0"},    // NEL is a control, the no-break blank is not
      {QByteArray("a\0b", 3), "a%00b"},
  };
  for (const auto& c : cases) EXPECT_EQ(CurlSafeUrl(c.In), c.Out) << c.In.toHex().toStdString();
}

// A character past U+FFFF is two UTF-16 units in the list, one four-byte UTF-8 character in the
// command; a lone half of one is no character and comes out percent-encoded.
TEST(CurlCommand, CharactersPastTheBasicPlaneKeepTheirValue) {
  const QString map = QString::fromUtf8("\xf0\x9f\x97\xba");  // U+1F5FA, a map
  EXPECT_EQ(CurlCommand(QStringLiteral("http://t/") + map),
            QString::fromUtf8("curl --globoff -o /dev/null --url 'http://t/\xf0\x9f\x97\xba'"));
  EXPECT_EQ(CurlCommand(QStringLiteral("http://t/") + map.at(0) + u'x'),
            QStringLiteral("curl --globoff -o /dev/null --url 'http://t/%ED%A0%BDx'"));
}

}  // namespace
