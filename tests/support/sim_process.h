// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs vantorix-sim (path from the environment variable VV_SIM) for a test: on a free
// loopback port, with its log in a temporary directory that lives as long as this object.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QTemporaryDir;

class TSimProcess {
 public:
  explicit TSimProcess(QStringList extraArgs = {});
  ~TSimProcess();  // kills the process
  TSimProcess(const TSimProcess&) = delete;
  TSimProcess& operator=(const TSimProcess&) = delete;

  // --port 0 at first, the last port after Kill; true once the port is known.
  bool Start();
  void Kill();     // SIGKILL and wait
  bool Restart();  // start again on the same port

  std::uint16_t Port() const { return FPort; }

  // Every complete log line so far, over all runs.
  QStringList LogLines() const;
  // Log lines other than CONNECTED, DISCONNECTED and KEEPALIVE.
  QStringList CommandLines() const;

  // Both process Qt events while they wait.
  bool WaitForLogLine(const QString& line, int timeoutMs);
  bool WaitForLogCount(const QString& line, int count, int timeoutMs);

 private:
  bool Running();
  bool StartOnce();
  bool ReadPortFile(const QString& path);  // true once it names the port
  void ReadNewLines() const;

  QStringList FExtraArgs;
  std::unique_ptr<QTemporaryDir> FDir;
  int FPid = -1;  // the running simulator; -1 when none
  std::uint16_t FPort = 0;
  int FRuns = 0;

  struct TLogFile {
    QString Path;
    qint64 Offset = 0;  // bytes taken into FLines so far
  };
  mutable std::vector<TLogFile> FLogs;
  mutable QStringList FLines;
};
