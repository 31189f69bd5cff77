// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "localization/gnugettext.h"
#include "utils/utils.h"

namespace {

// Turns the program's arguments into a TCommandLine without printing or exiting; the caller acts
// on its Action, Output and ExitCode. Arguments that IsToolkitOption recognizes are dropped first,
// together with their values, and the rest goes through QCommandLineParser. Help and version are
// answered next, then the option values are tested, and the first one refused ends the work with
// an Error. HandOverNote words the message for a run that finds its window already open.
QString Error(const QString& option, const QString& why) {
  return QStringLiteral("vantoview: %1: %2").arg(option, why);
}

// A port as the Options page takes it.
std::optional<std::uint16_t> PortOf(const QString& text) {
  // TextToInt also takes "$" and "0x" forms, so "0x2328" is port 9000. The lowest port accepted is
  // 1025.
  const auto value = TextToInt(TrimText(text));
  if (!value || *value <= 1024 || *value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

}  // namespace

// Takes one or two leading dashes and cuts off "=value" before the lookup. takesValue becomes true
// only when the value is a separate argument: "-style fusion" gives true, "-style=fusion" false.
// It stays untouched when the argument has no leading dash, so the caller must initialize it.
bool IsToolkitOption(const QString& argument, bool* takesValue) {
  static const QStringList withValue = {QStringLiteral("platform"),
                                        QStringLiteral("platformpluginpath"),
                                        QStringLiteral("platformtheme"),
                                        QStringLiteral("plugin"),
                                        QStringLiteral("qwindowgeometry"),
                                        QStringLiteral("qwindowicon"),
                                        QStringLiteral("qwindowtitle"),
                                        QStringLiteral("session"),
                                        QStringLiteral("style"),
                                        QStringLiteral("stylesheet"),
                                        QStringLiteral("display"),
                                        QStringLiteral("geometry"),
                                        QStringLiteral("name"),
                                        QStringLiteral("title"),
                                        QStringLiteral("visual")};
  static const QStringList plain = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                    QStringLiteral("nograb"), QStringLiteral("dograb"),
                                    QStringLiteral("sync")};
  if (!argument.startsWith(u'-')) return false;
  QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
  const qsizetype equals = name.indexOf(u'=');
  if (equals >= 0) name.truncate(equals);
  *takesValue = equals < 0 && withValue.contains(name);
  return withValue.contains(name) || plain.contains(name);
}

TCommandLine ParseCommandLine(const QStringList& args, const QStringList& offeredLanguages) {
  TCommandLine result;
  // Qt's own options stay with the application object.
  QStringList ours;
  for (qsizetype i = 0; i < args.size(); ++i) {
    bool takesValue = false;
    // Index 0 is the program's name, which QCommandLineParser expects first in its list, so it is
    // kept whatever it looks like.
    if (i > 0 && IsToolkitOption(args[i], &takesValue)) {
      // Skips the option's separate value, which the parser would otherwise report as a positional
      // argument. If the option is the last argument, the loop simply ends.
      if (takesValue) ++i;
      continue;
    }
    ours << args[i];
  }

  QCommandLineParser parser;
  parser.setApplicationDescription(
      Translate("Control panel for the Vantorix caching server: its requests live, its traffic "
                "and its settings."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption server(
      QStringLiteral("server"),
      Translate("Connect to this server for this run only (not stored): an IPv4 address, "
                "optionally followed by a colon and the GUI port."),
      Translate("ADDRESS[:PORT]"));
  const QCommandLineOption settings(QStringLiteral("settings"),
                                    Translate("Keep the settings in this file instead."),
                                    Translate("FILE"));
  const QCommandLineOption lang(
      QStringLiteral("lang"),
      Translate("The interface language for this run only (not stored): %1.")
          .arg(offeredLanguages.join(QStringLiteral(", "))),
      Translate("CODE"));
  const QCommandLineOption metrics(
      QStringLiteral("metrics"),
      Translate("Serve Prometheus metrics at http://ADDRESS:PORT/metrics (the address is "
                "127.0.0.1 unless given; port 0: any free one)."),
      Translate("[ADDRESS:]PORT"));
  const QCommandLineOption headless(
      QStringLiteral("headless"),
      Translate("Run without a window or display: watch the server, log the link's changes on "
                "stderr and serve the metrics, until SIGTERM or SIGINT."));
  parser.addOptions({server, settings, lang, metrics, headless});

  // Returns a copy of result, so values accepted before the failing option are still in it; the
  // caller must look at Action before using them.
  const auto fail = [&result](const QString& line) {
    result.Action = TCommandLine::TAction::Error;
    result.Output = line;
    result.ExitCode = 2;
    return result;
  };
  // parse() only reports failure, whereas process() would print and exit by itself. It also leaves
  // --help and --version to the tests below.
  if (!parser.parse(ours)) return fail(QStringLiteral("vantoview: ") + parser.errorText());
  if (!parser.positionalArguments().isEmpty())
    return fail(Error(parser.positionalArguments().first(),
                      Translate("the program takes no arguments besides its options")));
  // Tested before the option values, so "--help --server nonsense" still shows the help. An
  // unknown option or a stray argument has already ended in an error by now.
  if (parser.isSet(help)) {
    result.Action = TCommandLine::TAction::Help;
    result.Output = parser.helpText();
    return result;
  }
  if (parser.isSet(version)) {
    result.Action = TCommandLine::TAction::Version;
    result.Output = QStringLiteral("Vantoview %1\n").arg(QStringLiteral(VV_VERSION));
    return result;
  }

  if (parser.isSet(server)) {
    const QString value = parser.value(server).trimmed();
    const qsizetype colon = value.indexOf(u':');
    const QString address = colon >= 0 ? value.left(colon) : value;
    if (!IsValidIP(address))
      return fail(Error(QStringLiteral("--server"),
                        Translate("\"%1\" is not an IPv4 address").arg(address)));
    result.ServerAddr = address;
    if (colon >= 0) {
      result.ServerPort = PortOf(value.mid(colon + 1));
      if (!result.ServerPort)
        return fail(
            Error(QStringLiteral("--server"),
                  Translate("\"%1\" is not a port from 1025 to 65535").arg(value.mid(colon + 1))));
    }
  }
  if (parser.isSet(settings)) {
    const QString file = parser.value(settings);
    const QFileInfo info(file);
    // A file that does not exist yet is accepted; an existing directory is refused.
    if (file.isEmpty() || (info.exists() && !info.isFile()))
      return fail(
          Error(QStringLiteral("--settings"), Translate("\"%1\" is no settings file").arg(file)));
    // Made absolute so that the path keeps its meaning if the working directory changes later.
    result.SettingsFile = info.absoluteFilePath();
  }
  if (parser.isSet(metrics)) {
    result.Metrics = ParseListenAddress(parser.value(metrics));
    if (!result.Metrics)
      return fail(Error(QStringLiteral("--metrics"),
                        Translate("\"%1\" is no [ADDRESS:]PORT with an IPv4 address and a port "
                                  "from 0 to 65535")
                            .arg(parser.value(metrics))));
  }
  result.Headless = parser.isSet(headless);
  if (parser.isSet(lang)) {
    // Lowered before the lookup, so "DE" finds "de"; the offered codes must therefore be in lower
    // case. The error message quotes the text as typed.
    const QString code = parser.value(lang).toLower();
    if (!offeredLanguages.contains(code))
      return fail(Error(QStringLiteral("--lang"),
                        Translate("no language \"%1\"; there are: %2")
                            .arg(parser.value(lang), offeredLanguages.join(QStringLiteral(", ")))));
    result.Lang = code;
  }
  return result;
}

QString HandOverNote(const TCommandLine& commandLine, const QString& settingsFile) {
  const bool server = commandLine.ServerAddr.has_value();
  const bool lang = !commandLine.Lang.isEmpty();
  QString note;
  if (server && lang)
    note = Translate(
        "the window already open for %1 was brought to the front; --server and --lang were not "
        "applied to it");
  else if (server)
    note = Translate(
        "the window already open for %1 was brought to the front; --server was not applied to it");
  else if (lang)
    note = Translate(
        "the window already open for %1 was brought to the front; --lang was not applied to it");
  else
    note = Translate("the window already open for %1 was brought to the front");
  // The texts above carry "%1" through translation, and the file name goes in only here, so each
  // translation must keep that marker.
  return note.arg(settingsFile);
}
