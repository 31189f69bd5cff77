// SPDX-License-Identifier: GPL-3.0-or-later
// Runs vantorix-sim, vantoview --headless --metrics and a real Prometheus scraping every second
// for a while, then draws what Prometheus recorded (requests per second by source, and the cache
// hit ratio by requests and by bytes) and saves the chart as a PNG.
//   vantoview-metrics-chart OUTPUT.png [seconds]
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineSeries>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QValueAxis>

#include <cstdio>

namespace {

// Starts the three programs in a chain, each needing a port from the one before: the simulator
// writes its port to a file, the headless program is pointed at it and prints its metrics port on
// stderr, and that port goes into the Prometheus configuration. After the collecting time main
// queries through Api, turns the answers into series with Lines, stops the processes and only then
// draws. The timed waits use this function, which keeps Qt events running between short sleeps.
void Wait(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// Port 0 lets the system choose an unused port. The server closes when it goes out of scope, which
// leaves the number for Prometheus to bind.
quint16 FreePort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

// The "result" of a Prometheus API call, or an empty array.
QJsonArray Api(QNetworkAccessManager& net, quint16 port, const QByteArray& pathAndQuery) {
  const QUrl url = QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(port) + pathAndQuery);
  QNetworkReply* reply = net.get(QNetworkRequest(url));
  // The get is asynchronous. This loop runs until finished arrives, which Qt also sends for a
  // failed request, so a refused connection ends the wait too.
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const QByteArray body = reply->readAll();
  reply->deleteLater();
  // A body that is not JSON or lacks a key gives an empty value at that step, and so an empty
  // array in the end.
  return QJsonDocument::fromJson(body).object().value("data").toObject().value("result").toArray();
}

// One line per series of a range query, named by the label given (or by name when empty).
QList<QLineSeries*> Lines(const QJsonArray& result, const QString& label, const QString& name) {
  QList<QLineSeries*> lines;
  for (const QJsonValue& series : result) {
    auto* line = new QLineSeries;
    const QJsonObject metric = series.toObject().value("metric").toObject();
    line->setName(label.isEmpty() ? name : name.arg(metric.value(label).toString()));
    for (const QJsonValue& point : series.toObject().value("values").toArray()) {
      const QJsonArray p = point.toArray();
      // Prometheus gives a point as [seconds, "value"], the value as a string, and QDateTimeAxis
      // counts in milliseconds: [100, "2.5"] becomes x 100000, y 2.5.
      line->append(p.at(0).toDouble() * 1000, p.at(1).toString().toDouble());
    }
    lines << line;
  }
  return lines;
}

}  // namespace

