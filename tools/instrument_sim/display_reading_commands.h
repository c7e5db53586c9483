#pragma once

#include <cstdint>

#include "command_dispatcher.h"

// "get display reading" (0x013E): the instrument's clock, two status bytes, the entry count and
// one 17-byte entry per sensor (three 16-bit values, 10 text bytes, the unit code). The value
// text counts the requests ("1.0", "2.0" ...), so a test can tell every reading apart.
void RegisterDisplayReadingCommands(CommandDispatcher& dispatcher, std::uint8_t entries);
