// Boot-loader commands shared by the single-gas families. Every reply is untrusted: lengths,
// counts and ranges are checked against the payload and the buffers before anything is read
// or stored, and flash ranges are computed in 64 bits.
#include "model/product/boot_loader.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "protocol/byte_reader.h"

namespace {

// Runs the boot-loader operations through a Host and keeps what the instrument reports. An
// operation first stores its range and data in the object, then has the host run a list of command
// steps; the request builders read those fields and the reply checks write theirs. After the run,
// the operation picks up results such as the version or the requested delay. Address, length, data
// buffer and delay are shared by reading, writing and erasing, so a result has to be used before
// the next operation replaces it.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
// In text replies this is the place of the first character, and in the flash information reply
// that of the block count.
constexpr std::size_t kResultOffset = 3;
constexpr std::size_t kFlashInfoHead = 4;     // code, sub-command, block count
constexpr std::size_t kFlashBlockBytes = 12;  // start, end, segment size
constexpr std::size_t kDataHead = 6;          // code, sub-command, result, uint16 length
constexpr std::size_t kDelayReplyLength = 8;  // code, sub-command, result, uint32 delay
constexpr std::size_t kDeviceValueOffset = 5;
constexpr std::uint16_t kLongestDeviceReply = 21;
// The value at 5 takes four bytes, so a device reply needs at least 9 bytes; up to 21 are accepted
// and the surplus is ignored.
constexpr std::uint16_t kShortestDeviceReply = kDeviceValueOffset + 4;

// The order matters beyond the sequence itself: ReadVersion runs the first three entries by
// position, so a step added or moved here changes that operation as well.
constexpr CommandStep kEnterList[] = {{0x10FFFB00, "boot loader command - unlock"},
                                      {0x10FFFB01, "boot loader command - run bootloader"},
                                      {0x10FFFB03, "boot loader command - get version"},
                                      {0x10FFFB04, "boot loader command - get flash information"}};
constexpr CommandStep kEraseList[] = {{0x10FFFB06, "boot loader command - erase data"}};
constexpr CommandStep kReadList[] = {{0x10FFFB05, "boot loader command - get data"}};
constexpr CommandStep kWriteList[] = {{0x10FFFB07, "boot loader command - write data"}};
constexpr CommandStep kDeviceValueList[] = {
    {0x10FFFB0B, "boot loader command - get device information"}};

// How a boot-loader text reply is read: the longest payload and the log texts.
struct TextLimits {
  std::uint16_t longestPayload;
  const char* name;  // "version" or "info"
  const char* empty;
};

// The payload limits include the three bytes before the text: 19 leaves 16 characters for the
// version, and 67 leaves 64 for the info.
constexpr TextLimits kVersionLimits = {19, "version", "the bootloader version should not be empty"};
constexpr TextLimits kInfoLimits = {67, "info", "the bootloader info should not be empty"};

// Printable characters from [3] up to a zero byte or the end; a character that is not
// printable rejects the reply, a text longer than the field is cut after the log line.
std::uint8_t ParseText(const TextLimits& limits, const std::uint8_t* payload,
                       std::uint16_t length, std::span<char> field) {
  if (length > limits.longestPayload) {
    LOG(INFO) << "the length of string for bootloader " << limits.name << " " << length
              << " is out of range for command get bootloader " << limits.name;
    return kReject;
  }
  if (length <= kResultOffset) {
    LOG(INFO) << limits.empty;
    return kReject;
  }
  // The field is cleared either way; a rejected reply leaves no part of its text behind.
  std::fill(field.begin(), field.end(), '\0');
  // The characters are collected here first, so that a bad one in the middle leaves the field
  // empty and not half filled.
  std::array<char, BootLoader::kDescriptionChars + 1> text{};
  // One place is kept for the terminating zero, in whichever of the two buffers is smaller.
  const std::size_t room = std::min(field.size(), text.size()) - 1;
  std::size_t stored = 0;
  // A zero byte directly at [3] ends the loop at once; the reply is then accepted with an empty
  // text.
  for (std::size_t pos = kResultOffset; pos < length && payload[pos] != 0; ++pos) {
    const std::uint8_t c = payload[pos];
    if (c < 0x20 || c > 0x7E) {
      LOG(INFO) << "not printable character " << int{c} << " at payload " << pos
                << " for command get bootloader " << limits.name;
      return kReject;
    }
    // Tested before storing, so a text that exactly fits is not reported. After a cut the
    // remaining characters are not examined and the reply is still accepted.
    if (stored == room) {
      LOG(INFO) << "the length of string for bootloader " << limits.name
                << " is out of range for command get bootloader " << limits.name;
      break;
    }
    text[stored++] = static_cast<char>(c);
  }
  // No terminator is copied: the field was zeroed above and stored is at most its size less one.
  std::copy_n(text.begin(), stored, field.begin());
  return kAccept;
}

}  // namespace

