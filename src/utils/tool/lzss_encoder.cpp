/*
 * Compresses bytes in small steps with fixed memory, as a state machine that can stop wherever the
 * output fills and resume at the next poll. Sink loads the input half of the buffer; Poll then
 * loops through search, tag and either a literal or a distance and length, slides the buffer once
 * fewer than 16 bytes are left, and waits for more. Finish only sets a flag, so the caller keeps
 * polling until the last bytes and the partial final byte are out.
 */
#include "utils/tool/lzss_encoder.h"

#include <algorithm>
#include <cstring>

namespace {

enum : std::uint8_t {
  kCollect = 0,  // waiting for the input half to fill, or for Finish
  kSearch,
  kTag,
  kLiteral,
  kIndex,
  kCount,
  kBacklog,
  kFlush,
  kDone,
};

constexpr std::uint8_t kFinishing = 0x01;
constexpr int kMaxMatch = 16;
constexpr int kMinMatch = 2;
constexpr int kIndexBits = 8;
constexpr int kCountBits = 4;

bool Finishing(const LzssEncoder& encoder) { return (encoder.flags & kFinishing) != 0; }

const std::uint8_t* InputHalf(const LzssEncoder& encoder) {
  return encoder.buffer + LzssEncoder::kWindowSize;
}

// Replaces the pending field, so it may only be called once WriteField has written the previous
// one completely. The value must fit in the given number of bits; it goes out highest bit first.
void BeginField(LzssEncoder& encoder, std::uint8_t state, unsigned value, int bits) {
  encoder.state = state;
  encoder.outBits = static_cast<std::uint16_t>(value);
  encoder.outBitCount = static_cast<std::uint8_t>(bits);
}

// Writes the rest of the current field; false when the output filled up before it was done.
bool WriteField(LzssEncoder& encoder, std::uint8_t* output, std::size_t capacity,
                std::size_t& produced) {
  while (encoder.outBitCount > 0) {
    // Output space is needed only for the bit that completes a byte. Checking before that bit is
    // consumed leaves the field intact, and the next poll tries the same bit again.
    if (encoder.bitMask == 0x01 && produced == capacity) return false;
    --encoder.outBitCount;
    if (((encoder.outBits >> encoder.outBitCount) & 1U) != 0) encoder.currentByte |= encoder.bitMask;
    encoder.bitMask = static_cast<std::uint8_t>(encoder.bitMask >> 1);
    if (encoder.bitMask == 0) {
      output[produced++] = encoder.currentByte;
      encoder.currentByte = 0;
      encoder.bitMask = 0x80;
    }
  }
  return true;
}

// Longest match (nearest on ties) of the bytes at the scan index among the 256 positions
// before it, which reach into the backlog and so into the initial zero window.
void FindMatch(LzssEncoder& encoder) {
  const std::uint8_t* current = InputHalf(encoder) + encoder.scanIndex;
  // SearchStep calls this with at least one byte left, so the limit is never below 1. Even
  // distance 256 from scan index 0 still lands on the first byte of the buffer.
  const int limit = std::min(kMaxMatch, encoder.inputSize - encoder.scanIndex);
  int best = 0;
  int bestDistance = 0;
  for (int distance = 1; distance <= static_cast<int>(LzssEncoder::kWindowSize); ++distance) {
    const std::uint8_t* candidate = current - distance;
    // Checking the byte at the best length first skips candidates that cannot be longer.
    if (candidate[0] != current[0] || candidate[best] != current[best]) continue;
    int length = 1;
    while (length < limit && candidate[length] == current[length]) ++length;
    if (length > best) {
      best = length;
      bestDistance = distance;
      if (best == limit) break;
    }
  }
  // A match costs 1 + 8 + 4 = 13 bits and a literal 9, so a single matching byte is cheaper as a
  // literal, while two bytes (18 bits as literals) already gain.
  encoder.matchLength = static_cast<std::uint16_t>(best >= kMinMatch ? best : 0);
  encoder.matchDistance = static_cast<std::uint16_t>(bestDistance);
}

void SearchStep(LzssEncoder& encoder) {
  // While more input may come, a search keeps 16 bytes of lookahead: with 256 loaded, last is 240.
  // When finishing, every byte is scanned; empty input gives -1 and goes straight to the flush.
  const int last = encoder.inputSize - (Finishing(encoder) ? 1 : kMaxMatch);
  if (encoder.scanIndex > last) {
    encoder.state = Finishing(encoder) ? kFlush : kBacklog;
    return;
  }
  FindMatch(encoder);
  if (encoder.matchLength == 0) {
    // The literal is stepped over before it is written, which is why Poll reads it at scanIndex -
    // 1. A match is stepped over only after its length field.
    ++encoder.scanIndex;
    BeginField(encoder, kTag, 1, 1);
  } else {
    BeginField(encoder, kTag, 0, 1);
  }
}

// Keeps the 256 bytes before the unscanned input as the window and moves the unscanned bytes
// (fewer than 16) to the start of the input half.
void BacklogStep(LzssEncoder& encoder) {
  const std::size_t unscanned = encoder.inputSize - encoder.scanIndex;
  std::memmove(encoder.buffer, encoder.buffer + encoder.scanIndex,
               LzssEncoder::kWindowSize + unscanned);
  encoder.inputSize = static_cast<std::uint16_t>(unscanned);
  encoder.scanIndex = 0;
  encoder.state = kCollect;
}

}  // namespace

