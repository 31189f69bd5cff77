// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless_runner.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

#include "live/live_feed.h"
#include "localization/gnugettext.h"
#include "metrics_feed.h"
#include "monitor/url_rows.h"
#include "server_link/soc_thread.h"
#include "tiles/tile_address.h"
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
      FLiveFeed(std::make_unique<TLiveFeed>()),
      FRows(std::make_unique<TUrlRows>()),
      FLinkLog(options.ServerAddr + QLatin1Char(':') + QString::number(options.ServerPort)) {
  // The rows follow the same rules as the window's list, with no view to tell.
  FLiveFeed->AddBatchHandler([this](const TUrlData* events, std::size_t count, qint64) {
    // One reading serves the whole batch, so all its events are applied with the same time.
    const QDateTime now = QDateTime::currentDateTime();
    TUrlSelection selection;
    for (std::size_t i = 0; i < count; ++i)
      FRows->Apply(events[i], now, FOptions.ReqBufLen, selection);
  });
  // Only a loss can yield a line here; for a link that came up, FLinkLog keeps quiet until
  // PollTick() brings it the version.
  FLiveFeed->AddLinkListener([this](const TLinkChange& change) {
    if (const std::optional<QString> line = FLinkLog.HandleLinkChange(change)) FLog(*line);
  });

  FLink = new TSocThread(this, options.ServerAddr.toStdString(), options.ServerPort);
  FLink->OnUrlDataBatch = [this](TSocThread*, const TUrlData* events, std::size_t count) {
    FLiveFeed->HandleUrlDataBatch(events, count);
  };
  FLink->OnOptions = [this](TSocThread*, const TServerConfig* config) {
    if (config != nullptr) FLiveFeed->HandleOptions(*config);
  };
  FLink->OnVersion = [this](TSocThread*) {
    FLink->VersionReceived = true;
    FLiveFeed->HandleVersion(QString::fromStdString(ServerVersion));
  };
  FPollTimer = new QTimer(this);
  // The second runs from the end of a tick: one that takes 200 ms is followed by the next about
  // 1200 ms after it began.
  FPollTimer->setInterval(1000);
  FPollTimer->setSingleShot(true);  // restarted at the end of every tick, as the window's
  connect(FPollTimer, &QTimer::timeout, this, &THeadlessRunner::PollTick);
}

THeadlessRunner::~THeadlessRunner() {
  FPollTimer->stop();
  // The link may be waiting for this thread in a hand-off; Stop() releases it, then joins.
  FLink->Stop();
  // Deleted by hand while FLiveFeed, which the link's callbacks use, still exists; the members are
  // destroyed only after this body.
  delete FLink;
  FMetrics.reset();
}

// The metrics come first because they alone can fail: on false neither the timer nor the link has
// been started, and the destructor then calls Stop() on a link that never ran.
bool THeadlessRunner::Start(QString* error) {
  if (FOptions.Metrics) {
    std::string why;
    FMetrics =
        TMetricsFeed::Start(*FLiveFeed, FOptions.Metrics->Address.toStdString(),
                            FOptions.Metrics->Port, FOptions.MetricsHosts, &TileZoomOf, &why);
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

// The window's tick without the window: what to ask the server, then the live feed.
void THeadlessRunner::PollTick() {
  // The timer is single-shot, so this matters when PollTick() is called directly: it drops the
  // pending timeout, and the start() at the end gives a full interval again.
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
  // Lowers the flag that OnVersion raised, so later snapshots report the version as missing until
  // the server's answer raises it again.
  if (plan.ClearVersion) FLink->VersionReceived = false;
  // One read of the counters and their number: a STAT between two reads would count twice.
  const TServerStatSnapshot stat = GetServerStatSnapshot();
  // The connection is asked anew instead of taken from the snapshot, since it may have changed
  // during the requests above.
  FLiveFeed->HandleTick(FLink->IsConnected(), stat.Seq, stat.Stat);
  // Comes after the feed's tick, so a link change told during that tick has already reached
  // FLinkLog.
  if (const std::optional<QString> line = FLinkLog.HandleTick(FLiveFeed->ServerVersion()))
    FLog(*line);
  FPollTimer->start();
}

int RunHeadless(const THeadlessOptions& options) {
  RouteTerminationSignals(*QCoreApplication::instance());
  THeadlessRunner runner(options);
  QString error;
  if (!runner.Start(&error)) {
    WriteToStderr(error);
    return 1;
  }
  // Blocks until the application quits; the runner is a local, so its destructor stops the link
  // and the metrics before the exit code reaches the caller.
  return QCoreApplication::exec();
}
