#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Pieces shared by the two Intel HEX readers: line splitting and record decoding.

// Record types the readers act on.
inline constexpr std::uint8_t kHexData = 0x00;
inline constexpr std::uint8_t kHexEndOfFile = 0x01;
inline constexpr std::uint8_t kHexSegmentBase = 0x02;
inline constexpr std::uint8_t kHexLinearBase = 0x04;

// Characters after the ':' of the longest record: count, address, type, 255 data bytes,
// checksum, two digits each.
inline constexpr std::size_t kHexMaxRecordDigits = 2 * (1 + 2 + 1 + 255 + 1);

// The line starting at pos: the characters up to CR, LF, NUL or the end of the text. pos moves
// past the line and its end (CR LF, or a lone CR or LF: firmware text taken out of XML has had
// its CR LF turned into LF). atEnd tells that nothing follows the line.
std::string_view NextHexLine(const char* text, std::size_t length, std::size_t& pos,
                             bool& atEnd);

// How the digits of a record are read.
enum class HexDigits {
  kStrict,   // 0-9, A-F, a-f
  kLenient,  // 0-9, then A-Z and a-z as 10 to 35: the byte is (first × 16 + second) mod 256
};

struct HexRecord {
  std::uint8_t count;
  std::uint16_t address;
  std::uint8_t type;
  bool checksumOk;  // all bytes, checksum included, sum to 0 modulo 256
  std::uint8_t data[255];
};

enum class HexRecordStatus {
  kOk,
  kBadCharacter,  // a character that is not a digit, or an odd number of them
  kBadLength,     // the count does not match the digits present
};

// Decodes the digits of one record (the line without its ':').
HexRecordStatus DecodeHexRecord(std::string_view digits, HexDigits rule, HexRecord& record);