void LzssEncoderReset(LzssEncoder& encoder) {
  std::memset(&encoder, 0, sizeof encoder);
  encoder.bitMask = 0x80;
}

int LzssEncoderSink(LzssEncoder& encoder, const std::uint8_t* input, std::size_t length,
                    std::size_t& taken) {
  taken = 0;
  if (input == nullptr && length > 0) return kLzssMisuse;
  // Moving or adding input during a scan would upset the indexes, so the caller polls until 0
  // before sinking again.
  if (Finishing(encoder) || encoder.state != kCollect) return kLzssRefused;
  const std::size_t room = LzssEncoder::kInputCapacity - encoder.inputSize;
  taken = std::min(length, room);
  if (taken > 0) {
    std::memcpy(encoder.buffer + LzssEncoder::kWindowSize + encoder.inputSize, input, taken);
  }
  encoder.inputSize = static_cast<std::uint16_t>(encoder.inputSize + taken);
  if (encoder.inputSize == LzssEncoder::kInputCapacity) encoder.state = kSearch;
  return 0;
}

int LzssEncoderPoll(LzssEncoder& encoder, std::uint8_t* output, std::size_t capacity,
                    std::size_t& produced) {
  produced = 0;
  if (capacity == 0) return kLzssRefused;
  if (output == nullptr) return kLzssMisuse;
  // Sixteen zeros after a reset, then Finish, match the zero window at distance 1: tag 0, index 0
  // and count 15 make 13 bits, which the flush pads to 0x00 0x78.
  for (;;) {
    switch (encoder.state) {
      case kCollect:
        if (encoder.inputSize < LzssEncoder::kInputCapacity && !Finishing(encoder)) return 0;
        encoder.state = kSearch;
        break;
      case kSearch:
        SearchStep(encoder);
        break;
      case kTag:
        if (!WriteField(encoder, output, capacity, produced)) return 1;
        if (encoder.matchLength == 0) {
          BeginField(encoder, kLiteral, InputHalf(encoder)[encoder.scanIndex - 1], 8);
        } else {
          BeginField(encoder, kIndex, encoder.matchDistance - 1U, kIndexBits);
        }
        break;
      case kLiteral:
        if (!WriteField(encoder, output, capacity, produced)) return 1;
        encoder.state = kSearch;
        break;
      case kIndex:
        if (!WriteField(encoder, output, capacity, produced)) return 1;
        BeginField(encoder, kCount, encoder.matchLength - 1U, kCountBits);
        break;
      case kCount:
        if (!WriteField(encoder, output, capacity, produced)) return 1;
        encoder.scanIndex = static_cast<std::uint16_t>(encoder.scanIndex + encoder.matchLength);
        encoder.state = kSearch;
        break;
      case kBacklog:
        BacklogStep(encoder);
        break;
      case kFlush:
        if (encoder.bitMask != 0x80) {  // a partial byte, its remaining bits zero
          if (produced == capacity) return 1;
          output[produced++] = encoder.currentByte;
          encoder.currentByte = 0;
          encoder.bitMask = 0x80;
        }
        encoder.state = kDone;
        break;
      case kDone:
        return 0;
      default:
        return kLzssMisuse;
    }
  }
}

int LzssEncoderFinish(LzssEncoder& encoder) {
  if (encoder.state == kDone) return 0;
  if (encoder.state > kDone) return kLzssMisuse;
  // The flag also lets Poll leave kCollect with a partly filled input half.
  encoder.flags |= kFinishing;
  return 1;
}
