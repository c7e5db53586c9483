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

// How a family's "get display reading" replies are taken: the shortest reply accepted and which
// entry count the record keeps.
struct DisplayReadingRule {
  std::size_t shortestReply;
  bool keepsReportedCount;  // the instrument's count, else the entries actually read
};
// Formaldehyde and photo-ionisation detectors: at least one whole entry; the count read.
inline constexpr DisplayReadingRule kDisplayReadingWithEntry{29, false};
// Pumped multi-gas: a reply may end before its count byte or carry no entries.
inline constexpr DisplayReadingRule kDisplayReadingMultiGas{11, true};
// Diffusion multi-gas: the count byte is there, entries may be missing.
inline constexpr DisplayReadingRule kDisplayReadingDiffusion{12, true};

// Reads a "get display reading" reply (code first): clock from byte 2, two status bytes, the
// entry count at byte 11 and 17-byte entries from byte 12. Only whole entries are read, six at
// most; the rest of the record is cleared. False for a reply shorter than the rule allows.
bool ParseDisplayReadingReply(const std::uint8_t* payload, std::size_t length,
                              DisplayReadingRecord& out,
                              const DisplayReadingRule& rule = kDisplayReadingWithEntry);
