// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shutdown order: the command line first (it may name the settings file), settings
// before any window, saved after the window is gone (and before the application, which shows a
// failed save).
#include <QApplication>

#include <cstdio>
#include <memory>
#include <optional>

#include "config/config.h"
#include "framework/synchronizer.h"
#include "language_ui/language_chooser.h"
#include "language_ui/qt_translations.h"
#include "localization/global_language_manager.h"
#include "localization/gnugettext.h"
#include "metrics/headless_runner.h"
#include "server_link/soc_thread.h"
#include "utils/utils.h"
#include "window/command_line.h"
#include "window/desktop_file_dialogs.h"
#include "window/main_form.h"
#include "window/message_dialog.h"
#include "window/single_instance.h"
#include "window/termination_signals.h"

namespace {

// The offered language codes, for --lang and its help.
QStringList OfferedLanguages() {
  QStringList codes;
  if (const ILanguageManagerPtr manager = GetGlobalLanguageManager()) {
    const ILanguageListStaticPtr list = manager->GetLanguageList();
    for (int i = 0; i < list->GetCount(); ++i) codes << list->GetCode(i);
  }
  return codes;
}

// Reads the command line without a display, so that --help, --version and a wrong value answer
// anywhere. Qt's own texts in the help come from Qt's catalogs.
TCommandLine ReadCommandLine(int argc, char* argv[]) {
  QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vantoview"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VV_VERSION));
  InstallQtTranslations(GetLanguage());
  return ParseCommandLine(QCoreApplication::arguments(), OfferedLanguages());
}

// The process-wide lock factory and language manager, released in reverse order on every way
// out of main.
class TProcessScope {
 public:
  TProcessScope() {
    InitSynchronizerFactory();      // before anything that makes locks
    CreateGlobalLanguageManager();  // picks up the catalogs beside the program or of its prefix
  }
  ~TProcessScope() {
    ReleaseGlobalLanguageManager();
    ReleaseSynchronizerFactory();  // after every lock is gone
  }
  TProcessScope(const TProcessScope&) = delete;
  TProcessScope& operator=(const TProcessScope&) = delete;
};

}  // namespace

int main(int argc, char* argv[]) {
  const TProcessScope process;
  SetUtilsTranslator(&Translate);

  const TCommandLine commandLine = ReadCommandLine(argc, argv);
  if (commandLine.Action != TCommandLine::TAction::Run) {
    std::FILE* out = commandLine.Action == TCommandLine::TAction::Error ? stderr : stdout;
    std::fprintf(out, "%s%s", commandLine.Output.toLocal8Bit().constData(),
                 commandLine.Output.endsWith(QLatin1Char('\n')) ? "" : "\n");
    return commandLine.ExitCode;
  }

  if (!commandLine.SettingsFile.isEmpty()) {
    SetGUIConfFilePath(commandLine.SettingsFile, false);
  } else {
    const TSettingsLocation location = ChooseSettingsLocation(ExecutableDirectory());
    // Without a window the settings are only read: nothing is made for them.
    SetGUIConfFilePath(location.Path, location.CreateAtLoad && !commandLine.Headless);
  }
  LoadGUIConf();  // a file it cannot read is reported below, once the language is in use
  ResetServerStat();
  SetLanguageForThisRun(commandLine.Lang);
  ApplyStoredLanguage();
  ReportGUIConfLoadProblem();

  // Where the metrics are served: the command line, else the settings.
  std::optional<TListenAddress> metrics = commandLine.Metrics;
  const bool metricsSettingBad = !metrics && !TrimText(GUIConf.MetricsListen).isEmpty() &&
                                 !(metrics = ParseListenAddress(GUIConf.MetricsListen));
  const QString metricsSettingError = Translate("[metrics] Listen=%1 in %2 is no [ADDRESS:]PORT")
                                          .arg(GUIConf.MetricsListen, GUIConfFilePath());

  if (commandLine.Headless) {
    int rc = 2;
    if (metricsSettingBad) {
      std::fprintf(stderr, "vantoview: %s\n", metricsSettingError.toLocal8Bit().constData());
    } else {
      QCoreApplication app(argc, argv);
      QCoreApplication::setApplicationName(QStringLiteral("vantoview"));
      QCoreApplication::setApplicationVersion(QStringLiteral(VV_VERSION));
      THeadlessOptions options;
      options.ServerAddr = commandLine.ServerAddr.value_or(GUIConf.ServerAddr);
      options.ServerPort = commandLine.ServerPort.value_or(GUIConf.GUIPort);
      options.Metrics = metrics;
      options.MetricsHosts = GUIConf.MetricsHosts;
      options.ReqBufLen = GUIConf.ReqBufLen;
      rc = RunHeadless(options);
    }
    // The settings are the window's: a run without one leaves them as they are.
    return rc;
  }

  int rc = 0;
  {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("GUI for Vantorix"));
    QApplication::setApplicationVersion(QStringLiteral(VV_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.vantoview.Vantoview"));
    InstallQtTranslations(GetLanguage());
    // Before the socket is up: whoever finds it may stop us, and we still save.
    RouteTerminationSignals(app);

    // One window per settings file: a second launch hands over and ends.
    TSingleInstance instance(GUIConfFilePath());
    const TSingleInstance::THandOver start = instance.Start(QApplication::arguments());
    const QString note = start == TSingleInstance::THandOver::Taken
                             ? HandOverNote(commandLine, GUIConfFilePath())
                             : instance.Problem();
    if (!note.isEmpty()) std::fprintf(stderr, "vantoview: %s\n", note.toLocal8Bit().constData());
    if (start == TSingleInstance::THandOver::Taken || start == TSingleInstance::THandOver::NoAnswer)
      return start == TSingleInstance::THandOver::Taken ? 0 : 1;

    SetMessageBoxFunc(&ShowMessageDialog);
    InstallDesktopFileDialogs();

    TRunOptions run;
    run.ServerAddr = commandLine.ServerAddr;
    run.ServerPort = commandLine.ServerPort;
    run.MetricsHosts = GUIConf.MetricsHosts;
    run.Metrics = metrics;
    if (metricsSettingBad)
      ShowMessageBox(
          metricsSettingError + QStringLiteral("; ") + Translate("the metrics are not served."),
          Translate("Metrics"));
    auto window = std::make_unique<TForm1>(run);
    QObject::connect(&instance, &TSingleInstance::activated, window.get(), &TForm1::BringToFront);
    window->show();
    rc = app.exec();
    window.reset();  // FormDestroy writes into GUIConf, then the link thread is stopped
    // While a failure can still be shown, in the language in use.
    SaveGUIConfOrSay();
  }

  return rc;
}
