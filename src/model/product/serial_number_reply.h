#pragma once

#include <cstdint>

// The get sn reply of the fixed detector and the gateway: 12 letters or digits from byte 2
// replace the first 12 characters of the field (at least 13 bytes). The first other character
// rejects the reply, the characters before it already stored. 0 accepts, 7 rejects.
std::uint8_t StoreSerialNumberReply(const std::uint8_t* payload, std::uint16_t length,
                                    char* field);
