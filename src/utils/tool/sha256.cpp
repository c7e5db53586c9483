/*
 * Computes the digest of a message held whole in memory and writes it as hexadecimal text.
 * Sha256Hex runs Compress over the full 64-byte blocks in order, hands the remaining 0 to 63 bytes
 * to CompressTail for padding, and then prints the eight hash words. The hash state is a local
 * passed along by reference, so calls share nothing.
 */
#include "utils/tool/sha256.h"

#include <array>
#include <bit>
#include <cstring>

#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kLengthOffset = kBlockSize - 8;  // the bit length fills the last 8 bytes

using State = std::array<std::uint32_t, 8>;

constexpr State kInitialHash = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

void Compress(State& hash, const std::uint8_t* block) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = ReadU32Be(block + 4 * i);
  // Each later word depends on words up to 16 places back, so the schedule has to be filled in
  // ascending order. The unsigned sums wrap at 32 bits, as the algorithm requires.
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 =
        std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
  std::uint32_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
    const std::uint32_t choice = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
    const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = s0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The rounds worked on copies; adding them to the previous hash chains this block to all earlier
  // ones, so blocks must be compressed in message order.
  hash[0] += a;
  hash[1] += b;
  hash[2] += c;
  hash[3] += d;
  hash[4] += e;
  hash[5] += f;
  hash[6] += g;
  hash[7] += h;
}

// Pads the tail (fewer than 64 bytes) and compresses the one or two final blocks. A tail of up
// to 56 bytes (not 55 as in the standard) takes one block; at exactly 56 the length then lands
// on the 0x80 marker and replaces it, which is the rule stored digests were made with.
void CompressTail(State& hash, const std::uint8_t* tail, std::size_t tailLength,
                  std::uint64_t totalLength) {
  // Zeroed up front, so the gap between the marker and the length needs no further filling.
  std::uint8_t blocks[2 * kBlockSize] = {};
  if (tailLength > 0) std::memcpy(blocks, tail, tailLength);
  blocks[tailLength] = 0x80;
  // With a 56-byte message the length 448 fills bytes 56 to 63 as 00 00 00 00 00 00 01 C0, and the
  // marker at 56 is gone. A tail of 57 bytes takes two blocks, with the length at 120.
  const std::size_t paddedSize = tailLength <= kLengthOffset ? kBlockSize : 2 * kBlockSize;
  const std::uint64_t bitLength = totalLength << 3;
  WriteU32Be(blocks + paddedSize - 8, static_cast<std::uint32_t>(bitLength >> 32));
  WriteU32Be(blocks + paddedSize - 4, static_cast<std::uint32_t>(bitLength));
  for (std::size_t offset = 0; offset < paddedSize; offset += kBlockSize) {
    Compress(hash, blocks + offset);
  }
}

}  // namespace

char* Sha256Hex(const void* data, std::uint64_t length, char* output) {
  if (output == nullptr || (data == nullptr && length > 0)) return nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  State hash = kInitialHash;
  const std::uint64_t wholeBlocks = length / kBlockSize;
  for (std::uint64_t i = 0; i < wholeBlocks; ++i) Compress(hash, bytes + i * kBlockSize);
  const auto tailLength = static_cast<std::size_t>(length % kBlockSize);
  // A null pointer is accepted for an empty message; it is passed on as it is, and CompressTail
  // does not copy from it when the tail is empty.
  CompressTail(hash, bytes == nullptr ? nullptr : bytes + wholeBlocks * kBlockSize, tailLength,
               length);

  static constexpr char kDigits[] = "0123456789ABCDEF";
  char* out = output;
  for (const std::uint32_t word : hash) {
    // Highest four bits first, so a word 0x6a09e667 is printed as 6A09E667.
    for (int shift = 28; shift >= 0; shift -= 4) *out++ = kDigits[(word >> shift) & 0xF];
  }
  *out = '\0';
  return output;
}