int main(int argc, char* argv[]) {
  // QApplication reads the platform when it is constructed, so the default has to be set before
  // it. A platform already chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: vantoview-metrics-chart OUTPUT.png [seconds]\n");
    return 2;
  }
  const int seconds = args.size() > 2 ? args[2].toInt() : 120;
  const QString prometheusPath = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
  if (prometheusPath.isEmpty()) {
    std::fprintf(stderr, "prometheus not found: run scripts/install-deps.sh\n");
    return 1;
  }
  // Declared before the processes, so it is destroyed after them and their files stay until they
  // are gone.
  QTemporaryDir dir;

  QProcess sim;
  sim.start(QStringLiteral(VV_SIM_PATH), {"--port", "0", "--port-file", dir.filePath("port"),
                                          "--rate", "300", "--exit-with-parent"});
  quint16 simPort = 0;
  // Up to 500 rounds of at least 10 ms, about 5 s. A missing or empty file leaves simPort at 0 and
  // the loop goes on.
  for (int i = 0; i < 500 && simPort == 0; ++i) {
    QFile file(dir.filePath("port"));
    if (file.open(QIODevice::ReadOnly)) simPort = file.readAll().trimmed().toUShort();
    Wait(10);
  }
  QProcess headless;
  headless.start(QStringLiteral(VV_PROGRAM),
                 {"--headless", "--server", QStringLiteral("127.0.0.1:%1").arg(simPort),
                  "--metrics", "0", "--settings", dir.filePath("v.ini"), "--lang", "en"});
  QByteArray log;
  quint16 metricsPort = 0;
  const QRegularExpression line(QStringLiteral("metrics at http://127.0.0.1:(\\d+)/"));
  for (int i = 0; i < 1000 && metricsPort == 0; ++i) {
    Wait(10);
    // Output may arrive in pieces, so it is collected and searched as a whole each round. The
    // error message below prints it too.
    log += headless.readAllStandardError();
    const auto match = line.match(QString::fromUtf8(log));
    if (match.hasMatch()) metricsPort = match.captured(1).toUShort();
  }
  if (simPort == 0 || metricsPort == 0) {
    std::fprintf(stderr, "the simulator or the headless program did not start: %s\n",
                 log.constData());
    return 1;
  }

  QFile config(dir.filePath("prometheus.yml"));
  config.open(QIODevice::WriteOnly);
  config.write(QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 900ms\n"
                              "scrape_configs:\n  - job_name: vantoview\n    static_configs:\n"
                              "      - targets: ['127.0.0.1:%1']\n")
                   .arg(metricsPort)
                   .toUtf8());
  config.close();
  const quint16 webPort = FreePort();
  QProcess prometheus;
  prometheus.start(
      prometheusPath,
      {"--config.file=" + config.fileName(), "--storage.tsdb.path=" + dir.filePath("data"),
       QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(webPort), "--log.level=warn"});
  std::fprintf(stderr, "collecting for %d s...\n", seconds);
  Wait(seconds * 1000);

  QNetworkAccessManager net;
  const double end = QDateTime::currentMSecsSinceEpoch() / 1000.0;
  // end is fixed once, so the three queries cover the same span. The first 15 s are left out,
  // which gives the 10 s rate windows time to fill: with 120 s the range runs from end - 105 to
  // end, one point per second.
  const auto range = [&](const QString& expr) {
    return Api(net, webPort,
               "/api/v1/query_range?query=" + QUrl::toPercentEncoding(expr) +
                   "&start=" + QByteArray::number(end - seconds + 15, 'f', 3) +
                   "&end=" + QByteArray::number(end, 'f', 3) + "&step=1");
  };
  const QList<QLineSeries*> requests =
      Lines(range("sum by (source) (rate(vantorix_requests_total[10s]))"), QStringLiteral("source"),
            QStringLiteral("requests/s from %1"));
  // The pattern must match the whole label, so this counts the sources cache and both, while the
  // byte ratio below counts cache alone. Each query sums to a single series, hence a plain name
  // without %1.
  QList<QLineSeries*> ratios =
      Lines(range("sum(rate(vantorix_requests_total{source=~\"cache|both\"}[10s])) / "
                  "sum(rate(vantorix_requests_total[10s]))"),
            {}, QStringLiteral("hit ratio by requests"));
  ratios += Lines(range("sum(rate(vantorix_response_bytes_total{source=\"cache\"}[10s])) / "
                        "sum(rate(vantorix_response_bytes_total[10s]))"),
                  {}, QStringLiteral("hit ratio by bytes"));
  // The queries are done, so Prometheus can stop. The simulator goes last, after the program that
  // is connected to it.
  headless.terminate();
  prometheus.terminate();
  headless.waitForFinished();
  prometheus.waitForFinished();
  sim.kill();
  sim.waitForFinished();
  if (requests.isEmpty() || ratios.isEmpty()) {
    std::fprintf(stderr, "Prometheus recorded nothing\n");
    return 1;
  }

  auto* chart = new QChart;
  chart->setTitle(
      QStringLiteral("vantoview --headless --metrics, scraped by Prometheus every second"));
  auto* time = new QDateTimeAxis;
  time->setFormat(QStringLiteral("HH:mm:ss"));
  auto* perSecond = new QValueAxis;
  perSecond->setTitleText(QStringLiteral("requests/s"));
  auto* ratio = new QValueAxis;
  ratio->setRange(0, 1);
  ratio->setTitleText(QStringLiteral("hit ratio"));
  chart->addAxis(time, Qt::AlignBottom);
  chart->addAxis(perSecond, Qt::AlignLeft);
  chart->addAxis(ratio, Qt::AlignRight);
  double top = 0;
  // A series has to be in the chart before an axis can be attached to it. The highest point sets
  // the scale, with a fifth of headroom: a peak of 200 gives an axis up to 240.
  for (QLineSeries* s : requests) {
    chart->addSeries(s);
    s->attachAxis(time);
    s->attachAxis(perSecond);
    for (const QPointF& p : s->points()) top = std::max(top, p.y());
  }
  perSecond->setRange(0, top * 1.2);
  const QColor ratioColors[] = {QColor(0x40, 0x40, 0x40), QColor(0x8e, 0x44, 0xad)};
  for (int i = 0; i < ratios.size(); ++i) {
    QLineSeries* s = ratios[i];
    QPen pen(ratioColors[i % 2]);
    pen.setStyle(Qt::DashLine);
    pen.setWidth(2);
    s->setPen(pen);
    chart->addSeries(s);
    s->attachAxis(time);
    s->attachAxis(ratio);
  }
  QChartView view(chart);
  view.setRenderHint(QPainter::Antialiasing);
  view.resize(900, 380);
  view.show();
  // Lets the layout and paint events run before the window is grabbed.
  Wait(200);
  if (!view.grab().save(args[1])) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
    return 1;
  }
  return 0;
}
