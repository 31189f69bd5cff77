// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_update.h"

#include <charconv>
#include <optional>
#include <string>

namespace sim {
namespace {

// Port boxes send five positions, so blanks may follow (or precede) the digits.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  // from_chars reads a leading minus but refuses a plus, so the plus is taken off first: "+17"
  // gives 17.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits must reach the end of the text, so "80a" is refused rather than read as 80. ec
  // catches numbers that do not fit 64 bits.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The port is written only after the range check, so a refused value leaves the old one. "8080 "
// sets 8080, 0 is accepted, 65536 returns false.
bool ApplyPort(std::uint16_t& port, std::string_view value) {
  const auto number = ParseNumber(value);
  if (!number || *number < 0 || *number > 65535) return false;
  port = static_cast<std::uint16_t>(*number);
  return true;
}

}  // namespace

// Names must match exactly, case included. Paths are stored byte for byte and may be empty; only
// the numeric options can fail on their value.
bool ApplyTextOption(ServerSettings& s, std::string_view option, std::string_view value) {
  if (option == "OPT_SERVERPORT") return ApplyPort(s.ServerPort, value);
  if (option == "OPT_GUIPORT") return ApplyPort(s.GuiPort, value);
  if (option == "OPT_TILE_PATH") {
    s.TileCachePath = std::string(value);
    return true;
  }
  if (option == "OPT_FILE_PATH") {
    s.FileCachePath = std::string(value);
    return true;
  }
  if (option == "OPT_MAXZOOM") {
    // Taken as given, out-of-range levels included: the client decides how to show them.
    const auto number = ParseNumber(value);
    // Checked while still 64 bits wide: 2147483648 is refused here, where the cast alone would
    // change it.
    if (!number || *number < INT32_MIN || *number > INT32_MAX) return false;
    s.MaxZoom = static_cast<std::int32_t>(*number);
    return true;
  }
  return false;
}

// Any nonzero flag is stored as 1, so these settings hold only 0 or 1.
bool ApplyCheckOption(ServerSettings& s, std::string_view option, std::uint8_t flag) {
  const std::uint8_t on = flag != 0 ? 1 : 0;
  if (option == "OPT_CACHEONLY") {
    s.CacheOnly = on;
  } else if (option == "OPT_UPDATEROOT") {
    s.UpdateRoot = on;
  } else if (option == "OPT_ANYVER") {
    s.AnyVersion = on;
  } else if (option == "OPT_TESTTILES") {
    s.TestTiles = on;
  } else {
    return false;
  }
  return true;
}

// Repeats the names compared in ApplyTextOption and ApplyCheckOption. A name added there must be
// added here too, or --refuse will not accept it.
bool IsSettableOption(std::string_view option) {
  for (std::string_view known :
       {"OPT_SERVERPORT", "OPT_GUIPORT", "OPT_TILE_PATH", "OPT_FILE_PATH", "OPT_MAXZOOM",
        "OPT_CACHEONLY", "OPT_UPDATEROOT", "OPT_ANYVER", "OPT_TESTTILES"})
    if (option == known) return true;
  return false;
}

}  // namespace sim
