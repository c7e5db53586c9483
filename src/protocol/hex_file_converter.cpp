/*
 * Flattens Intel HEX text into one byte array in two passes, both reading it through the same
 * record walker. Measuring stores the span of the data addresses in start_, end_ and size_;
 * writing uses start_ and size_ to turn each address into a bounded offset. The caller measures
 * first, provides at least the measured size and passes the same text again. Each pass builds its
 * own walker, so the upper address half starts at zero both times.
 */
#include "protocol/hex_file_converter.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "protocol/hex_record.h"

namespace {

// Count 00, address 0000, type 01: the end-of-file record.
constexpr std::string_view kEndOfFilePrefix = "00000001";

// Walks the data records of the text up to the end-of-file record, each with its full 32-bit
// address; lines not beginning with ':' are skipped.
class DataRecordWalker {
 public:
  DataRecordWalker(const char* text, std::size_t length) : text_(text), length_(length) {}

  enum class Step { kData, kEnd, kNoEndRecord, kBadRecord };

  // Resumes at pos_ and reads lines until one yields a result; address is set only with kData.
  // atEnd is not kept between calls: a call after the last line reads one empty line, which sets
  // it again.
  Step Next(HexRecord& record, std::uint32_t& address) {
    bool atEnd = text_ == nullptr || length_ == 0;
    while (!atEnd) {
      ++lineNumber_;
      const std::string_view line = NextHexLine(text_, length_, pos_, atEnd);
      if (line.empty() || line[0] != ':') continue;
      const std::string_view digits = line.substr(1);
      if (DecodeHexRecord(digits, HexDigits::kStrict, record) != HexRecordStatus::kOk) {
        LOG(WARNING) << "HEX line " << lineNumber_ << " is damaged or longer than its count";
        return Step::kBadRecord;
      }
      // A firmware image with one changed digit must not reach an instrument.
      if (!record.checksumOk) {
        LOG(WARNING) << "HEX line " << lineNumber_ << " fails its checksum";
        return Step::kBadRecord;
      }
      if (digits.substr(0, kEndOfFilePrefix.size()) == kEndOfFilePrefix) return Step::kEnd;
      if (record.type == kHexLinearBase && record.count == 2) {
        upper_ = static_cast<std::uint32_t>(record.data[0] << 8 | record.data[1]);
      } else if (record.type == kHexData) {
        // Type 04 data 08 00 makes upper_ 0x0800, so a record at 0x0100 lands at 0x08000100.
        address = upper_ << 16 | record.address;
        return Step::kData;
      }
    }
    LOG(WARNING) << "HEX text ends without an end-of-file record";
    return Step::kNoEndRecord;
  }

 private:
  const char* text_;
  std::size_t length_;
  std::size_t pos_ = 0;
  std::size_t lineNumber_ = 0;
  std::uint32_t upper_ = 0;
};

}  // namespace

bool HexFileConverter::MeasureImage(const char* text, std::size_t length) {
  start_ = end_ = size_ = 0;
  DataRecordWalker walker(text, length);
  // 64 bits wide, because one past 0xFFFFFFFF needs 33 bits and UINT64_MAX can then stand for "no
  // data record seen". Sixteen bytes at 0x08000000 and sixteen at 0x08000100 give a highest of
  // 0x08000110 and a size of 272.
  std::uint64_t lowest = UINT64_MAX;
  std::uint64_t highest = 0;
  HexRecord record;
  std::uint32_t address = 0;
  for (;;) {
    const auto step = walker.Next(record, address);
    if (step == DataRecordWalker::Step::kEnd) break;
    if (step != DataRecordWalker::Step::kData) return false;
    lowest = std::min<std::uint64_t>(lowest, address);
    highest = std::max<std::uint64_t>(highest, std::uint64_t{address} + record.count);
  }
  if (lowest == UINT64_MAX) {
    LOG(WARNING) << "HEX text holds no data records";
    return false;
  }
  if (highest - lowest > kMaxImageSize) {
    LOG(WARNING) << "HEX image spans " << highest - lowest << " bytes from 0x" << std::hex
                 << lowest << ", more than " << std::dec << kMaxImageSize;
    return false;
  }
  start_ = static_cast<std::uint32_t>(lowest);
  end_ = static_cast<std::uint32_t>(highest);  // 0 when the data ends at 0xFFFFFFFF
  size_ = static_cast<std::uint32_t>(highest - lowest);
  return true;
}

bool HexFileConverter::ToBinary(const char* text, std::size_t length, std::uint8_t* output,
                                std::size_t capacity) const {
  if ((output == nullptr && size_ > 0) || capacity < size_) {
    LOG(WARNING) << "HEX image of " << size_ << " bytes does not fit " << capacity;
    return false;
  }
  // Gaps between records keep this value. A false return further down leaves the output partly
  // written.
  if (size_ > 0) std::memset(output, 0xFF, size_);
  DataRecordWalker walker(text, length);
  HexRecord record;
  std::uint32_t address = 0;
  for (;;) {
    const auto step = walker.Next(record, address);
    if (step == DataRecordWalker::Step::kEnd) return true;
    if (step != DataRecordWalker::Step::kData) return false;
    const std::uint64_t offset = std::uint64_t{address} - start_;
    // For an address below start_ the subtraction wraps, and adding the count can wrap it back
    // into range: one below start_ with 16 bytes gives 15. Hence the separate test, made first.
    if (address < start_ || offset + record.count > size_) {
      LOG(WARNING) << "HEX record at 0x" << std::hex << address << " lies outside the image";
      return false;
    }
    // With size 0 the output may be null, which memcpy must not be given even for no bytes.
    if (record.count > 0) std::memcpy(output + offset, record.data, record.count);
  }
}
