#pragma once

#include <cstdint>
#include <string>

// Transfer-log text of a packet: "->" (sent) or "<-" (received), then " %02X" for each of the
// first 16 bytes, then " ..." when there are more.
std::string FormatPacketHex(bool sent, const std::uint8_t* bytes, std::uint32_t count);
