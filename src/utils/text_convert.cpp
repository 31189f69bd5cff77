// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils.h"

namespace {

// Trims text and reads 32-bit integers from it in one pass: blanks, sign, base prefix, then
// digits. TextToInt gives none for malformed or oversized input, which TextToIntDef replaces with
// the caller's fallback.
int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

QString TrimText(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text.at(first).unicode() <= u' ') ++first;
  while (last > first && text.at(last - 1).unicode() <= u' ') --last;
  return text.mid(first, last - first);
}

std::optional<std::int32_t> TextToInt(const QString& text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && text.at(i) == u' ') ++i;

  bool negative = false;
  if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
    negative = text.at(i) == u'-';
    ++i;
  }

  int base = 10;
  if (i < n && (text.at(i) == u'$' || text.at(i) == u'x' || text.at(i) == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && text.at(i) == u'0' &&
             (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
    base = 16;
    i += 2;
  }

  if (i == n) return std::nullopt;  // no digits at all

  // The magnitude may reach 2^31 only for a negative number.
  const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint32_t magnitude = 0;
  for (; i < n; ++i) {
    const char16_t c = text.at(i).unicode();
    const int digit = base == 16 ? HexDigitValue(c) : (c >= u'0' && c <= u'9' ? c - u'0' : -1);
    if (digit < 0) return std::nullopt;
    // The limit is rearranged so that the test itself cannot overflow. For "2147483648" the last
    // step compares 214748364 with (2147483647 - 8) / 10 = 214748363 and fails; behind a minus
    // sign the limit is one higher, the quotient is 214748364, and the number passes.
    if (magnitude >
        (limit - static_cast<std::uint32_t>(digit)) / static_cast<std::uint32_t>(base)) {
      return std::nullopt;
    }
    magnitude = magnitude * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
  }

  // Negated as unsigned because +2^31 has no signed 32-bit form: 0x80000000 maps to itself, which
  // is -2147483648.
  if (negative) return static_cast<std::int32_t>(0u - magnitude);
  return static_cast<std::int32_t>(magnitude);
}

std::int32_t TextToIntDef(const QString& text, std::int32_t fallback) {
  return TextToInt(text).value_or(fallback);
}
