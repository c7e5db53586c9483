#pragma once

#include <cstdint>

// One item of a command list: only the uid is acted on, the name documents the list.
struct CommandStep {
  std::uint32_t uid;
  const char* name;
};
