// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line. Parsed before any window (or display) exists, so --help,
// --version and a wrong value answer over SSH as well.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "utils/utils.h"

struct TCommandLine {
  enum class TAction { Run, Help, Version, Error };
  TAction Action = TAction::Run;
  QString Output;    // the help, the version line, or the one-line error
  int ExitCode = 0;  // for Help, Version (0) and Error (2)

  // For this run only; none of them is stored.
  std::optional<QString> ServerAddr;
  std::optional<std::uint16_t> ServerPort;
  QString SettingsFile;  // empty: where the settings usually are
  QString Lang;          // empty: the stored language
  // Serve the metrics here; none: where the settings say, if anywhere.
  std::optional<TListenAddress> Metrics;
  bool Headless = false;  // no window: the link, the statistics and the metrics only
};

// args as main() has them, the program's name first. Qt's own options (-platform, -style, …)
// are left to the application object. offeredLanguages: the codes --lang accepts.
TCommandLine ParseCommandLine(const QStringList& args, const QStringList& offeredLanguages);

// Qt's own options of the widget toolkit, which the command line lets through.
bool IsToolkitOption(const QString& argument, bool* takesValue);

// The line (after "vantoview: ") that a launch prints on stderr when it has handed over to the
// window already open for its settings file: that window came to the front, and the options of this
// run that it did not take (--server, --lang).
QString HandOverNote(const TCommandLine& commandLine, const QString& settingsFile);
