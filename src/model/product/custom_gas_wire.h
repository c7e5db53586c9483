#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/gas_record.h"

// The 67-byte wire image of one custom gas that the multi-gas, diffusion multi-gas and
// photo-ionisation instruments share: slot, two zero bytes, a 24-byte ANSI name, the five
// floats from molecular weight to LEL (IEEE 754, most significant byte first) and the five
// limits. The formula, the CAS number and the sixth factor are not on the wire.
namespace custom_gas_wire {

inline constexpr std::size_t kImageSize = 67;
inline constexpr std::size_t kNameField = 24;
// A get reply carries the image from payload byte 2.
inline constexpr std::size_t kReplyOffset = 2;
inline constexpr std::size_t kReplySize = kReplyOffset + kImageSize;

// The image of the gas for the slot; the name is cut to 23 bytes so it stays terminated.
void Encode(std::uint8_t slot, const GasRecord& gas, std::span<std::uint8_t, kImageSize> out);

// Reads name, factors and limits of an image into the gas; the gas id is not touched.
void Decode(std::span<const std::uint8_t, kImageSize> image, GasRecord& gas);

}  // namespace custom_gas_wire
