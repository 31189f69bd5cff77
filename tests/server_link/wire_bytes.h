// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bytes of the wire built by hand for the link tests: little-endian numbers and zero-terminated
// texts, written independently of the encoder and decoder under test.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

class TBytesBuilder {
 public:
  TBytesBuilder& U8(std::uint8_t v) { return Le(v, 1); }
  TBytesBuilder& U16(std::uint16_t v) { return Le(v, 2); }
  TBytesBuilder& U32(std::uint32_t v) { return Le(v, 4); }
  TBytesBuilder& U64(std::uint64_t v) { return Le(v, 8); }
  TBytesBuilder& Raw(std::string_view s) {
    FBytes.insert(FBytes.end(), s.begin(), s.end());
    return *this;
  }
  TBytesBuilder& Raw(const TBytes& b) {
    FBytes.insert(FBytes.end(), b.begin(), b.end());
    return *this;
  }
  TBytesBuilder& Text(std::string_view s) { return Raw(s).U8(0); }
  TBytes Take() const { return FBytes; }

 private:
  TBytesBuilder& Le(std::uint64_t v, int width) {
    for (int k = 0; k < width; ++k) FBytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    return *this;
  }
  TBytes FBytes;
};

inline TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes all;
  for (const TBytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// An event, or a command with a payload: the name, the payload's size, the payload.
inline TBytes Frame(std::string_view name, const TBytes& payload) {
  return TBytesBuilder()
      .Text(name)
      .U32(static_cast<std::uint32_t>(payload.size()))
      .Raw(payload)
      .Take();
}
