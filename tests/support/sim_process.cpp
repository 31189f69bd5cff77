#include "sim_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtDebug>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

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
  if (Running()) return true;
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

  // posix_spawn rather than QProcess: QProcess starts the child with a vfork-like clone whose
  // child runs ThreadSanitizer's hooks on the test's own memory and corrupts its state.
  std::vector<std::string> argStrings{program.toStdString()};
  for (const QString& arg : args) argStrings.push_back(arg.toStdString());
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  pid_ = pid;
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
    if (!Running()) break;
    PumpEvents();
  }
  Kill();
  return false;
}

bool SimProcess::Running() {
  if (pid_ < 0) return false;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return true;
  pid_ = -1;  // ended and reaped
  return false;
}

void SimProcess::Kill() {
  if (!Running()) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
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
