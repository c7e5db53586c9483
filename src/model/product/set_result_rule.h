#pragma once

#include <cstddef>
#include <cstdint>

// The reply rule of the multi-gas set commands: one result byte at `resultByte` (2, or 3 after a
// sub-command echo). 1 is accepted (0); 0 is a plain refusal (7, not logged); any other value
// is logged as prefix, value, suffix and refused (7). A reply too short to hold the byte is
// refused and logged.
std::uint8_t SetResultRule(const std::uint8_t* payload, std::uint16_t length,
                           std::size_t resultByte, const char* prefix,
                           const char* suffix = " out of range");
