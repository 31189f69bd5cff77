// SPDX-License-Identifier: GPL-3.0-or-later
#include <QStringList>

#include <algorithm>
#include <climits>
#include <string>

#include "server_link/wire/wire_codec.h"
#include "utils.h"
#include "utils_translate.h"

using utils_internal::Translate;

namespace {

// Tests values typed by the user: IP addresses, ports, listen addresses and paths. The silent
// tests only return a result, while CheckPort, CheckPath and CheckIP also report a refusal through
// ShowIncorrectValue, which puts the field's name in place of the first "%s". IP parts and the
// port in CheckPort go through TextToInt, so hexadecimal is taken there as well as decimal.
void ShowIncorrectValue(QString text, const QString& field) {
  const qsizetype at = text.indexOf(QLatin1String("%s"));
  if (at >= 0) text.replace(at, 2, field);
  ShowMessageBox(text, Translate("Incorrect value"));
}

// A name that Linux refuses: longer than NAME_MAX bytes, or holding a NUL byte.
bool IsValidName(QStringView name) {
  return name.toUtf8().size() <= NAME_MAX && !name.contains(QChar(u'\0'));
}

}  // namespace

bool IsValidIP(const QString& text) {
  const QString trimmed = TrimText(text);
  if (trimmed.contains(u'\'') || trimmed.contains(u'"')) return false;
  const QStringList parts = trimmed.split(u'.', Qt::SkipEmptyParts);
  if (parts.size() != 4) return false;
  for (const QString& part : parts) {
    const auto value = TextToInt(part);
    if (!value || *value < 0 || *value > 255) return false;
  }
  return true;
}

std::optional<TListenAddress> ParseListenAddress(const QString& text) {
  const QString trimmed = TrimText(text);
  const qsizetype colon = trimmed.lastIndexOf(u':');
  TListenAddress listen;
  if (colon >= 0) {
    const QString address = trimmed.left(colon);
    if (!IsValidIP(address)) return std::nullopt;
    QStringList parts;
    for (const QString& part : TrimText(address).split(u'.', Qt::SkipEmptyParts))
      parts << QString::number(*TextToInt(part));
    listen.Address = parts.join(u'.');
  }
  // Without a colon the index is -1, so this starts at 0 and the whole text is the port; the
  // default address then stands.
  const QString port = trimmed.mid(colon + 1);
  // Digits only: a port is no place for signs, blanks or hexadecimal.
  if (port.isEmpty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
    return std::nullopt;
  // At most five digits get here, so the largest value is 99999: it fits an int, and only the port
  // range is left to test.
  const int value = port.toInt();
  if (value > 65535) return std::nullopt;
  listen.Port = static_cast<std::uint16_t>(value);
  return listen;
}

bool IsValidPath(const QString& path) {
  // A lone surrogate has no file-system spelling.
  if (!path.isValidUtf16()) return false;
  // PATH_MAX counts the terminating NUL.
  if (path.toUtf8().size() >= PATH_MAX) return false;
  qsizetype start = 0;
  // Runs one step past the last character so that the name after the final separator is tested
  // too: "a/bc" gives the names "a" and "bc".
  for (qsizetype i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path.at(i) == u'/' || path.at(i) == u'\\') {
      if (!IsValidName(QStringView(path).mid(start, i - start))) return false;
      start = i + 1;
    }
  }
  return true;
}

bool CheckPort(const QString& field, const QString& text) {
  const auto value = TextToInt(TrimText(text));
  // Taken as unsigned, so negative numbers land above 65535.
  if (value && static_cast<std::uint32_t>(*value) > 1024 &&
      static_cast<std::uint32_t>(*value) <= 65535) {
    return true;
  }
  ShowIncorrectValue(Translate("Incorrect Port number value for \"%s\"."), field);
  return false;
}

bool CanTravelOnWire(const QString& text) {
  const std::string utf8 = text.toStdString();
  const TWireCodec& codec = TWireCodec::Default();
  // A character that the code page lacks comes back as a different one, so the round trip no
  // longer equals the input.
  return codec.ToUtf8(codec.FromUtf8(utf8)) == utf8;
}

bool CheckPath(const QString& field, const QString& text) {
  if (!IsValidPath(TrimText(text))) {
    ShowIncorrectValue(Translate("Incorrect Path value for \"%s\"."), field);
    return false;
  }
  // The server would get another path than the one typed: "?" where the code page has no letter.
  if (!CanTravelOnWire(text)) {
    ShowIncorrectValue(
        Translate("The path for \"%s\" holds characters that cannot be sent to Vantorix."), field);
    return false;
  }
  return true;
}

bool CheckIP(const QString& field, const QString& text) {
  if (IsValidIP(text)) return true;
  ShowIncorrectValue(Translate("Incorrect IP adress value for \"%s\"."), field);
  return false;
}
