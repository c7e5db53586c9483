#pragma once

#include <cstddef>
#include <cstdint>

#include "utils/tool/lzss_result.h"

// Incremental decoder of the LZSS bit stream (bits taken from each byte's most significant bit
// down): a 1-bit tag, then either an 8-bit literal (tag 1) or an 8-bit distance − 1 and a 4-bit
// length − 1 (tag 0) over a 256-byte window that starts as zeros. Fixed buffers, no heap.
struct LzssDecoder {
  static constexpr std::size_t kInputCapacity = 128;
  static constexpr std::size_t kWindowSize = 256;

  std::uint16_t inputSize;   // bytes loaded into the input part of the buffer
  std::uint16_t inputIndex;  // next input byte to take
  std::uint16_t count;       // bytes of the back-reference still to copy
  std::uint16_t distance;    // 1 to 256 bytes back
  std::uint16_t head;        // window position of the next output byte
  std::uint8_t state;
  std::uint8_t currentByte;
  std::uint8_t bitMask;      // next unread bit of currentByte; 0 once it is used up
  std::uint8_t buffer[kInputCapacity + kWindowSize];  // input, then the window
};

// Clears the decoder: empty input, window all zero, waiting for a tag.
void LzssDecoderReset(LzssDecoder& decoder);

// Takes at most the free part of the 128-byte input buffer. 0 with taken set when bytes were
// taken, 1 when the buffer was already full (nothing taken), kLzssMisuse for a missing input.
int LzssDecoderSink(LzssDecoder& decoder, const std::uint8_t* input, std::size_t length,
                    std::size_t& taken);

// Decodes into output, never beyond capacity. 1 when the output was filled (call again), 0 when
// more input is needed, kLzssMisuse for a missing output or an unknown state.
int LzssDecoderPoll(LzssDecoder& decoder, std::uint8_t* output, std::size_t capacity,
                    std::size_t& produced);

// 0 when all input has been used and no copy is pending, 1 when polling must go on. Bits left
// that cannot complete a symbol are the encoder's padding and are ignored.
int LzssDecoderFinish(const LzssDecoder& decoder);
