#pragma once

#include <cstdint>

// The firmware upgrade's result: one 16-bit set of bits, or one of the two whole values at the
// top. 0 is the only success.
namespace upgrade_result {

constexpr std::uint16_t kSuccess = 0x0000;
constexpr std::uint16_t kNoVersion = 0x0001;          // device (or boot loader) version unreadable
constexpr std::uint16_t kNoSensorVersion = 0x0002;
constexpr std::uint16_t kUpToDate = 0x0004;
constexpr std::uint16_t kSensorUpToDate = 0x0008;
constexpr std::uint16_t kWrongVersion = 0x0010;       // not for this version, or an empty image
constexpr std::uint16_t kSensorWrongVersion = 0x0020;
constexpr std::uint16_t kNoProductId = 0x0040;
constexpr std::uint16_t kNotReady = 0x0080;           // the boot loader did not answer
constexpr std::uint16_t kBadLayout = 0x0100;          // flash layout unusable, or image outside it
constexpr std::uint16_t kNotListed = 0x0800;
constexpr std::uint16_t kRelayFailed = 0x1000;
constexpr std::uint16_t kNoImage = 0x4000;
constexpr std::uint16_t kNewBootloaderSilent = 0xFFFE;
constexpr std::uint16_t kFailed = 0xFFFF;              // erase, write or memory

// A part whose package entry holds no image is refused like one whose version the package does
// not take, so that its end names the reason: the dialog would show 0x4000 only as a code.
constexpr std::uint16_t RefusedWithoutImage(std::uint16_t result) {
  return result == kNoImage ? kWrongVersion : result;
}

}  // namespace upgrade_result