void BootLoader::Reset() {
  version_.fill(0);
  description_.fill(0);
  // ParseFlashInfo overwrites blocks by index and does not shrink the list, so this is what
  // removes the blocks of an earlier, longer report.
  blocks_.clear();
  address_ = 0;
  length_ = 0;
  data_.fill(0);
  delayMs_ = 0;
  deviceValue_ = 0;
}

// ---- operations ----

bool BootLoader::Enter(Host& host) { return host.RunBootCommands(kEnterList) == 0; }

std::optional<const char*> BootLoader::ReadVersion(Host& host) {
  // Stops after the version step and leaves out the flash information that Enter also fetches.
  if (host.RunBootCommands(std::span(kEnterList).first(3)) != 0) return std::nullopt;
  // The pointer leads into this object: it is valid as long as the object lives, and its text
  // changes with the next version reply or Reset.
  return version_.data();
}

bool BootLoader::Erase(Host& host, std::uint32_t address, std::uint16_t length) {
  // Has to come before the command runs, because RangeRequest builds its data from the stored
  // range.
  SetRange(address, length);
  if (host.RunBootCommands(kEraseList) != 0) return false;
  // ParseEraseReply stores the delay from the instrument's answer, so it is read after the command
  // has run.
  const std::chrono::milliseconds asked(delayMs_);
  const auto limit = host.ReportedDelayLimit();
  // The delay comes from the reply and could be as long as 32 bits allow, so the host's limit caps
  // it: 5000 ms asked with a limit of 3000 ms waits 3000 ms.
  if (asked > limit) {
    LOG(WARNING) << "erase wait of " << asked.count() << " ms cut to " << limit.count() << " ms";
  }
  // The erase is done when the instrument has answered; an ended wait only shortens it.
  if (asked.count() > 0) (void)host.SleepOnLink(std::min(asked, limit));
  return true;
}

bool BootLoader::Read(Host& host, std::uint32_t address, std::uint16_t length) {
  SetRange(address, length);
  // On success data_ holds the bytes read and length_ their number, which replaces the length
  // asked for.
  return host.RunBootCommands(kReadList) == 0;
}

bool BootLoader::WriteSector(Host& host, std::uint32_t address, std::uint16_t length,
                             const std::uint8_t* data) {
  SetRange(address, length);
  if (length > kDataSize) {
    LOG(INFO) << "sector data buffer size " << kDataSize << " less than data length " << length
              << " in write sector";
    return false;
  }
  // A length of zero skips the copy, so data may be null in that case.
  if (length > 0) std::memcpy(data_.data(), data, length);
  if (host.RunBootCommands(kWriteList) != 0) return false;
  // Unlike Erase, this does not wait here; the reported delay is handed to the host.
  host.SetFlashWait(delayMs_);
  return true;
}

bool BootLoader::ReadDeviceValue(Host& host) {
  return host.RunBootCommands(kDeviceValueList) == 0;
}

// ---- request data ----

std::array<std::uint8_t, BootLoader::kRangeRequestSize> BootLoader::RangeRequest() const {
  std::array<std::uint8_t, kRangeRequestSize> data{};
  // Both numbers go high byte first: address 0x08004000 with length 256 becomes 08 00 40 00 01 00.
  WriteU32Be(data.data(), address_);
  WriteU16Be(data.data() + 4, length_);
  return data;
}

std::optional<std::size_t> BootLoader::WriteRequest(
    std::span<std::uint8_t, kMaxWriteRequestSize> out) const {
  // Checked again although WriteSector does so, because Erase and Read also set length_ and accept
  // lengths beyond the buffer.
  if (length_ > kDataSize) {
    LOG(INFO) << "data buffer size " << kDataSize << " less than data length " << length_
              << " in set bootloader data";
    return std::nullopt;
  }
  const auto range = RangeRequest();
  std::copy(range.begin(), range.end(), out.begin());
  std::copy_n(data_.begin(), length_, out.begin() + kRangeRequestSize);
  // Tells the caller how much of out to send; the bytes after that are not written.
  return kRangeRequestSize + length_;
}

