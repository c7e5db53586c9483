#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

// A sparse firmware image built from Intel HEX text: segments of consecutive bytes by start
// address, never overlapping. Range reads give the fill byte (0xFF) where no segment covers an
// address. The firmware upgrade writes instrument flash from it.
class HexImage {
 public:
  using Segments = std::map<std::uint32_t, std::vector<std::uint8_t>>;

  // Results of ParseText; only kEndRecord is success. Records before a failing line stay.
  static constexpr int kEndRecord = 0;    // the end-of-file record was read
  static constexpr int kNoEndRecord = 1;  // text ended, or a line lacked ':', before it
  static constexpr int kShortRecord = 2;  // 10 digits or fewer, and not the end record
  // A bad digit, a wrong checksum, a count that disagrees with the digits present, or data
  // that would run past address 0xFFFFFFFF.
  static constexpr int kBadRecord = 3;

  // Adds the records of the text. Lines end with CR LF, CR or LF.
  int ParseText(const char* text, std::size_t length);

  // Joins segments that touch (one ends where the next starts).
  void MergeSegments();

  // Start of the first segment, and start + length − 1 of the last one. An empty image gives
  // 1 and 0, so that a span of Highest − Lowest + 1 bytes is empty.
  std::uint32_t LowestAddress() const;
  std::uint32_t HighestAddress() const;

  // Copies the bytes of [address, address + length) into buffer, the fill byte in the gaps.
  void ReadRange(std::uint32_t address, std::uint8_t* buffer, std::size_t length) const;

  Segments::const_iterator SegmentsBegin() const { return segments_.begin(); }
  Segments::const_iterator SegmentsEnd() const { return segments_.end(); }

 private:
  int ParseRecord(std::string_view digits);
  // Places bytes at consecutive addresses: a later record replaces what it overlaps, bytes just
  // past a segment extend it, and others start a new one.
  void InsertBytes(std::uint32_t address, const std::uint8_t* bytes, std::size_t count);

  std::uint8_t fillByte_ = 0xFF;
  bool linearBaseSeen_ = false;
  std::uint32_t segmentBase_ = 0;
  bool segmentBaseSeen_ = false;
  std::uint32_t linearBase_ = 0;
  Segments segments_;
};
