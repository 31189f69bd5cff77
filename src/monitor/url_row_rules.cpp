// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_row_rules.h"

#include <algorithm>

#include "localization/gnugettext.h"

namespace {

// Winsock's WSAECONNABORTED, the one socket error that ResponseText puts into words instead of
// showing by number.
constexpr std::uint32_t kWsaConnAborted = 10053;

// unsigned __int128 is a GCC/Clang extension; the sum of two 64-bit counts needs 65 bits.
__extension__ using TUInt128 = unsigned __int128;

// Writes the digits from the end of the buffer backwards, lowest first. The largest 128-bit value
// has 39 digits, so 40 characters suffice, and testing after the first pass makes zero come out as
// "0" rather than as empty text.
QString DigitsOf(TUInt128 value) {
  char buf[40];
  int pos = sizeof buf;
  do {
    buf[--pos] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return QString::fromLatin1(buf + pos, static_cast<qsizetype>(sizeof buf) - pos);
}

}  // namespace

// A status of 0 counts as an error even without an error code, and an error code makes even a 200
// an error; 304 with code 0 is none.
bool IsError(std::uint16_t httpCode, std::uint32_t errorCode) {
  return httpCode == 0 || httpCode >= 400 || errorCode != 0;
}

bool IsError(const TUrlData& data) { return IsError(data.HttpCode, data.ErrorCode); }

QString KeptText(std::string_view utf8, const QString& cutMark) {
  if (utf8.size() <= kMaxKeptTextBytes)
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // Here utf8[end] is the first byte to be dropped, and in range because the text is longer than
  // the limit. If it continues a character, the cut moves back to that character's lead byte, so
  // no character is split: one starting a byte before the limit is dropped whole.
  std::size_t end = kMaxKeptTextBytes;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  // The mark gives the size of the whole text, not of the part removed.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(end)) +
         cutMark.arg(static_cast<qulonglong>(utf8.size()));
}

// Returns null for a code not listed, so the caller must test the result before translating it.
const char* SocketErrorMeaning(std::uint32_t errorCode) {
  // The catalogs' keyword marks these for extraction; the caller translates.
  const auto N_ = [](const char* english) { return english; };
  switch (errorCode) {
    case 10013: return N_("permission denied");
    case 10048: return N_("address already in use");
    case 10050: return N_("network is down");
    case 10051: return N_("network is unreachable");
    case 10053: return N_("connection aborted");
    case 10054: return N_("connection reset by the peer");
    case 10060: return N_("connection timed out");
    case 10061: return N_("connection refused");
    case 10064: return N_("host is down");
    case 10065: return N_("no route to host");
    case 11001: return N_("host not found");
    case 11002: return N_("host not found, try again later");
    case 11004: return N_("no address for the host name");
    default: return nullptr;
  }
}

QString DefaultCutMark() { return QStringLiteral(" \u2026 [cut: %1 bytes]"); }

QString ResponseText(const TUrlData& data, const QString& cutMark) {
  // A status of 400 or more skips this branch and shows the server's answer even if a socket error
  // came too: 404 with 10054 starts with "404", while 200 with 10054 reads "WinSock error #10054".
  if (IsError(data) && data.HttpCode < 400) {
    if (data.ErrorCode == kWsaConnAborted) return QStringLiteral("Connection aborted");
    // The signed cast shows a code such as 0xFFFFFFFF as -1.
    if (data.ErrorCode != 0)
      return QStringLiteral("WinSock error #%1").arg(static_cast<std::int32_t>(data.ErrorCode));
    // Only status 0 with error code 0 gets this far, so the response text is all there is to
    // explain the failure.
    if (!data.Response.empty()) return KeptText(data.Response, cutMark);
    return QStringLiteral("Unknown error");
  }
  return QString::number(data.HttpCode) + QLatin1Char(' ') + KeptText(data.Response, cutMark);
}

QString ByteCountText(std::uint64_t count) { return QString::number(count); }

QString TotalBytesText(std::uint64_t inetBytes, std::uint64_t cacheBytes) {
  // Widening one operand before adding keeps the carry; a 64-bit sum would wrap to a small number.
  return DigitsOf(static_cast<TUInt128>(inetBytes) + cacheBytes);
}

QColor FinishedRowColor(bool fromInet, bool fromCache) {
  if (fromInet && fromCache) return QColor(255, 236, 255);
  if (fromInet) return QColor(236, 242, 255);
  if (fromCache) return QColor(236, 255, 242);
  return QColor(236, 236, 236);
}

// The order decides: selection hides every other state, null is tested before the fields are read,
// and a failed request looks like an error whether finished or not.
TRowLook RowLook(const TURLDataInfo* info, bool selected) {
  if (selected) return TRowLook::Selected;
  if (info == nullptr) return TRowLook::Blank;
  if (info->IsError) return TRowLook::Error;
  if (!info->Finished) return TRowLook::InProgress;
  if (info->FromInet && info->FromCache) return TRowLook::FinishedBoth;
  if (info->FromInet) return TRowLook::FinishedInet;
  if (info->FromCache) return TRowLook::FinishedCache;
  return TRowLook::FinishedNone;
}

// Entries are placed by the numeric value of TRowLook, so a new look needs a colour pair in both
// branches. windowColor goes only into the blank row's background.
TRowColorTable MakeRowColorTable(const QColor& windowColor, bool dark) {
  TRowColorTable table;
  auto set = [&table](TRowLook look, QColor text, QColor background) {
    table[static_cast<int>(look)] = {text, background};
  };
  if (dark) {
    const QColor light(0xe6, 0xe6, 0xe6);
    set(TRowLook::Selected, QColor(0xcc, 0xe0, 0xff), QColor(0x26, 0x4f, 0x78));
    set(TRowLook::Blank, light, windowColor);
    set(TRowLook::Error, QColor(0xff, 0x9a, 0x9a), QColor(0x4a, 0x1e, 0x1e));
    set(TRowLook::FinishedBoth, light, QColor(0x47, 0x2a, 0x47));
    set(TRowLook::FinishedInet, light, QColor(0x24, 0x30, 0x4c));
    set(TRowLook::FinishedCache, light, QColor(0x1f, 0x40, 0x2c));
    set(TRowLook::FinishedNone, light, QColor(0x36, 0x36, 0x36));
    set(TRowLook::InProgress, light, QColor(0x44, 0x40, 0x1c));
    return table;
  }
  const QColor black(0, 0, 0);
  set(TRowLook::Selected, QColor(0, 0, 255), QColor(166, 202, 240));
  set(TRowLook::Blank, black, windowColor);
  set(TRowLook::Error, QColor(255, 0, 0), QColor(255, 236, 236));
  set(TRowLook::FinishedBoth, black, FinishedRowColor(true, true));
  set(TRowLook::FinishedInet, black, FinishedRowColor(true, false));
  set(TRowLook::FinishedCache, black, FinishedRowColor(false, true));
  set(TRowLook::FinishedNone, black, FinishedRowColor(false, false));
  set(TRowLook::InProgress, black, QColor(255, 255, 236));
  return table;
}

TRowColors LinkBarColors(bool lost, bool dark) {
  // The invalid window colour does no harm, since only the Blank entry takes it and that one isn't
  // read here.
  if (dark)
    return MakeRowColorTable(QColor(),
                             true)[static_cast<int>(lost ? TRowLook::Error : TRowLook::InProgress)];
  return lost ? TRowColors{QColor(128, 0, 0), QColor(255, 236, 236)}
              : TRowColors{QColor(Qt::black), QColor(255, 255, 236)};
}

QString TimeSeparator(const QLocale& locale) {
  // The long format names the hour with h or H; what follows up to the next letter is the
  // separator ("HH:mm:ss", "H.mm.ss", "h:mm:ss AP").
  const QString format = locale.timeFormat(QLocale::LongFormat);
  // For "HH:mm:ss" the scans stop at 0, then 2, then 3, which leaves ":". A quote also ends the
  // separator, as it opens literal text in Qt formats.
  qsizetype i = 0;
  while (i < format.size() && format[i] != u'h' && format[i] != u'H') ++i;
  while (i < format.size() && (format[i] == u'h' || format[i] == u'H')) ++i;
  const qsizetype start = i;
  while (i < format.size() && !format[i].isLetter() && format[i] != u'\'') ++i;
  const QString separator = format.mid(start, i - start);
  // Empty when the format has no hour letter or a letter or quote follows the hour directly.
  return separator.isEmpty() ? QStringLiteral(":") : separator;
}

QString TimeText(int secondsOfDay, const QString& separator) {
  auto two = [](int v) {
    const QChar digits[2] = {QChar(u'0' + v / 10), QChar(u'0' + v % 10)};
    return QString(digits, 2);
  };
  // Negative input shows as midnight and a full day wraps: 86400 gives 00:00:00, and 3725 gives
  // 01:02:05.
  const int s = secondsOfDay < 0 ? 0 : secondsOfDay % 86400;
  return two(s / 3600) + separator + two(s / 60 % 60) + separator + two(s % 60);
}

QString DurationText(std::int64_t ms) {
  ms = std::max<std::int64_t>(ms, 0);
  if (ms < 1000) return Translate("%1 ms").arg(ms);
  // Rounds to the nearest tenth in whole numbers: 1949 ms gives 19, shown as 1.9, and 1950 ms
  // gives 20, shown as 2.0 with its zero kept.
  const std::int64_t tenths = (ms + 50) / 100;
  return Translate("%1 s").arg(QString::number(tenths / 10) + u'.' + QString::number(tenths % 10));
}