// ---- reply checks ----

std::uint8_t BootLoader::ParseResult(const std::uint8_t* payload, std::uint16_t length,
                                     const char* words) {
  if (length <= kResultOffset) {
    LOG(INFO) << "the length of payload is " << length << " too short for " << words;
    return kReject;
  }
  const std::uint8_t value = payload[kResultOffset];
  // 1 accepts, 0 refuses without a log line, and another value such as 2 is logged and refused.
  if (value == 1) return kAccept;
  if (value != 0) {
    LOG(INFO) << "the result data of " << words << " is " << int{value} << " out of range";
  }
  return kReject;
}

std::uint8_t BootLoader::ParseVersion(const std::uint8_t* payload, std::uint16_t length) {
  return ParseText(kVersionLimits, payload, length, version_);
}

std::uint8_t BootLoader::ParseDescription(const std::uint8_t* payload, std::uint16_t length) {
  return ParseText(kInfoLimits, payload, length, description_);
}

std::uint8_t BootLoader::ParseFlashInfo(const std::uint8_t* payload, std::uint16_t length) {
  // Asks for one full block, 16 bytes, whatever the count says. A longer reply with a count of 0
  // is accepted and stores nothing.
  if (length < kFlashInfoHead + kFlashBlockBytes) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 15 for command get flash info";
    return kReject;
  }
  const std::uint8_t count = payload[kResultOffset];
  for (std::uint8_t i = 0; i < count; ++i) {
    const std::size_t at = kFlashInfoHead + kFlashBlockBytes * i;
    // Blocks follow one another in steps of 12: the block at index 1 starts at 16 and needs a
    // payload of at least 28 bytes.
    if (length < at + kFlashBlockBytes) {
      LOG(INFO) << "incomplete data of block info at index " << int{i};
      return kReject;
    }
    const std::uint32_t start = ReadU32Be(payload + at);
    const std::uint32_t end = ReadU32Be(payload + at + 4);
    const std::uint32_t segment = ReadU32Be(payload + at + 8);
    // The end address is part of the block, and equal addresses are refused too.
    if (start >= end) {
      LOG(INFO) << "address of block info at index " << int{i} << " start " << start
                << " more than end " << end;
      return kReject;
    }
    // Must come before the remainder below, which would otherwise divide by zero.
    if (segment == 0) {
      LOG(INFO) << "invalid segment size of block info at index " << int{i} << " is " << 0;
      return kReject;
    }
    // In 32 bits a block from 0 to 0xFFFFFFFF would wrap to size 0. A block from 0x08000000 to
    // 0x0800FFFF has 65536 bytes and fits a segment size of 2048 exactly 32 times.
    const std::uint64_t size = std::uint64_t{end} - start + 1;
    if (size < segment || size % segment != 0) {
      LOG(INFO) << "invalid segment size of block info at index " << int{i} << " is " << segment
                << " of [ " << start << ", " << end << " ]";
      return kReject;
    }
    // Stored block by block, so a reply refused at index 2 has already replaced blocks 0 and 1.
    GetOrAddFlashBlock(i) = FlashBlockNode{start, end, segment};
  }
  return kAccept;
}

std::uint8_t BootLoader::ParseData(const std::uint8_t* payload, std::uint16_t length) {
  // Demands at least one data byte, so a reply with an announced length of 0 is refused.
  if (length <= kDataHead) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 6 for command get bootloader data";
    return kReject;
  }
  if (ParseResult(payload, length, "get bootloader data") != kAccept) return kReject;
  const std::uint16_t n = ReadU16Be(payload + 4);
  // The sum is made in size_t, so a large announced length cannot wrap round to match a short
  // payload.
  if (length != std::size_t{n} + kDataHead) {
    LOG(INFO) << "the length of payload is " << length << " but data length is " << n
              << " for command get bootloader data";
    return kReject;
  }
  std::size_t kept = n;
  // Too much data is cut to the buffer and still accepted, unlike a length that does not match the
  // payload.
  if (kept > kDataSize) {
    LOG(INFO) << "the data length is " << n << " beyond " << kDataSize
              << " for command get bootloader data";
    kept = kDataSize;
  }
  // From here on length_ tells how many bytes of data_ are valid; a WriteRequest made now would
  // use the same number.
  length_ = static_cast<std::uint16_t>(kept);
  std::memcpy(data_.data(), payload + kDataHead, kept);
  return kAccept;
}

