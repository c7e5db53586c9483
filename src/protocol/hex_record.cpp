/*
 * Cuts HEX text into lines and decodes the digits of one record into its fields, with no state
 * kept between calls. The caller holds the position that line splitting advances, removes the ':'
 * itself and chooses the digit rule. A wrong checksum is reported in the record and not as a
 * status, so callers have to test both.
 */
#include "protocol/hex_record.h"

#include <cstring>

namespace {

constexpr std::size_t kFixedBytes = 5;  // count, address (2), type, checksum

// Digit values by character, -1 for a character that is no digit.
struct DigitTable {
  std::int8_t value[256];
};

constexpr DigitTable MakeDigitTable(char lastLetter) {
  DigitTable table{};
  for (int c = 0; c < 256; ++c) table.value[c] = -1;
  for (int c = '0'; c <= '9'; ++c) table.value[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'A'; c <= lastLetter; ++c) {
    table.value[c] = static_cast<std::int8_t>(c - 'A' + 10);
    table.value[c - 'A' + 'a'] = static_cast<std::int8_t>(c - 'A' + 10);
  }
  return table;
}

constexpr DigitTable kStrictDigits = MakeDigitTable('F');
constexpr DigitTable kLenientDigits = MakeDigitTable('Z');

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

}  // namespace

std::string_view NextHexLine(const char* text, std::size_t length, std::size_t& pos,
                             bool& atEnd) {
  const std::size_t start = pos;
  while (pos < length && !IsLineEnd(text[pos])) ++pos;
  const std::string_view line(text + start, pos - start);
  if (pos < length && text[pos] == '\r') ++pos;
  if (pos < length && text[pos] == '\n') ++pos;
  // A NUL ends the text even before length is reached, and pos stays on it.
  atEnd = pos >= length || text[pos] == '\0';
  return line;
}

HexRecordStatus DecodeHexRecord(std::string_view digits, HexDigits rule, HexRecord& record) {
  if (digits.size() % 2 != 0) return HexRecordStatus::kBadCharacter;
  const std::size_t byteCount = digits.size() / 2;
  if (byteCount < kFixedBytes || byteCount > kHexMaxRecordDigits / 2) {
    return HexRecordStatus::kBadLength;
  }
  const std::int8_t* values =
      rule == HexDigits::kStrict ? kStrictDigits.value : kLenientDigits.value;
  std::uint8_t bytes[kHexMaxRecordDigits / 2];
  unsigned sum = 0;
  for (std::size_t i = 0; i < byteCount; ++i) {
    // Through unsigned char, because a plain char may be negative and would index before the
    // table.
    const int high = values[static_cast<unsigned char>(digits[2 * i])];
    const int low = values[static_cast<unsigned char>(digits[2 * i + 1])];
    if (high < 0 || low < 0) return HexRecordStatus::kBadCharacter;
    // Lenient digits can exceed a byte: "ZZ" is 35 × 16 + 35 = 595, kept as 83.
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    sum += bytes[i];
  }
  record.count = bytes[0];
  // A count of 16 needs 21 bytes, 42 digits. Equality also keeps the memcpy below within the
  // decoded bytes; on failure the remaining fields stay unset.
  if (byteCount != kFixedBytes + record.count) return HexRecordStatus::kBadLength;
  record.address = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
  record.type = bytes[3];
  record.checksumOk = sum % 256 == 0;
  std::memcpy(record.data, bytes + 4, record.count);
  return HexRecordStatus::kOk;
}
