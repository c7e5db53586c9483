/*
 * Collects the data of Intel HEX records in an address-ordered map of byte runs and copies address
 * windows out of it. Parsing cuts the text into lines, decodes each and places its data at the
 * record address plus the bases set by earlier base records. Bases and runs live in the object and
 * parsing does not reset them, so a second text adds to the first and starts with its bases.
 * Touching runs may stay separate until merged; range reads work either way.
 */
#include "protocol/hex_image.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "protocol/hex_record.h"

namespace {

constexpr std::string_view kEndOfFileDigits = "00000001FF";
constexpr std::uint64_t kAddressSpace = 1ULL << 32;

}  // namespace

int HexImage::ParseText(const char* text, std::size_t length) {
  if (text == nullptr) return kNoEndRecord;
  std::size_t pos = 0;
  std::size_t lineNumber = 0;
  bool atEnd = pos >= length || text[pos] == '\0';
  // The ':' must be the first character of the line, so a blank line or leading space ends the
  // loop. atEnd is tested first to keep text[pos] inside the text.
  while (!atEnd && text[pos] == ':') {
    ++pos;
    ++lineNumber;
    const std::string_view digits = NextHexLine(text, length, pos, atEnd);
    // Ten digits are the five fixed bytes with no data. Apart from the end record, a record
    // without data is therefore refused here and never reaches ParseRecord.
    if (digits.size() <= kEndOfFileDigits.size()) {
      if (digits == kEndOfFileDigits) return kEndRecord;
      LOG(WARNING) << "HEX line " << lineNumber << " is too short: " << digits.size() << " digits";
      return kShortRecord;
    }
    const int result = ParseRecord(digits);
    if (result != kEndRecord) {
      LOG(WARNING) << "HEX line " << lineNumber << " is damaged";
      return result;
    }
  }
  LOG(WARNING) << "HEX text ends without an end-of-file record after " << lineNumber << " lines";
  return kNoEndRecord;
}

// kEndRecord here means the record was taken (or skipped) and parsing goes on.
int HexImage::ParseRecord(std::string_view digits) {
  HexRecord record;
  if (DecodeHexRecord(digits, HexDigits::kLenient, record) != HexRecordStatus::kOk ||
      !record.checksumOk) {
    return kBadRecord;
  }
  // Base records with another address or count are passed over without an error, and the earlier
  // base stays in force.
  const bool baseRecord = record.address == 0 && record.count == 2;
  const auto baseValue = static_cast<std::uint32_t>(record.data[0] << 8 | record.data[1]);
  switch (record.type) {
    case kHexData: {
      // Summed in 64 bits, since address and bases together can pass 32 bits. A segment base value
      // of 0x1000 counts as 0x10000, so with no linear base a record at 0x0020 goes to 0x10020.
      const std::uint64_t address = std::uint64_t{record.address} +
                                    (linearBaseSeen_ ? linearBase_ : 0) +
                                    (segmentBaseSeen_ ? segmentBase_ : 0);
      // A sum of exactly 2^32 is allowed: the last byte then sits at 0xFFFFFFFF.
      if (address + record.count > kAddressSpace) return kBadRecord;
      InsertBytes(static_cast<std::uint32_t>(address), record.data, record.count);
      break;
    }
    case kHexSegmentBase:
      if (!baseRecord) break;
      segmentBase_ = baseValue * 16;
      segmentBaseSeen_ = true;
      break;
    case kHexLinearBase:
      if (!baseRecord) break;
      linearBase_ = baseValue << 16;
      linearBaseSeen_ = true;
      break;
    default:
      break;
  }
  return kEndRecord;
}

// Each round looks up the last segment starting at or before address and takes the bytes that one
// case can handle. With segments 0x100-0x10F and 0x120-0x12F, 48 bytes at 0x108 overwrite 8,
// extend the first segment by 16 up to 0x120, overwrite 16 and append 8.
void HexImage::InsertBytes(std::uint32_t address, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    auto next = segments_.upper_bound(address);
    auto it = next == segments_.begin() ? segments_.end() : std::prev(next);
    std::uint64_t segmentEnd = 0;
    if (it != segments_.end()) segmentEnd = std::uint64_t{it->first} + it->second.size();
    std::size_t taken = 0;
    if (it != segments_.end() && address < segmentEnd) {
      // Inside a segment: the later record wins.
      taken = std::min<std::uint64_t>(count, segmentEnd - address);
      std::memcpy(it->second.data() + (address - it->first), bytes, taken);
    } else {
      // Just past a segment, or in a gap: extend or start one, up to the next segment's start
      // (touching segments are joined only by MergeSegments).
      if (it == segments_.end() || address != segmentEnd) it = segments_.try_emplace(address).first;
      // next stays valid after try_emplace, as map insertion moves no other element. It starts
      // above address, so room is at least 1 and the loop advances.
      const std::uint64_t room =
          next == segments_.end() ? count : std::uint64_t{next->first} - address;
      taken = std::min<std::uint64_t>(count, room);
      it->second.insert(it->second.end(), bytes, bytes + taken);
    }
    // Data ending at 0xFFFFFFFF wraps address to 0, but count is then 0 and the loop stops.
    address += static_cast<std::uint32_t>(taken);
    bytes += taken;
    count -= taken;
  }
}

void HexImage::MergeSegments() {
  if (segments_.empty()) return;
  auto current = segments_.begin();
  for (auto next = std::next(current); next != segments_.end();) {
    if (std::uint64_t{current->first} + current->second.size() == next->first) {
      // current stays in place after a join, so a chain of touching segments collapses into one.
      current->second.insert(current->second.end(), next->second.begin(), next->second.end());
      next = segments_.erase(next);
    } else {
      current = next++;
    }
  }
}

std::uint32_t HexImage::LowestAddress() const {
  return segments_.empty() ? 1 : segments_.begin()->first;
}

std::uint32_t HexImage::HighestAddress() const {
  if (segments_.empty()) return 0;
  const auto& last = *segments_.rbegin();
  return static_cast<std::uint32_t>(last.first + last.second.size() - 1);
}

void HexImage::ReadRange(std::uint32_t address, std::uint8_t* buffer, std::size_t length) const {
  if (buffer == nullptr || length == 0) return;
  std::memset(buffer, fillByte_, length);
  const std::uint64_t end = std::uint64_t{address} + length;
  // Stepping back one segment catches a run that starts before address and reaches into the
  // window. For a segment 0x100-0x10F, reading 16 bytes from 0x108 copies 8 bytes from segment
  // offset 8 and leaves the other 8 as fill.
  auto it = segments_.upper_bound(address);
  if (it != segments_.begin()) --it;
  for (; it != segments_.end() && it->first < end; ++it) {
    const std::uint64_t start = std::max<std::uint64_t>(it->first, address);
    const std::uint64_t stop = std::min<std::uint64_t>(it->first + it->second.size(), end);
    // The segment stepped back to may end at or before address; stop - start would then be zero or
    // wrap.
    if (start >= stop) continue;
    std::memcpy(buffer + (start - address), it->second.data() + (start - it->first), stop - start);
  }
}
