// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire_codec.h"

#include <cstdint>
#include <cstring>

namespace {

// Converts text between a single-byte code page and UTF-8, and repairs UTF-8 that may be
// ill-formed. Both conversions to UTF-8 first measure the ASCII prefix and copy a wholly ASCII
// text in one go; otherwise they continue from the first high byte. Encoding to the code page and
// repairing share one strict decoder, which always consumes at least one byte, so their loops end
// on any input. Bad input never fails: it becomes a question mark or U+FFFD.
constexpr char32_t kReplacement = 0xFFFD;
// Lies above U+10FFFF, so no decoded character can equal it, while a genuine U+FFFD in the input
// stays distinct from an error.
constexpr char32_t kIllFormed = 0xFFFFFFFF;

// Windows-1251, bytes 0x80..0xFF. 0x98 has no character in this code page.
// clang-format off
constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
// clang-format on

// Length of the leading run of bytes below 0x80; texts on the wire are nearly always ASCII.
std::size_t AsciiPrefix(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    // Tests the top bit of eight bytes at once, whatever the byte order. On a hit the byte loop
    // below finds the exact position within the word.
    if (word & 0x8080808080808080ULL) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// Decodes the UTF-8 sequence at p. Returns its length and sets code; for an ill-formed
// sequence returns the length of its maximal subpart (at least 1) and sets code to kIllFormed,
// so that each such subpart becomes one replacement character.
std::size_t DecodeUtf8(const unsigned char* p, std::size_t n, char32_t& code) {
  const unsigned lead = p[0];
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length;
  // Range allowed for the next byte. Some lead bytes narrow it for the second byte only.
  unsigned low = 0x80, high = 0xBF;
  char32_t value;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0)
      low = 0xA0;  // overlong
    else if (lead == 0xED)
      high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0)
      low = 0x90;  // overlong
    else if (lead == 0xF4)
      high = 0x8F;  // above U+10FFFF
  } else {
    code = kIllFormed;
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // The offending byte is not consumed, since it may start a character itself: E2 82 41 returns
    // 2 here, and 41 is then decoded as "A". Text that ends inside a sequence takes the same path.
    if (i >= n || p[i] < low || p[i] > high) {
      code = kIllFormed;
      return i;
    }
    low = 0x80;
    high = 0xBF;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (p[i] & 0x3F);
  }
  code = value;
  return length;
}

// Has no four-byte form: code must not exceed 0xFFFF, which holds for the 16-bit table entries and
// U+FFFD passed here.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    const char bytes[2] = {static_cast<char>(0xC0 | (code >> 6)),
                           static_cast<char>(0x80 | (code & 0x3F))};
    out.append(bytes, 2);
  } else {
    const char bytes[3] = {static_cast<char>(0xE0 | (code >> 12)),
                           static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (code & 0x3F))};
    out.append(bytes, 3);
  }
}

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

const TWireCodec& TWireCodec::Cp1251() {
  // Built on first use, with initialization that is safe across threads, then shared by all
  // callers.
  static const TWireCodec codec(kCp1251High);
  return codec;
}

std::string TWireCodec::ToUtf8(std::string_view bytes) const {
  std::string out;
  ToUtf8(bytes, out);
  return out;
}

void TWireCodec::ToUtf8(std::string_view bytes, std::string& out) const {
  const unsigned char* p = Bytes(bytes);
  const std::size_t n = bytes.size();
  std::size_t i = AsciiPrefix(p, n);
  if (i == n) {
    out.assign(bytes);
    return;
  }
  // The input must not view out's own storage, because it is still read after this clear.
  out.clear();
  // Upper bound: a byte after the ASCII prefix grows to three bytes at most, so the loop never
  // reallocates.
  out.reserve(n + 2 * (n - i));
  out.append(bytes.data(), i);
  for (; i < n; ++i) {
    const unsigned char byte = p[i];
    if (byte < 0x80)
      out.push_back(static_cast<char>(byte));
    else
      AppendUtf8(out, FHigh[byte - 0x80]);
  }
}

// Finds the byte by searching the upper half in order: U+20AC is at index 8 and gives 0x88. A
// character the code page lacks becomes a question mark.
char TWireCodec::ByteFor(char32_t code) const {
  // U+0000 would end the wire text early, and U+FFFD stands for "no character" in the table.
  if (code == 0 || code == kReplacement || code == kIllFormed) return '?';
  if (code < 0x80) return static_cast<char>(code);
  for (std::size_t k = 0; k < FHigh.size(); ++k)
    if (FHigh[k] == code) return static_cast<char>(0x80 + k);
  return '?';
}

std::string TWireCodec::FromUtf8(std::string_view utf8) const {
  std::string out;
  FromUtf8(utf8, out);
  return out;
}

void TWireCodec::FromUtf8(std::string_view utf8, std::string& out) const {
  const unsigned char* p = Bytes(utf8);
  const std::size_t n = utf8.size();
  out.clear();
  // Enough for any input, as each step consumes at least one byte and writes exactly one.
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    // Zero is kept off this fast path so that ByteFor replaces it.
    if (p[i] != 0 && p[i] < 0x80) {
      out.push_back(static_cast<char>(p[i]));
      ++i;
      continue;
    }
    char32_t code;
    i += DecodeUtf8(p + i, n - i, code);
    out.push_back(ByteFor(code));
  }
}

std::string TWireCodec::SanitizeUtf8(std::string_view bytes) {
  std::string out;
  SanitizeUtf8(bytes, out);
  return out;
}

// Well-formed sequences are copied unchanged, including zero bytes, unlike in FromUtf8.
void TWireCodec::SanitizeUtf8(std::string_view bytes, std::string& out) {
  const unsigned char* p = Bytes(bytes);
  const std::size_t n = bytes.size();
  std::size_t i = AsciiPrefix(p, n);
  if (i == n) {
    out.assign(bytes);
    return;
  }
  out.clear();
  // Only a starting guess: a single bad byte grows to three, so the string may still reallocate.
  out.reserve(n + 8);
  out.append(bytes.data(), i);
  while (i < n) {
    char32_t code;
    const std::size_t length = DecodeUtf8(p + i, n - i, code);
    if (code == kIllFormed)
      AppendUtf8(out, kReplacement);
    else
      out.append(bytes.data() + i, length);
    i += length;
  }
}
