// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtDebug>

#include <cerrno>
#include <string>
#include <vector>

#include "wait_until.h"

extern char** environ;

namespace {

constexpr int kStartTimeoutMs = 10000;

}  // namespace

TSimProcess::TSimProcess(QStringList extraArgs) : FExtraArgs(std::move(extraArgs)) {}

TSimProcess::~TSimProcess() { Kill(); }

bool TSimProcess::Start() {
  if (Running()) return true;
  // A port that was just given up can take a moment to be free again.
  bool started = false;
  // While FPort is 0, one failed attempt ends the wait. Once a port is remembered, attempts repeat
  // until the timeout, which is checked only between attempts, and each attempt may itself wait
  // that long.
  WaitUntil([&] { return (started = StartOnce()) || FPort == 0; }, kStartTimeoutMs);
  return started;
}

bool TSimProcess::StartOnce() {
  const QString program = qEnvironmentVariable("VV_SIM");
  if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
    qWarning() << "TSimProcess: VV_SIM does not name the vantorix-sim executable:" << program;
    return false;
  }
  if (!FDir) {
    FDir = std::make_unique<QTemporaryDir>();
    if (!FDir->isValid()) {
      FDir.reset();
      return false;
    }
  }
  // A new number for each run keeps a stale port file from being read as the new one and leaves
  // earlier logs in place for LogLines.
  ++FRuns;
  const QString logPath = FDir->filePath(QStringLiteral("sim-%1.log").arg(FRuns));
  const QString portPath = FDir->filePath(QStringLiteral("port-%1").arg(FRuns));
  QStringList args{QStringLiteral("--port"),
                   QString::number(FPort),
                   QStringLiteral("--port-file"),
                   portPath,
                   QStringLiteral("--log"),
                   logPath,
                   QStringLiteral("--exit-with-parent")};
  args += FExtraArgs;

  // posix_spawn rather than QProcess: QProcess starts the child with a vfork-like clone whose
  // child runs ThreadSanitizer's hooks on the test's own memory and corrupts its state.
  std::vector<std::string> argStrings{program.toStdString()};
  for (const QString& arg : args) argStrings.push_back(arg.toStdString());
  std::vector<char*> argv;
  // The pointers go into argStrings, so it must be complete by now: growing it later could move
  // the strings.
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  FPid = pid;
  FLogs.push_back({logPath, 0});

  bool known = false;
  // The wait also ends when the process exits early, for example because it could not take the
  // port, so that Start can try again at once.
  WaitUntil([&] { return (known = ReadPortFile(portPath)) || !Running(); }, kStartTimeoutMs);
  if (known) return true;
  Kill();
  return false;
}

bool TSimProcess::ReadPortFile(const QString& path) {
  QFile file(path);  // renamed into place whole, so never seen half-written
  if (!file.open(QIODevice::ReadOnly)) return false;
  bool ok = false;
  const uint port = QString::fromLatin1(file.readAll()).trimmed().toUInt(&ok);
  if (!ok || port == 0 || port > 65535) return false;
  FPort = static_cast<std::uint16_t>(port);
  return true;
}

// Asks without blocking, and also reaps a child that has ended. FPid is then cleared, because the
// system may give that number to another process.
bool TSimProcess::Running() {
  if (FPid < 0) return false;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(FPid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return true;
  FPid = -1;  // ended and reaped
  return false;
}

// Running() comes first so that the signal goes only to a child not yet reaped. FPort and FLogs
// stay, which lets a later Start reuse the port and LogLines still show this run.
void TSimProcess::Kill() {
  if (!Running()) return;
  ::kill(FPid, SIGKILL);
  int status = 0;
  while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
  }
  FPid = -1;
}

bool TSimProcess::Restart() {
  Kill();
  return Start();
}

// Appends what each run's log has gained since the last call. With "A\nB\nC" at offset 0, end is
// 3: A and B are taken, the offset becomes 4, and C waits for its newline. A log not yet created
// is skipped.
void TSimProcess::ReadNewLines() const {
  for (TLogFile& log : FLogs) {
    QFile file(log.Path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= log.Offset) continue;
    file.seek(log.Offset);
    const QByteArray data = file.readAll();
    // Only whole lines: the simulator may be in the middle of writing the last one.
    const qsizetype end = data.lastIndexOf('\n');
    if (end < 0) continue;
    for (const QByteArray& line : data.left(end).split('\n')) FLines += QString::fromUtf8(line);
    log.Offset += end + 1;
  }
}

QStringList TSimProcess::LogLines() const {
  ReadNewLines();
  return FLines;
}

QStringList TSimProcess::CommandLines() const {
  QStringList out;
  for (const QString& line : LogLines()) {
    if (line != QLatin1String("CONNECTED") && line != QLatin1String("DISCONNECTED") &&
        line != QLatin1String("KEEPALIVE")) {
      out += line;
    }
  }
  return out;
}

bool TSimProcess::WaitForLogLine(const QString& line, int timeoutMs) {
  return WaitForLogCount(line, 1, timeoutMs);
}

bool TSimProcess::WaitForLogCount(const QString& line, int count, int timeoutMs) {
  // The count covers all runs, so after a Restart a line from an earlier run still counts; to wait
  // for a new one, ask for one more than before.
  return WaitUntil([&] { return LogLines().count(line) >= count; }, timeoutMs);
}
