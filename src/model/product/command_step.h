#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// One item of a command list: only the uid is acted on, the name documents the list.
struct CommandStep {
  std::uint32_t uid;
  const char* name;
};

// One command list made of parts in order, so that a group of steps several lists run is
// written once.
template <std::size_t... N>
constexpr std::array<CommandStep, (N + ...)> JoinSteps(const std::array<CommandStep, N>&... parts) {
  std::array<CommandStep, (N + ...)> joined{};
  auto* at = joined.begin();
  ((at = std::copy(parts.begin(), parts.end(), at)), ...);
  return joined;
}

// The product information every instrument answers: id, model, name, version, firmware date
// and time.
inline constexpr std::array<CommandStep, 6> kProductInfoSteps = {{
    {0x10001500, "get product id"},
    {0x10001F00, "get product model"},
    {0x10002100, "get product name"},
    {0x10002300, "get version number"},
    {0x10002500, "get firmware date"},
    {0x10002700, "get firmware time"},
}};

// The man-down alarm settings of the instruments that have a motion sensor: on or off,
// sensitivity, motionless time and warning time.
inline constexpr std::array<CommandStep, 4> kManDownWriteSteps = {{
    {0x10011600, "set man down alarm"},
    {0x10011800, "set sensitivity level"},
    {0x10011A00, "set motionless time"},
    {0x10011C00, "set warning time"},
}};
