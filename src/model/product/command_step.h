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
