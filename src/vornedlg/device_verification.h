#pragma once

#include <cstdint>

class ModelOperations;
struct SelectedDevice;

// Whether the instrument on the link is still the one the tree item was made for, asked again
// before anything is changed on it.
namespace Verification {
inline constexpr std::uint8_t kSameDevice = 0;
inline constexpr std::uint8_t kOtherDevice = 1;
inline constexpr std::uint8_t kNotSupported = 2;  // a USB disk, or an instrument in its boot loader
inline constexpr std::uint8_t kNoAnswer = 3;      // no record, no link, no identity, or no such family
}  // namespace Verification

// Reads the serial number again as the device's family does and compares it, without regard
// to case, with the one the model object holds. The link is closed again in every case.
std::uint8_t VerifyDevice(ModelOperations& models, const SelectedDevice& device);

// The status text id the callers show for a verification result; 0 for a match.
int VerificationTextId(std::uint8_t result);
