#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One live reading as an instrument's display shows it: the instrument's clock, three status
// bytes (the third is the number of entries) and up to six sensor entries.
struct DisplayReadingRecord {
  static constexpr std::size_t kEntries = 6;
  static constexpr std::size_t kLabelSize = 16;

  struct Entry {
    std::uint16_t value1;
    std::uint16_t value2;
    std::uint16_t value3;
    char label[kLabelSize];  // the reading as display text, zero-terminated
    std::uint8_t flags;      // the reading's measurement unit code
  };

  std::uint8_t timestamp[7];  // big-endian year, month, day, hour, minute, second
  std::uint8_t status[3];
  Entry entries[kEntries];
};

static_assert(sizeof(DisplayReadingRecord::Entry) == 24);
static_assert(sizeof(DisplayReadingRecord) == 154);

// Reads a "get display reading" reply (code first): clock from byte 2, two status bytes, the
// entry count at byte 11 and 17-byte entries from byte 12. The count is clipped to the six
// entries kept and to the entries the reply holds. False for a reply shorter than one entry.
bool ParseDisplayReadingReply(const std::uint8_t* payload, std::size_t length, DisplayReadingRecord& out);
