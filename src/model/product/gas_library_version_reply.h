#pragma once

#include <cstdint>

// The get gas library version reply of the formaldehyde, photo-ionisation and diffusion
// detectors: the type in byte 2 is kept when the program knows it (7, 9 to 12); any other is
// logged and read as the newest library (GasLib::kDefaultType). A reply without byte 2 is
// refused (7) and leaves `version` as it was; otherwise 0.
std::uint8_t StoreGasLibraryVersionReply(const std::uint8_t* payload, std::uint16_t length,
                                         std::uint8_t& version);
