// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself from outside: its command line without a display, one window per settings
// file, and an installed copy keeping its catalogs and settings where installed programs do.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdint>

#include "qt_print.h"
#include "wait_until.h"
#include "window/single_instance.h"

namespace {

// A loopback port held for as long as the object lives.
class TPortHolder {
 public:
  TPortHolder() {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::listen(FFd, 1) == 0 && ::getsockname(FFd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      FPort = ntohs(addr.sin_port);
  }
  ~TPortHolder() { ::close(FFd); }
  std::uint16_t Port() const { return FPort; }

 private:
  int FFd = -1;
  std::uint16_t FPort = 0;
};

QString Program() { return QStringLiteral(VV_APP); }

// No display at all, as over SSH.
QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QString::fromLatin1(name));
  return env;
}

struct TRun {
  int ExitCode = -1;
  QString Out, Err;
};

TRun RunToEnd(const QString& program, const QStringList& args, const QProcessEnvironment& env,
              const QString& workingDirectory = QString()) {
  QProcess process;
  process.setProcessEnvironment(env);
  if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
  process.start(program, args);
  TRun run;
  if (!process.waitForFinished(20000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.Err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

TEST(ProgramCommandLine, AnswersWithoutADisplay) {
  const TRun version = RunToEnd(Program(), {"--version"}, WithoutDisplay());
  EXPECT_EQ(version.ExitCode, 0) << version.Err.toStdString();
  EXPECT_EQ(version.Out, QStringLiteral("Vantoview %1\n").arg(VV_VERSION));

  QProcessEnvironment english = WithoutDisplay();
  english.insert("LANG", "C.UTF-8");
  const TRun help = RunToEnd(Program(), {"--help"}, english);
  EXPECT_EQ(help.ExitCode, 0) << help.Err.toStdString();
  EXPECT_TRUE(help.Out.contains("--server")) << help.Out.toStdString();

  const TRun wrong = RunToEnd(Program(), {"--server", "nowhere:1"}, WithoutDisplay());
  EXPECT_EQ(wrong.ExitCode, 2);
  EXPECT_TRUE(wrong.Out.isEmpty());
  EXPECT_TRUE(wrong.Err.startsWith("vantoview: --server: ")) << wrong.Err.toStdString();
  EXPECT_EQ(wrong.Err.count(u'\n'), 1) << wrong.Err.toStdString();
}

// The program's own lines on stderr, without what Qt says there.
QStringList OurLines(const QString& err) {
  QStringList lines;
  for (const QString& line : err.split(u'\n'))
    if (line.startsWith(QLatin1String("vantoview: "))) lines << line;
  return lines;
}

// A running window for a settings file, seen from outside: its socket answers.
bool Listening(const QString& settingsFile) {
  QLocalSocket socket;
  socket.connectToServer(TSingleInstance::ServerName(settingsFile));
  return socket.waitForConnected(200);
}

// Without a display: a bad [metrics] setting or a port that is taken ends the run at once with a
// line that says why; a good run ends cleanly on SIGINT; the settings are never written or made.
TEST(ProgramHeadless, EndsWithAReasonOrOnASignalAndLeavesTheSettingsAlone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcessEnvironment env = WithoutDisplay();
  env.insert("LANG", "C.UTF-8");
  const QString settings = dir.filePath("v.ini");
  const QByteArray badText = "[gui]\nGUIPort=1\n[metrics]\nListen=localhost:x\n";
  {
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(badText);
  }
  const TRun bad = RunToEnd(Program(), {"--headless", "--settings", settings, "--lang", "en"}, env);
  EXPECT_EQ(bad.ExitCode, 2);
  EXPECT_TRUE(bad.Err.contains("[metrics] Listen=localhost:x")) << bad.Err.toStdString();

  // A port that is taken: this test's own listener holds it.
  TPortHolder holder;
  ASSERT_NE(holder.Port(), 0);
  const TRun taken = RunToEnd(Program(),
                              {"--headless", "--settings", settings, "--lang", "en", "--metrics",
                               QString::number(holder.Port())},
                              env);
  EXPECT_EQ(taken.ExitCode, 1);
  EXPECT_TRUE(taken.Err.contains("metrics cannot be served")) << taken.Err.toStdString();

  const QString missing = dir.filePath("none/v.ini");
  QProcess run;
  run.setProcessEnvironment(env);
  run.start(Program(), {"--headless", "--settings", missing, "--lang", "en", "--metrics", "0"});
  ASSERT_TRUE(run.waitForStarted());
  QByteArray err;
  ASSERT_TRUE(WaitUntil([&] {
    err += run.readAllStandardError();
    return err.contains("metrics at http://127.0.0.1:");
  }));
  ::kill(static_cast<pid_t>(run.processId()), SIGINT);
  ASSERT_TRUE(run.waitForFinished(10000));
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(missing));
  QFile file(settings);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), badText);
}

