// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself: ended by a signal, it still writes its settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>

#include "wait_until.h"

namespace {

// Runs the program as a child process in a temporary folder, ends it with a signal and checks the
// settings file left behind. The test seeds that file, waits until the program connects to a local
// server, sends the signal, then reads the file back; an unreadable file comes back as an empty
// string, which fails the key checks.
QString ReadSettings(const QString& dir) {
  QFile file(dir + "/options/Vantoview.ini");
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ProgramEnd : public ::testing::TestWithParam<int> {};

TEST_P(ProgramEnd, SignalTakesTheOrderlyWayAndKeepsUnknownKeys) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The window is up once its link knocks: the link starts last.
  QTcpServer server;
  // With no port given the system picks a free one, which GUIPort below passes to the program.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  const QByteArray port = QByteArray::number(server.serverPort());
  QDir().mkpath(dir.filePath("options"));
  {
    // The scope closes the file, flushing it before the program starts.
    QFile file(dir.filePath("options/Vantoview.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[gui]\r\nGUIPort=" + port +
               "\r\nlang=en\r\nMine=kept\r\n[window]\r\nWidth=850\r\nHeight=600\r\n");
  }
  QProcess app;
  app.setWorkingDirectory(dir.path());
  app.setProgram(qEnvironmentVariable("VV_APP"));
  app.start();
  ASSERT_TRUE(app.waitForStarted(5000));
  ASSERT_TRUE(WaitUntil([&] { return server.waitForNewConnection(50); }));
  ASSERT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(app.processId()), GetParam());
  ASSERT_TRUE(app.waitForFinished(10000));
  // Death by the signal's default action would give CrashExit instead.
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);

  const QString text = ReadSettings(dir.path());
  // ServerAddr, ReqBufLen, Column8, Maximized and OnTop were not seeded, so finding them proves
  // the program wrote the file.
  for (const char* key : {"Mine=kept", "Width=850", "Height=600", "ServerAddr=127.0.0.1",
                          "ReqBufLen=5000", "Column8=", "lang=en", "Maximized=0", "OnTop=0"})
    EXPECT_TRUE(text.contains(QLatin1String(key))) << key << "\n" << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromLatin1("GUIPort=" + port))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEnd, ::testing::Values(SIGTERM, SIGINT));

}  // namespace
