// Start-up and shutdown order: settings before any window, saved after the window is gone.
#include <QApplication>

#include <memory>

#include "config/config.h"
#include "framework/synchronizer.h"
#include "language_ui/language_chooser.h"
#include "language_ui/qt_translations.h"
#include "localization/global_language_manager.h"
#include "localization/gnugettext.h"
#include "server_link/soc_thread.h"
#include "utils/utils.h"
#include "window/main_form.h"
#include "window/message_dialog.h"
#include "window/termination_signals.h"

int main(int argc, char* argv[]) {
  LoadGUIConf();  // a file it cannot read is reported below, once the language is in use
  ResetServerStat();
  InitSynchronizerFactory();      // before anything that makes locks
  CreateGlobalLanguageManager();  // picks up the catalogs in locale/ beside the executable
  SetUtilsTranslator(&Translate);
  ApplyStoredLanguage();
  ReportGUIConfLoadProblem();

  int rc = 0;
  {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("GUI for Vantorix"));
    InstallQtTranslations(GetLanguage());
    SetMessageBoxFunc(&ShowMessageDialog);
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
