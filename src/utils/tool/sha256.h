#pragma once

#include <cstddef>
#include <cstdint>

// Room for the digest text: 64 hexadecimal characters and a NUL.
inline constexpr std::size_t kSha256HexSize = 65;

// SHA-256 of length bytes as 64 upper-case hexadecimal characters and a NUL, written to output
// (at least kSha256HexSize characters); returns output, or null when output is missing.
//
// The padding keeps the rule that stored templates and firmware manifests were digested with:
// a message whose length modulo 64 is 56 gets no extra block, and its bit length overwrites the
// 0x80 marker. Every other length gives the standard SHA-256 digest.
char* Sha256Hex(const void* data, std::uint64_t length, char* output);
