// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program without a window: the same link, poll tick and live feed as the window (the list's
// rows and the statistics), the metrics endpoint, and a line on stderr for each change of the
// link.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "link_state_log.h"
#include "utils/utils.h"

class QTimer;
class TLiveFeed;
class TMetricsFeed;
class TSocThread;
class TUrlRows;

struct THeadlessOptions {
  QString ServerAddr = QStringLiteral("127.0.0.1");
  std::uint16_t ServerPort = 1025;
  std::optional<TListenAddress> Metrics;
  int MetricsHosts = 25;
  int ReqBufLen = 5000;  // the list's bound, as the window keeps it
};

class THeadlessRunner : public QObject {
 public:
  // log takes each line; by default it goes to stderr.
  explicit THeadlessRunner(const THeadlessOptions& options,
                           std::function<void(const QString&)> log = {});
  ~THeadlessRunner() override;  // the link and the endpoint stop

  // Serves the metrics (when asked for) and starts the link and the tick. False, and *error says
  // why, when the metrics cannot be served.
  bool Start(QString* error);

  void PollTick();
  std::uint16_t MetricsPort() const;  // 0 without metrics

 private:
  THeadlessOptions FOptions;
  std::function<void(const QString&)> FLog;
  std::unique_ptr<TLiveFeed> FLiveFeed;
  std::unique_ptr<TUrlRows> FRows;
  TSocThread* FLink = nullptr;
  std::unique_ptr<TMetricsFeed> FMetrics;
  TLinkStateLog FLinkLog;
  QTimer* FPollTimer = nullptr;
};

// Runs until SIGTERM, SIGINT or SIGHUP, in the application object that exists. Returns the exit
// code: 0, or 1 when the metrics cannot be served.
int RunHeadless(const THeadlessOptions& options);
