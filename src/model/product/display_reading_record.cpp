/*
 * Decodes a display reading reply into a fixed-size record, building it locally so that a refused
 * reply leaves the caller's record untouched.
 */
#include "model/product/display_reading_record.h"

#include <algorithm>
#include <cstring>

#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kReadingOffset = 12;
constexpr std::size_t kReadingStride = 17;
constexpr std::size_t kReadingTextChars = 10;

}  // namespace

bool ParseDisplayReadingReply(const std::uint8_t* p, std::size_t n, DisplayReadingRecord& out,
                              const DisplayReadingRule& rule) {
  // Bytes up to index 10 are read unconditionally, so 11 is required even if the rule asks for
  // less.
  if (n < rule.shortestReply || n < 11) return false;
  DisplayReadingRecord reading{};
  std::memcpy(reading.timestamp, p + 2, sizeof reading.timestamp);
  reading.status[0] = p[9];
  reading.status[1] = p[10];
  const std::uint8_t reported = n > 11 ? p[11] : 0;
  // Only whole entries count: 46 bytes hold (46 - 12) / 17 = 2, while 45 hold 1, whatever number
  // the reply reports.
  const std::size_t fit = n > kReadingOffset ? (n - kReadingOffset) / kReadingStride : 0;
  const std::size_t count = std::min<std::size_t>({reported, DisplayReadingRecord::kEntries, fit});
  reading.status[2] = rule.keepsReportedCount ? reported : static_cast<std::uint8_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* at = p + kReadingOffset + kReadingStride * i;
    DisplayReadingRecord::Entry& entry = reading.entries[i];
    entry.value1 = ReadU16Be(at);
    entry.value2 = ReadU16Be(at + 2);
    entry.value3 = ReadU16Be(at + 4);
    std::memcpy(entry.label, at + 6, kReadingTextChars);
    // The 10 copied characters may fill the field without a terminator.
    entry.label[kReadingTextChars] = '\0';
    entry.flags = at[16];
  }
  out = reading;
  return true;
}
