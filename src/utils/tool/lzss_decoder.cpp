/*
 * Decodes an LZSS bit stream step by step, with all progress kept in the decoder so that work can
 * stop and resume at any point. Sink queues input bytes; Poll runs a state machine that reads a
 * tag bit, then either a literal or a distance and count, and emits bytes. Each emitted byte also
 * enters a circular window, from which later back-references copy. Callers alternate Sink and
 * Poll, and ask Finish whether anything is left once the input has ended.
 */
#include "utils/tool/lzss_decoder.h"

#include <bit>
#include <cstring>

namespace {

// States 2 and 4 would hold the high parts of wider index and count fields; 8-bit distances and
// 4-bit counts never need them.
enum : std::uint8_t { kTag = 0, kLiteral = 1, kIndex = 3, kCount = 5, kCopy = 6 };

constexpr int kIndexBits = 8;
constexpr int kCountBits = 4;

std::uint8_t* Window(LzssDecoder& decoder) {
  return decoder.buffer + LzssDecoder::kInputCapacity;
}

// The mask marks the next bit to read, from the top down: 0x80 leaves 8 bits, 0x04 leaves 3, and 0
// means the byte is used up.
int BitsInCurrentByte(std::uint8_t mask) { return mask == 0 ? 0 : std::countr_zero(mask) + 1; }

bool InputEmpty(const LzssDecoder& decoder) { return decoder.inputIndex >= decoder.inputSize; }

// Reads n bits or nothing: a field is never split across a wait for input.
bool ReadBits(LzssDecoder& decoder, int n, unsigned& value) {
  const int available =
      BitsInCurrentByte(decoder.bitMask) + 8 * (decoder.inputSize - decoder.inputIndex);
  if (available < n) return false;
  value = 0;
  for (int i = 0; i < n; ++i) {
    if (decoder.bitMask == 0) {
      decoder.currentByte = decoder.buffer[decoder.inputIndex++];
      decoder.bitMask = 0x80;
      // Sink only appends behind inputSize, so room comes back only here, once the last queued
      // byte has been loaded.
      if (InputEmpty(decoder)) decoder.inputIndex = decoder.inputSize = 0;
    }
    value = (value << 1) | ((decoder.currentByte & decoder.bitMask) != 0 ? 1U : 0U);
    decoder.bitMask = static_cast<std::uint8_t>(decoder.bitMask >> 1);
  }
  return true;
}

void Emit(LzssDecoder& decoder, std::uint8_t byte, std::uint8_t* output, std::size_t& produced) {
  Window(decoder)[decoder.head] = byte;
  decoder.head = static_cast<std::uint16_t>((decoder.head + 1) % LzssDecoder::kWindowSize);
  output[produced++] = byte;
}

void CopyBackReference(LzssDecoder& decoder, std::uint8_t* output, std::size_t capacity,
                       std::size_t& produced) {
  while (decoder.count > 0 && produced < capacity) {
    // A distance below the count repeats bytes this copy has just produced.
    const std::size_t from =
        (decoder.head + LzssDecoder::kWindowSize - decoder.distance) % LzssDecoder::kWindowSize;
    Emit(decoder, Window(decoder)[from], output, produced);
    --decoder.count;
  }
}

}  // namespace

// Zero is also kTag, so a cleared decoder starts at a tag bit with an empty input queue and a
// zeroed window.
void LzssDecoderReset(LzssDecoder& decoder) { std::memset(&decoder, 0, sizeof decoder); }

int LzssDecoderSink(LzssDecoder& decoder, const std::uint8_t* input, std::size_t length,
                    std::size_t& taken) {
  taken = 0;
  if (input == nullptr && length > 0) return kLzssMisuse;
  // The queue is full and nothing was taken; Poll has to use up the queued bytes before more fit.
  if (decoder.inputSize >= LzssDecoder::kInputCapacity) return 1;
  const std::size_t room = LzssDecoder::kInputCapacity - decoder.inputSize;
  taken = length < room ? length : room;
  if (taken > 0) std::memcpy(decoder.buffer + decoder.inputSize, input, taken);
  decoder.inputSize = static_cast<std::uint16_t>(decoder.inputSize + taken);
  return 0;
}

int LzssDecoderPoll(LzssDecoder& decoder, std::uint8_t* output, std::size_t capacity,
                    std::size_t& produced) {
  produced = 0;
  if (output == nullptr || capacity == 0) return kLzssMisuse;
  for (;;) {
    unsigned bits = 0;
    switch (decoder.state) {
      case kTag:
        if (!ReadBits(decoder, 1, bits)) return 0;
        decoder.distance = 0;
        decoder.state = bits != 0 ? kLiteral : kIndex;
        break;
      case kLiteral:
        // Room is checked before the bits are read, since a literal read without room for it would
        // be lost.
        if (produced == capacity) return 1;
        if (!ReadBits(decoder, 8, bits)) return 0;
        Emit(decoder, static_cast<std::uint8_t>(bits), output, produced);
        decoder.state = kTag;
        break;
      case kIndex:
        if (!ReadBits(decoder, kIndexBits, bits)) return 0;
        // Both fields are stored less one: index bits 0 to 255 mean distances 1 to 256, and count
        // bits 0 to 15 mean 1 to 16 bytes.
        decoder.distance = static_cast<std::uint16_t>(bits + 1);
        decoder.count = 0;
        decoder.state = kCount;
        break;
      case kCount:
        if (!ReadBits(decoder, kCountBits, bits)) return 0;
        decoder.count = static_cast<std::uint16_t>(bits + 1);
        decoder.state = kCopy;
        break;
      case kCopy:
        CopyBackReference(decoder, output, capacity, produced);
        // Output is full in mid-copy; state and count stay as they are, so the next Poll goes on
        // with the same copy.
        if (decoder.count > 0) return 1;
        decoder.state = kTag;
        break;
      default:
        return kLzssMisuse;
    }
  }
}

int LzssDecoderFinish(const LzssDecoder& decoder) {
  switch (decoder.state) {
    case kTag:
    case kLiteral:
    case kIndex:
    case kCount:
      // With the input buffer empty fewer than 8 bits are left, too few for any further symbol.
      return InputEmpty(decoder) ? 0 : 1;
    case kCopy:
      return 1;
    default:
      return kLzssMisuse;
  }
}
