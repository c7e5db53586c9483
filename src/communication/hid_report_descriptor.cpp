/*
 * Adds up, for each report id, the bits that a HID descriptor's input and output items declare.
 * Size, count and id items change a running set of globals; an input or output item multiplies the
 * current size and count and adds the product to the sum for the current id. The largest sum on
 * each side then becomes a byte length.
 */
#include "communication/hid_report_descriptor.h"

#include <algorithm>
#include <map>

namespace {

// Item tags (byte 0 with the size bits cleared).
constexpr std::uint8_t kInput = 0x80;
constexpr std::uint8_t kOutput = 0x90;
constexpr std::uint8_t kReportSize = 0x74;
constexpr std::uint8_t kReportId = 0x84;
constexpr std::uint8_t kReportCount = 0x94;
constexpr std::uint8_t kPush = 0xA4;
constexpr std::uint8_t kPop = 0xB4;
constexpr std::uint8_t kLongItem = 0xFE;
constexpr std::uint64_t kMaxBits = 8u * 65535u;

struct Globals {
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint32_t reportId = 0;
};

}  // namespace

std::optional<HidReportSizes> ParseHidReportDescriptor(const std::uint8_t* bytes,
                                                       std::size_t length) {
  Globals globals;
  Globals stack[8];
  std::size_t depth = 0;
  std::map<std::uint32_t, std::uint64_t> inputBits;
  std::map<std::uint32_t, std::uint64_t> outputBits;
  bool numbered = false;

  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t prefix = bytes[i];
    if (prefix == kLongItem) return std::nullopt;
    // A size code of 3 stands for four data bytes; 0 to 2 are the byte count itself.
    const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (i + 1 + size > length) return std::nullopt;
    std::uint32_t value = 0;
    // Data bytes come lowest first. The items 75 08 95 40 set size 8 and count 64, so one input
    // item after them adds 512 bits, which ends as 64 + 1 = 65 bytes.
    for (std::size_t k = 0; k < size; ++k) value |= static_cast<std::uint32_t>(bytes[i + 1 + k]) << (8 * k);
    switch (prefix & 0xFC) {
      case kReportSize: globals.reportSize = value; break;
      case kReportCount: globals.reportCount = value; break;
      case kReportId:
        globals.reportId = value;
        numbered = true;
        break;
      case kPush:
        if (depth < std::size(stack)) stack[depth++] = globals;
        break;
      case kPop:
        if (depth > 0) globals = stack[--depth];
        break;
      case kInput:
      case kOutput: {
        auto& bits = (prefix & 0xFC) == kInput ? inputBits : outputBits;
        // Indexing creates the entry, so an item of zero bits still counts as declared in the
        // empty check below. Capping at each addition keeps the 64-bit sum from wrapping.
        std::uint64_t& sum = bits[globals.reportId];
        sum = std::min(kMaxBits, sum + static_cast<std::uint64_t>(globals.reportSize) *
                                           globals.reportCount);
        break;
      }
      default: break;
    }
    i += 1 + size;
  }
  if (inputBits.empty() || outputBits.empty()) return std::nullopt;
  auto largest = [](const std::map<std::uint32_t, std::uint64_t>& bits) {
    std::uint64_t most = 0;
    for (const auto& [id, n] : bits) most = std::max(most, n);
    return static_cast<std::size_t>((most + 7) / 8) + 1;  // + the report id byte
  };
  return HidReportSizes{largest(inputBits), largest(outputBits), numbered};
}
