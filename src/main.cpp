// Start-up and shutdown order: settings before any window, saved after the window is gone.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "MainForm.h"
#include "config.h"
#include "gnugettext.h"
#include "soc_thread.h"
#include "u_GlobalLanguageManager.h"
#include "u_Synchronizer.h"
#include "utils.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT, SIGTERM and SIGHUP end the program the same orderly way as closing the window, so
// the settings are written.
void RouteTerminationSignals(QApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
    char byte;
    [[maybe_unused]] auto got = ::read(signalPipe[0], &byte, 1);
    notifier->setEnabled(false);
    QApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

void ShowDialog(const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Ok)->setText(TranslateResourceString("OK"));
  box.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  LoadGUIConf();
  ResetServerStat();
  InitSynchronizerFactory();      // before anything that makes locks
  CreateGlobalLanguageManager();  // picks up the catalogs in locale/ beside the executable

  int rc = 0;
  {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("GUI for Vantorix"));
    SetUtilsTranslator(&Translate);
    SetMessageBoxFunc(&ShowDialog);
    RouteTerminationSignals(app);

    auto window = std::make_unique<TForm1>();
    window->show();
    rc = app.exec();
    window.reset();  // FormDestroy writes into GUIConf, then the link thread is stopped
  }

  ReleaseGlobalLanguageManager();
  SaveGUIConf();
  ReleaseSynchronizerFactory();  // after every lock is gone
  return rc;
}
