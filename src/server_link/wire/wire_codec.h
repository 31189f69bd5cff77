// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversion between UTF-8 inside the program and the 8-bit code page of wire texts.
#include <array>
#include <string>
#include <string_view>

class TWireCodec {
 public:
  // Windows-1251, the default code page of wire texts.
  static const TWireCodec& Cp1251();
  static const TWireCodec& Default() { return Cp1251(); }

  std::string ToUtf8(std::string_view bytes) const;   // wire bytes to UTF-8
  std::string FromUtf8(std::string_view utf8) const;  // UTF-8 to wire bytes; '?' where unmapped

  // The same, writing into out (its capacity is reused: the decoder refills one record).
  void ToUtf8(std::string_view bytes, std::string& out) const;
  void FromUtf8(std::string_view utf8, std::string& out) const;

  // Copies UTF-8 text, each ill-formed sequence replaced by U+FFFD, so that the program never
  // holds invalid UTF-8.
  static std::string SanitizeUtf8(std::string_view bytes);
  static void SanitizeUtf8(std::string_view bytes, std::string& out);

 private:
  explicit TWireCodec(const std::array<char16_t, 128>& high) : FHigh(high) {}
  char ByteFor(char32_t code) const;  // '?' when the code page has no byte for it

  std::array<char16_t, 128> FHigh;  // code points of bytes 0x80..0xFF (U+FFFD: unmapped)
};
