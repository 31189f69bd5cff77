#pragma once
// Text helpers shared by the whole program: trimming, text-to-integer, byte counts, checks of
// values typed by the user.
#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Removes every character up to and including the blank (blanks, control characters) at both ends.
QString TrimText(const QString& text);

// Optional leading blanks, optional sign, decimal digits or hexadecimal behind "$", "x", "X",
// "0x", "0X", nothing after; must fit a signed 32-bit integer.
std::optional<std::int32_t> TextToInt(const QString& text);
std::int32_t TextToIntDef(const QString& text, std::int32_t fallback);

// A signed 64-bit byte count: number, one blank, unit ("b" to "Eb").
QString FormatByteCount(std::int64_t count, const QLocale& locale = QLocale());

// Silent tests.
bool IsValidIP(const QString& text);
bool IsValidPath(const QString& path);

// Checks with the "Incorrect value" message naming the field; true when acceptable.
bool CheckPort(const QString& field, const QString& text);
bool CheckPath(const QString& field, const QString& text);
bool CheckIP(const QString& field, const QString& text);

// Every message box of the checks goes through this one function. The program installs one
// that shows a dialog; tests install one that records text and title.
using TMessageBoxFunc = std::function<void(const QString& text, const QString& title)>;
void SetMessageBoxFunc(TMessageBoxFunc func);
void ShowMessageBox(const QString& text, const QString& title);
