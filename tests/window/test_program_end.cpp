// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself: ended by a signal, it still writes its settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

QString ReadSettings(const QString& dir) {
  QFile file(dir + "/options/Vantoview.ini");
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ProgramEnd : public ::testing::TestWithParam<int> {};

TEST_P(ProgramEnd, SignalTakesTheOrderlyWayAndKeepsUnknownKeys) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir().mkpath(dir.filePath("options"));
  {
    QFile file(dir.filePath("options/Vantoview.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[gui]\r\nGUIPort=1\r\nlang=en\r\nMine=kept\r\n[window]\r\nWidth=850\r\nHeight=600\r\n");
  }
  QProcess app;
  app.setWorkingDirectory(dir.path());
  app.setProgram(qEnvironmentVariable("VV_APP"));
  app.start();
  ASSERT_TRUE(app.waitForStarted(5000));
  QThread::msleep(1500);  // let the window come up and the link try its first connect
  ASSERT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(app.processId()), GetParam());
  ASSERT_TRUE(app.waitForFinished(10000));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);

  const QString text = ReadSettings(dir.path());
  for (const char* key :
       {"Mine=kept", "Width=850", "Height=600", "GUIPort=1", "ServerAddr=127.0.0.1",
        "ReqBufLen=5000", "Column8=", "lang=en", "Maximized=0", "OnTop=0"})
    EXPECT_TRUE(text.contains(QLatin1String(key))) << key << "\n" << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEnd, ::testing::Values(SIGTERM, SIGINT));

}  // namespace
