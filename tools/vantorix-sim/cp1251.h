// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows-1251, the code page of every wire text except a cache file path.
#include <string>
#include <string_view>

namespace sim {

// Characters without a place in the code page become '?'.
std::string Utf8ToCp1251(std::string_view utf8);

// The one unassigned byte (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view cp1251);

}  // namespace sim
