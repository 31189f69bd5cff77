#include "sim_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtDebug>

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kStepMs = 5;

void PumpEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, kStepMs);
  QThread::msleep(kStepMs);
}

}  // namespace

SimProcess::SimProcess(QStringList extraArgs) : extraArgs_(std::move(extraArgs)) {}

SimProcess::~SimProcess() { Kill(); }

bool SimProcess::Start() {
  if (process_ && process_->state() != QProcess::NotRunning) return true;
  // A port that was just given up can take a moment to be free again.
  QDeadlineTimer deadline(kStartTimeoutMs);
  for (;;) {
    if (StartOnce()) return true;
    if (port_ == 0 || deadline.hasExpired()) return false;
    PumpEvents();
  }
}

bool SimProcess::StartOnce() {
  const QString program = qEnvironmentVariable("VV_SIM");
  if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
    qWarning() << "SimProcess: VV_SIM does not name the vantorix-sim executable:" << program;
    return false;
  }
  if (!dir_) {
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) {
      dir_.reset();
      return false;
    }
  }
  ++runs_;
  const QString logPath = dir_->filePath(QStringLiteral("sim-%1.log").arg(runs_));
  const QString portPath = dir_->filePath(QStringLiteral("port-%1").arg(runs_));
  QStringList args{QStringLiteral("--port"),      QString::number(port_),
                   QStringLiteral("--port-file"), portPath,
                   QStringLiteral("--log"),       logPath,
                   QStringLiteral("--exit-with-parent")};
  args += extraArgs_;

  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::ForwardedChannels);
  process_->start(program, args);
  if (!process_->waitForStarted(kStartTimeoutMs)) {
    process_.reset();
    return false;
  }
  logs_.push_back({logPath, 0});

  QDeadlineTimer deadline(kStartTimeoutMs);
  while (!deadline.hasExpired()) {
    QFile file(portPath);  // renamed into place whole, so never seen half-written
    if (file.open(QIODevice::ReadOnly)) {
      bool ok = false;
      const uint port = QString::fromLatin1(file.readAll()).trimmed().toUInt(&ok);
      if (ok && port > 0 && port <= 65535) {
        port_ = static_cast<std::uint16_t>(port);
        return true;
      }
    }
    if (process_->state() == QProcess::NotRunning || process_->waitForFinished(0)) break;
    PumpEvents();
  }
  Kill();
  return false;
}

void SimProcess::Kill() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(kStartTimeoutMs);
  }
  process_.reset();
}

bool SimProcess::Restart() {
  Kill();
  return Start();
}

void SimProcess::ReadNewLines() const {
  for (LogFile& log : logs_) {
    QFile file(log.path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= log.offset) continue;
    file.seek(log.offset);
    const QByteArray data = file.readAll();
    // Only whole lines: the simulator may be in the middle of writing the last one.
    const qsizetype end = data.lastIndexOf('\n');
    if (end < 0) continue;
    for (const QByteArray& line : data.left(end).split('\n')) lines_ += QString::fromUtf8(line);
    log.offset += end + 1;
  }
}

QStringList SimProcess::LogLines() const {
  ReadNewLines();
  return lines_;
}

QStringList SimProcess::CommandLines() const {
  QStringList out;
  for (const QString& line : LogLines()) {
    if (line != QLatin1String("CONNECTED") && line != QLatin1String("DISCONNECTED") &&
        line != QLatin1String("KEEPALIVE")) {
      out += line;
    }
  }
  return out;
}

bool SimProcess::WaitForLogLine(const QString& line, int timeoutMs) {
  return WaitForLogCount(line, 1, timeoutMs);
}

bool SimProcess::WaitForLogCount(const QString& line, int count, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    if (LogLines().count(line) >= count) return true;
    if (deadline.hasExpired()) return false;
    PumpEvents();
  }
}