TEST(ProgramInstances, ASecondLaunchForTheSameSettingsHandsOverAndEnds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString settings = dir.filePath("one.ini");
  QFile file(settings);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[gui]\nGUIPort=1\nlang=en\n");
  file.close();

  QProcess first;
  first.setWorkingDirectory(dir.path());
  first.start(Program(), {"--settings", settings});
  ASSERT_TRUE(first.waitForStarted());
  ASSERT_TRUE(WaitUntil([&] { return Listening(settings); }, 20000));

  // The same file, spelt another way: handed over, with one line on what did not apply.
  const TRun second = RunToEnd(
      Program(),
      {"--settings", dir.path() + "/./one.ini", "--server", "127.0.0.1:1030", "--lang", "en"},
      QProcessEnvironment::systemEnvironment(), dir.path());
  EXPECT_EQ(second.ExitCode, 0) << second.Err.toStdString();
  EXPECT_EQ(OurLines(second.Err),
            QStringList{"vantoview: the window already open for " + dir.path() +
                        "/one.ini was brought to the front; --server and --lang were not "
                        "applied to it"});
  EXPECT_EQ(first.state(), QProcess::Running);

  // Another settings file (another server): a window of its own.
  QProcess other;
  other.start(Program(), {"--settings", dir.filePath("two.ini")});
  ASSERT_TRUE(other.waitForStarted());
  EXPECT_TRUE(WaitUntil([&] { return Listening(dir.filePath("two.ini")); }, 20000));
  EXPECT_EQ(other.state(), QProcess::Running);
  other.terminate();
  EXPECT_TRUE(other.waitForFinished(10000));

  // A crash leaves its socket behind; the next start clears it and listens.
  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  ASSERT_TRUE(first.waitForFinished(10000));
  QProcess again;
  again.start(Program(), {"--settings", settings});
  ASSERT_TRUE(again.waitForStarted());
  EXPECT_TRUE(WaitUntil([&] { return Listening(settings); }, 20000));
  EXPECT_EQ(again.state(), QProcess::Running);
  again.terminate();
  EXPECT_TRUE(again.waitForFinished(10000));
}

// A socket folder that others can write is not used: the program says why and runs all the same,
// without one window per settings file.
TEST(ProgramInstances, AnUnsafeSocketFolderIsRefusedAndTheWindowStillRuns) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString runtime = dir.filePath("runtime");
  ASSERT_TRUE(QDir().mkdir(runtime));
  ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0777), 0);
  QFile file(dir.filePath("one.ini"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[gui]\nGUIPort=1\nlang=en\n");
  file.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtime);
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(Program(), {"--settings", dir.filePath("one.ini")});
  ASSERT_TRUE(program.waitForStarted());
  QByteArray err;
  ASSERT_TRUE(WaitUntil(
      [&] {
        err += program.readAllStandardError();
        return err.contains("vantoview: ") && err.endsWith('\n');
      },
      20000));
  EXPECT_EQ(OurLines(QString::fromLocal8Bit(err)),
            QStringList{"vantoview: one window per settings file is off for this run: " + runtime +
                        " is open to other users (mode 777)"});
  EXPECT_EQ(program.state(), QProcess::Running);
  EXPECT_TRUE(QDir(runtime).entryList(QDir::System | QDir::NoDotAndDotDot).isEmpty());
  program.terminate();
  EXPECT_TRUE(program.waitForFinished(10000));
}

// Installed under a prefix and started from elsewhere, the program reads its catalogs from the
// prefix and keeps its settings in the user's configuration folder; the working folder stays
// empty.
TEST(ProgramInstalled, CatalogsFromThePrefixSettingsInTheConfigFolder) {
  QTemporaryDir prefix, home, work;
  ASSERT_TRUE(prefix.isValid() && home.isValid() && work.isValid());
  const TRun install = RunToEnd(QStringLiteral(VV_CMAKE_COMMAND),
                                {"--install", VV_BINARY_DIR, "--prefix", prefix.path()},
                                QProcessEnvironment::systemEnvironment());
  ASSERT_EQ(install.ExitCode, 0) << install.Err.toStdString();
  const QString installed = prefix.filePath("bin/vantoview");
  ASSERT_TRUE(QFile::exists(installed));
  ASSERT_TRUE(QFile::exists(prefix.filePath("share/locale/ru/LC_MESSAGES/Vantoview.mo")));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.remove("XDG_CONFIG_HOME");
  env.insert("LANG", "ru_RU.UTF-8");
  const TRun help = RunToEnd(installed, {"--help"}, env, work.path());
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_TRUE(help.Out.contains(QString::fromUtf8("Панель управления"))) << help.Out.toStdString();

  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(work.path());
  program.start(installed, {"--server", "127.0.0.1:1029"});
  ASSERT_TRUE(program.waitForStarted());
  const QString settings = home.filePath(".config/vantoview/Vantoview.ini");
  ASSERT_TRUE(WaitUntil([&] { return Listening(settings); }, 20000));
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  QFile file(settings);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("[gui]"));
  EXPECT_TRUE(text.contains("GUIPort=1025")) << text.toStdString();  // --server was not stored
  EXPECT_TRUE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
