#pragma once

#include <cstddef>
#include <cstdint>

#include "utils/tool/lzss_result.h"

// Incremental encoder of the LZSS bit stream that LzssDecoder reads. The match search is a
// linear scan of the 256-byte window (longest match of up to 16 bytes, nearest on ties); the
// output stays bit-for-bit stable because instruments and stored images are compared against it.
struct LzssEncoder {
  static constexpr std::size_t kWindowSize = 256;
  static constexpr std::size_t kInputCapacity = 256;

  std::uint16_t inputSize;      // bytes of the input half in use
  std::uint16_t scanIndex;      // next input byte to encode, counted from the input half
  std::uint16_t matchLength;    // 0 for a literal
  std::uint16_t matchDistance;  // 1 to 256
  std::uint16_t outBits;        // the field being written, right-aligned
  std::uint8_t outBitCount;     // bits of outBits not yet written
  std::uint8_t flags;           // bit 0: finishing
  std::uint8_t state;
  std::uint8_t currentByte;     // output byte being filled
  std::uint8_t bitMask;         // next free bit of currentByte, 0x80 at a byte boundary
  std::uint8_t buffer[kWindowSize + kInputCapacity];  // backlog (the window), then input
};

// Clears the encoder: window all zero, no input, waiting for input.
void LzssEncoderReset(LzssEncoder& encoder);

// Copies as much as fits into the input half; once it is full the encoder starts compressing.
// 0 with taken set, kLzssRefused when finishing or not waiting for input, kLzssMisuse for a
// missing input.
int LzssEncoderSink(LzssEncoder& encoder, const std::uint8_t* input, std::size_t length,
                    std::size_t& taken);

// Compresses into output, never beyond capacity. 1 when the output was filled, 0 when the
// encoder waits for input or is done, kLzssRefused for a capacity of 0.
int LzssEncoderPoll(LzssEncoder& encoder, std::uint8_t* output, std::size_t capacity,
                    std::size_t& produced);

// Marks the input as complete. 0 when the encoder is done, 1 when it must still be polled.
int LzssEncoderFinish(LzssEncoder& encoder);
