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

  std::string ToUtf8(std::string_view bytes) const;  // wire bytes to UTF-8
  std::string FromUtf8(std::string_view utf8) const; // UTF-8 to wire bytes; '?' where unmapped

 private:
  explicit TWireCodec(const std::array<char16_t, 128>& high) : high_(high) {}
  std::array<char16_t, 128> high_;  // code points of bytes 0x80..0xFF
};
