#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The flash a simulated boot loader reports and changes: its blocks, their bytes (0xFF when
// erased; a write only clears bits, as NOR flash does), the waits it asks for and its
// description and device value. The layout it reports may be any, sound or not; the bytes
// kept run from the lowest block start for at most kMostBytes.
struct FlashImage {
  struct Block {
    std::uint32_t start;
    std::uint32_t end;  // inclusive
    std::uint32_t segmentSize;
  };
  static constexpr std::uint64_t kMostBytes = 64u << 20;

  std::vector<Block> blocks = {{0x00000, 0x0FFFF, 1024}, {0x10000, 0x1FFFF, 2048}};
  std::uint32_t base = 0;  // address of bytes[0]
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x20000, 0xFF);
  std::uint32_t eraseDelayMs = 5;
  std::uint32_t writeDelayMs = 2;
  std::optional<std::uint32_t> dataBuffer;  // bytes a get-data reply carries; the asked length
  std::string description = "Simulated boot loader";
  std::uint32_t deviceValue = 0x20240115;
  std::uint32_t erases = 0;  // erase requests done
  std::uint32_t writes = 0;  // write requests done
  std::uint32_t eraseRequests = 0;
  std::uint32_t writeRequests = 0;
  std::set<std::uint32_t> failingErases;  // request counts (from 1) refused
  std::set<std::uint32_t> failingWrites;
  std::set<std::uint32_t> refusedEraseAt;  // addresses whose erase is always refused
  std::uint32_t unerasedWrites = 0;  // writes that wanted a 1 bit where the flash held a 0
  int newBootloaderSilence = 0;      // requests a new boot loader ignores (-1: all)
  bool newBootloaderMissing = false;  // nothing starts at the start address: the application runs
  int silentLeft = 0;

  // Bytes for the blocks: from the lowest start to the highest end, capped.
  void SetLayout(std::vector<Block> layout) {
    blocks = std::move(layout);
    if (blocks.empty()) {
      base = 0;
      bytes.clear();
      return;
    }
    std::uint64_t low = UINT32_MAX, high = 0;
    for (const auto& b : blocks) {
      low = std::min<std::uint64_t>(low, b.start);
      high = std::max<std::uint64_t>(high, b.end);
    }
    base = static_cast<std::uint32_t>(low);
    const std::uint64_t size = high >= low ? std::min(high - low + 1, kMostBytes) : 0;
    bytes.assign(static_cast<std::size_t>(size), 0xFF);
  }

  bool EraseRefused(std::uint32_t address, std::uint32_t length) const {
    const auto at = refusedEraseAt.lower_bound(address);
    return at != refusedEraseAt.end() && std::uint64_t{*at} < std::uint64_t{address} + length;
  }

  // The offset of a range that lies wholly inside the image, or nothing.
  std::optional<std::size_t> Offset(std::uint32_t address, std::uint32_t length) const {
    if (address < base) return std::nullopt;
    const std::uint64_t end = std::uint64_t{address} - base + length;
    if (end > bytes.size()) return std::nullopt;
    return static_cast<std::size_t>(address - base);
  }
};
