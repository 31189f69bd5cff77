// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless_runner.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "localization/gnugettext.h"
#include "metrics_feed.h"
#include "server_link/soc_thread.h"
#include "traffic/traffic_stats.h"
#include "window/termination_signals.h"
#include "window/window_rules.h"

namespace {

void WriteToStderr(const QString& line) {
  std::fprintf(stderr, "vantoview: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

THeadlessRunner::THeadlessRunner(const THeadlessOptions& options,
                                 std::function<void(const QString&)> log)
    : FOptions(options),
      FLog(log ? std::move(log) : &WriteToStderr),
      FTrafficStats(std::make_unique<TTrafficStats>()),
      FLinkLog(options.ServerAddr + QLatin1Char(':') + QString::number(options.ServerPort)) {
  FClock.start();
  FLink = new TSocThread(this, options.ServerAddr.toStdString(), options.ServerPort);
  FLink->OnUrlDataBatch = [this](TSocThread*, const TUrlData* events, std::size_t count) {
    HandleUrlDataBatch(events, count);
  };
  FLink->OnOptions = [this](TSocThread*, const TServerConfig* config) { HandleOptions(config); };
  FLink->OnVersion = [this](TSocThread*) { FLink->VersionReceived = true; };
  FPollTimer = new QTimer(this);
  FPollTimer->setInterval(1000);
  FPollTimer->setSingleShot(true);  // restarted at the end of every tick, as the window's
  connect(FPollTimer, &QTimer::timeout, this, &THeadlessRunner::PollTick);
}

THeadlessRunner::~THeadlessRunner() {
  FPollTimer->stop();
  // The link may be waiting for this thread in a hand-off; Stop() releases it, then joins.
  FLink->Stop();
  FMetrics.reset();  // it reads the link
  delete FLink;
}

bool THeadlessRunner::Start(QString* error) {
  if (FOptions.Metrics) {
    std::string why;
    FMetrics = TMetricsFeed::Start(*FLink, *FTrafficStats, FOptions.Metrics->Address.toStdString(),
                                   FOptions.Metrics->Port, FOptions.MetricsHosts, {}, &why);
    if (!FMetrics) {
      if (error != nullptr)
        *error = Translate("the metrics cannot be served at %1:%2: %3")
                     .arg(FOptions.Metrics->Address)
                     .arg(FOptions.Metrics->Port)
                     .arg(QString::fromStdString(why));
      return false;
    }
    FLog(Translate("metrics at http://%1:%2/metrics")
             .arg(FOptions.Metrics->Address)
             .arg(FMetrics->Port()));
  }
  FPollTimer->start();
  FLink->start();
  return true;
}

std::uint16_t THeadlessRunner::MetricsPort() const { return FMetrics ? FMetrics->Port() : 0; }

void THeadlessRunner::PollTick() {
  FPollTimer->stop();
  TLinkSnapshot link;
  link.Connected = FLink->IsConnected();
  link.VersionReceived = FLink->VersionReceived;
  link.MonitorStarted = FLink->MonitorStarted;
  link.OptionsReceived = FLink->OptionsReceived;
  const TTickPlan plan = PlanPollTick(link);
  if (plan.RequestStat) FLink->RequestStat();
  if (plan.RequestVersion) FLink->RequestVersion();
  if (plan.StartMonitor) FLink->StartMonitor();
  if (plan.RequestOptions) FLink->RequestOptions();
  if (plan.ClearVersion) FLink->VersionReceived = false;
  FeedTrafficTick();
  if (FMetrics) FMetrics->HandleTick();
  if (const std::optional<QString> line =
          FLinkLog.Update(FLink->IsConnected(), FLink->VersionReceived,
                          QString::fromStdString(ServerVersion), FClock.elapsed()))
    FLog(*line);
  FPollTimer->start();
}

// As the window feeds its statistics.
void THeadlessRunner::FeedTrafficTick() {
  const qint64 now = FClock.elapsed();
  const bool connected = FLink->IsConnected();
  if (connected != FTrafficStats->LinkUp()) FTrafficStats->SetLinkUp(connected, now);
  // A snapshot only when a new STAT came: the same one twice would read as no traffic.
  const std::uint64_t stats = FLink->Counters().Stats;
  if (connected && stats != FStatsSeen) FTrafficStats->HandleServerStat(GetServerStat(), now);
  FStatsSeen = stats;
  FTrafficStats->AdvanceTo(now);
}

void THeadlessRunner::HandleUrlDataBatch(const TUrlData* events, std::size_t count) {
  const qint64 now = FClock.elapsed();
  for (std::size_t i = 0; i < count; ++i) FTrafficStats->HandleUrlData(events[i], now);
  if (FMetrics) FMetrics->HandleUrlDataBatch(events, count);
}

void THeadlessRunner::HandleOptions(const TServerConfig* config) {
  if (FMetrics) FMetrics->HandleOptions(config);
}

int RunHeadless(const THeadlessOptions& options) {
  QCoreApplication* app = QCoreApplication::instance();
  RouteTerminationSignals(*app);
  THeadlessRunner runner(options);
  QString error;
  if (!runner.Start(&error)) {
    WriteToStderr(error);
    return 1;
  }
  return QCoreApplication::exec();
}
