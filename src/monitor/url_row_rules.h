// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How one request shows in the monitor list: outcome, response text, byte columns, colours.
// No widgets here, so the rules can be checked on their own.
#include <QColor>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

#include "server_link/wire/wire_records.h"
#include "url_data_info.h"

// The request failed: no HTTP answer, an HTTP error, or a socket error.
bool IsError(const TUrlData& data);
bool IsError(std::uint16_t httpCode, std::uint32_t errorCode);

// A text of the server as the list keeps it: at most kMaxKeptTextBytes of its UTF-8, cut at a
// character boundary, and then cutMark with %1 replaced by the whole length in bytes. A URL of
// megabytes would otherwise cost its size in memory for every row and stall every repaint.
inline constexpr std::size_t kMaxKeptTextBytes = 64 * 1024;
QString KeptText(std::string_view utf8, const QString& cutMark);
// The mark in English: " … [cut: %1 bytes]".
QString DefaultCutMark();

// A short English meaning of the common socket errors the server reports (10060: "connection
// timed out"); null for the others. xgettext finds each one in the source for the catalogs.
const char* SocketErrorMeaning(std::uint32_t errorCode);

// The Response cell of a finished row.
QString ResponseText(const TUrlData& data, const QString& cutMark = DefaultCutMark());

// A byte count as plain digits, no grouping, all 64 bits.
QString ByteCountText(std::uint64_t count);
// Inet + Cache as plain digits. The sum of two 64-bit counts can pass 2^64; it is computed in
// 128 bits so the column always shows the true total.
QString TotalBytesText(std::uint64_t inetBytes, std::uint64_t cacheBytes);

// The Duration cell: whole milliseconds under one second ("250 ms"), else seconds with one
// decimal, rounded ("1.5 s"); the units in the language in use.
QString DurationText(std::int64_t ms);

// Background of a finished row by where its bytes came from.
QColor FinishedRowColor(bool fromInet, bool fromCache);

// What a data row looks like, first match wins (selection first).
enum class TRowLook {
  Selected,
  Blank,  // no record: the blank first row of an empty list
  Error,
  FinishedBoth,
  FinishedInet,
  FinishedCache,
  FinishedNone,
  InProgress,
  Count
};
inline constexpr int kRowLookCount = static_cast<int>(TRowLook::Count);

TRowLook RowLook(const TURLDataInfo* info, bool selected);

struct TRowColors {
  QColor Text;
  QColor Background;
};
using TRowColorTable = std::array<TRowColors, kRowLookCount>;

// The whole table; windowColor is the platform's colour of list and edit backgrounds. The dark
// table gives every look the same hue as the light one, deep instead of pale, under light text.
TRowColorTable MakeRowColorTable(const QColor& windowColor, bool dark = false);

// The window's bar over a lost link, and over one still connecting: the looks of a failed
// request and of one still running (the lost one's text a deeper red in the light theme).
TRowColors LinkBarColors(bool lost, bool dark);

// The separator the locale puts between hours and minutes (":" when it shows none).
QString TimeSeparator(const QLocale& locale);
// Seconds since midnight as "HH:mm:ss" (24-hour clock, two digits each) with the given separator.
QString TimeText(int secondsOfDay, const QString& separator);
