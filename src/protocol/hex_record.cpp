#include "protocol/hex_record.h"

namespace {

constexpr std::size_t kFixedBytes = 5;  // count, address (2), type, checksum

// The value of one digit, or -1.
int DigitValue(char c, HexDigits rule) {
  if (c >= '0' && c <= '9') return c - '0';
  const int last = rule == HexDigits::kStrict ? 'F' : 'Z';
  if (c >= 'A' && c <= last) return c - 'A' + 10;
  if (c >= 'a' && c <= last - 'A' + 'a') return c - 'a' + 10;
  return -1;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

}  // namespace

std::string_view NextHexLine(const char* text, std::size_t length, std::size_t& pos,
                             bool& atEnd) {
  const std::size_t start = pos;
  while (pos < length && !IsLineEnd(text[pos])) ++pos;
  const std::string_view line(text + start, pos - start);
  if (pos < length && text[pos] == '\r') ++pos;
  if (pos < length && text[pos] == '\n') ++pos;
  atEnd = pos >= length || text[pos] == '\0';
  return line;
}

HexRecordStatus DecodeHexRecord(std::string_view digits, HexDigits rule, HexRecord& record) {
  if (digits.size() % 2 != 0) return HexRecordStatus::kBadCharacter;
  const std::size_t byteCount = digits.size() / 2;
  if (byteCount < kFixedBytes || byteCount > kHexMaxRecordDigits / 2) {
    return HexRecordStatus::kBadLength;
  }
  std::uint8_t bytes[kHexMaxRecordDigits / 2];
  unsigned sum = 0;
  for (std::size_t i = 0; i < byteCount; ++i) {
    const int high = DigitValue(digits[2 * i], rule);
    const int low = DigitValue(digits[2 * i + 1], rule);
    if (high < 0 || low < 0) return HexRecordStatus::kBadCharacter;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    sum += bytes[i];
  }
  record.count = bytes[0];
  if (byteCount != kFixedBytes + record.count) return HexRecordStatus::kBadLength;
  record.address = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
  record.type = bytes[3];
  record.checksumOk = sum % 256 == 0;
  for (std::size_t i = 0; i < record.count; ++i) record.data[i] = bytes[4 + i];
  return HexRecordStatus::kOk;
}