std::uint8_t BootLoader::ParseDelayReply(const std::uint8_t* payload, std::uint16_t length,
                                         const char* words) {
  // The result comes before the full length check, so a short refusal is treated as a refusal. On
  // failure delayMs_ keeps its earlier value.
  if (ParseResult(payload, length, words) != kAccept) return kReject;
  if (length < kDelayReplyLength) {
    LOG(INFO) << "the length of payload is " << length << " too short for " << words;
    return kReject;
  }
  delayMs_ = ReadU32Be(payload + 4);
  return kAccept;
}

std::uint8_t BootLoader::ParseEraseReply(const std::uint8_t* payload, std::uint16_t length) {
  return ParseDelayReply(payload, length, "erase bootloader data");
}

std::uint8_t BootLoader::ParseWriteReply(const std::uint8_t* payload, std::uint16_t length) {
  return ParseDelayReply(payload, length, "set bootloader data");
}

std::uint8_t BootLoader::ParseDeviceValue(const std::uint8_t* payload, std::uint16_t length) {
  if (length > kLongestDeviceReply) {
    LOG(INFO) << "the length of get mcu id " << length << " is out of range for command get mcu id";
    return kReject;
  }
  // The value sits at [5..8]: a shorter reply does not hold it.
  if (length < kShortestDeviceReply) {
    LOG(INFO) << "the length of get mcu id " << length << " is too short for command get mcu id";
    return kReject;
  }
  deviceValue_ = ReadU32Be(payload + kDeviceValueOffset);
  return kAccept;
}

// ---- flash blocks ----

const FlashBlockNode* BootLoader::GetFlashBlock(std::size_t index) const {
  if (index >= blocks_.size()) {
    LOG(INFO) << "the block index " << index << " beyond block count " << blocks_.size();
    return nullptr;
  }
  // The pointer leads into the vector and becomes invalid when Reset clears it or when
  // GetOrAddFlashBlock makes it grow.
  return &blocks_[index];
}

FlashBlockNode& BootLoader::GetOrAddFlashBlock(std::uint8_t index) {
  // Grows the list up to the index: index 3 on an empty list creates four blocks. The returned
  // reference holds until the vector next grows or is cleared.
  if (index >= blocks_.size()) blocks_.resize(std::size_t{index} + 1);
  return blocks_[index];
}

namespace {

// Takes the vector as a parameter because it is a free function; the three getters below share its
// bounds check and turn a null result into 0.
const FlashBlockNode* BlockOrLog(const std::vector<FlashBlockNode>& blocks, std::size_t index) {
  if (index < blocks.size()) return &blocks[index];
  LOG(INFO) << "the index of block " << index << " beyond block count " << blocks.size();
  return nullptr;
}

}  // namespace

std::uint32_t BootLoader::GetFlashBlockStart(std::size_t index) const {
  const FlashBlockNode* block = BlockOrLog(blocks_, index);
  // A block may also start at address 0, so a caller that must tell the two apart should use
  // GetFlashBlock and test for null.
  return block ? block->start : 0;
}

std::uint32_t BootLoader::GetFlashBlockEnd(std::size_t index) const {
  const FlashBlockNode* block = BlockOrLog(blocks_, index);
  return block ? block->end : 0;
}

std::uint32_t BootLoader::GetFlashBlockSegmentSize(std::size_t index) const {
  const FlashBlockNode* block = BlockOrLog(blocks_, index);
  return block ? block->segmentSize : 0;
}

std::uint32_t BootLoader::GetFlashStartAddress() const {
  // With no blocks stored this value is returned unchanged while GetFlashEndAddress returns 0, so
  // a start above the end shows an empty list.
  std::uint32_t start = 0xFFFFFFFF;
  for (const FlashBlockNode& block : blocks_) start = std::min(start, block.start);
  return start;
}

std::uint32_t BootLoader::GetFlashEndAddress() const {
  std::uint32_t end = 0;
  // Looks at the whole list because blocks are kept in reply order and need not be sorted. Gaps
  // between blocks do not show in the result.
  for (const FlashBlockNode& block : blocks_) end = std::max(end, block.end);
  return end;
}
