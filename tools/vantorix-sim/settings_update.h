// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the SET commands change the server's settings.
#include <cstdint>
#include <string_view>

#include "event_encoder.h"

namespace sim {

// Returns false when the option is unknown or the value is no usable number; the settings
// then stay as they were.
bool ApplyTextOption(ServerSettings& settings, std::string_view option, std::string_view value);
bool ApplyCheckOption(ServerSettings& settings, std::string_view option, std::uint8_t flag);

// One of the option names that the SET commands carry.
bool IsSettableOption(std::string_view option);

}  // namespace sim
