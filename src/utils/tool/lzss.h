#pragma once

#include <cstdint>

// One whole-buffer LZSS operation: the codec reads sourceLength bytes from source and writes at
// most destinationCapacity bytes to destination, setting outputLength to the bytes written.
struct LzssBufferDesc {
  const std::uint8_t* source;
  std::uint16_t sourceLength;
  std::uint8_t* destination;
  std::uint16_t destinationCapacity;
  std::uint16_t outputLength;
};

// Both return false when the result does not fit the destination (outputLength then counts the
// output chunks, of at most 256 bytes each, before the first one that did not fit; nothing after
// it is kept) or when the coder refuses its input. Neither ever writes beyond
// destinationCapacity.
[[nodiscard]] bool CompressBuffer(LzssBufferDesc& desc);
[[nodiscard]] bool DecompressBuffer(LzssBufferDesc& desc);
