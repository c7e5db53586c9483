#pragma once

#include <cstdint>

// One block of an instrument's flash as its boot loader reports it: an inclusive address
// range erased and written in segments of one size.
struct FlashBlockNode {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t segmentSize = 0;
};
