#pragma once
// Runs vantorix-sim (path from the environment variable VV_SIM) for a test: on a free
// loopback port, with its log in a temporary directory that lives as long as this object.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class QTemporaryDir;

class SimProcess {
 public:
  explicit SimProcess(QStringList extraArgs = {});
  ~SimProcess();  // kills the process
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // --port 0 at first, the last port after Kill; true once the port is known.
  bool Start();
  void Kill();     // SIGKILL and wait
  bool Restart();  // start again on the same port

  std::uint16_t Port() const { return port_; }

  // Every complete log line so far, over all runs.
  QStringList LogLines() const;
  // Log lines other than CONNECTED, DISCONNECTED and KEEPALIVE.
  QStringList CommandLines() const;

  // Both process Qt events while they wait.
  bool WaitForLogLine(const QString& line, int timeoutMs);
  bool WaitForLogCount(const QString& line, int count, int timeoutMs);

 private:
  bool StartOnce();
  void ReadNewLines() const;

  QStringList extraArgs_;
  std::unique_ptr<QTemporaryDir> dir_;
  bool Running();
  int pid_ = -1;  // the running simulator; -1 when none
  std::uint16_t port_ = 0;
  int runs_ = 0;

  struct LogFile {
    QString path;
    qint64 offset = 0;  // bytes taken into lines_ so far
  };
  mutable std::vector<LogFile> logs_;
  mutable QStringList lines_;
};
