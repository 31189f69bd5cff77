// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text helpers shared by the whole program: trimming, text-to-integer, byte counts and ratios,
// checks of values typed by the user.
#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Removes every character up to and including the blank (blanks, control characters) at both ends.
QString TrimText(const QString& text);

// Optional leading blanks (U+0020), optional sign, decimal digits or hexadecimal behind "$", "x",
// "X", "0x", "0X", nothing after; the value itself must fit a signed 32-bit integer, so "$FFFFFFFF"
// fails rather than wrapping round to -1.
std::optional<std::int32_t> TextToInt(const QString& text);
std::int32_t TextToIntDef(const QString& text, std::int32_t fallback);

// A signed 64-bit byte count: number, one blank, unit ("b" to "Eb").
QString FormatByteCount(std::int64_t count, const QLocale& locale = QLocale());
// The dash that stands for a figure not known.
QString UnknownFigureText();
// A ratio of 0..1 as a percentage with one decimal; the dash for none (or not a number).
QString PercentText(std::optional<double> ratio, const QLocale& locale = QLocale());

// Silent tests.
bool IsValidIP(const QString& text);
bool IsValidPath(const QString& path);
// The text reaches the server unchanged: every character has a byte in the wire's code page.
bool CanTravelOnWire(const QString& text);

// Where a server of ours listens, as "[ADDRESS:]PORT" reads: a dotted IPv4 address as IsValidIP
// takes it, written back plainly ("a.b.c.d"), 127.0.0.1 when none is given; a port from 0 to
// 65535, 0 for any free one. None when the text is no such thing.
struct TListenAddress {
  QString Address = QStringLiteral("127.0.0.1");
  std::uint16_t Port = 0;
  friend bool operator==(const TListenAddress&, const TListenAddress&) = default;
};
std::optional<TListenAddress> ParseListenAddress(const QString& text);

// Checks with the "Incorrect value" message naming the field; true when acceptable.
bool CheckPort(const QString& field, const QString& text);
bool CheckPath(const QString& field, const QString& text);
bool CheckIP(const QString& field, const QString& text);

// Every message box of the program goes through this one function. The program installs one
// that shows a dialog; tests install one that records what would show.
// With none installed the text goes to stderr as "title: text".
enum class TMessageKind {
  Plain,        // no icon: "Incorrect value"
  Information,  // the information icon
  Warning,      // the warning icon: something was not done
};
using TMessageBoxFunc =
    std::function<void(const QString& text, const QString& title, TMessageKind kind)>;
void SetMessageBoxFunc(TMessageBoxFunc func);
void ShowMessageBox(const QString& text, const QString& title,
                    TMessageKind kind = TMessageKind::Plain);

// Translation of the messages above. The translation layer sits on top of this library, so it
// hands its function in at start-up; until then the English text is used.
using TTranslateFunc = QString (*)(const char* english);
void SetUtilsTranslator(TTranslateFunc func);
