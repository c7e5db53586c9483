#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The flash a simulated boot loader reports and changes: its blocks, their bytes (0xFF when
// erased), the waits it asks for and its description and device value.
struct FlashImage {
  struct Block {
    std::uint32_t start;
    std::uint32_t end;  // inclusive
    std::uint32_t segmentSize;
  };
  std::vector<Block> blocks = {{0x00000, 0x0FFFF, 1024}, {0x10000, 0x1FFFF, 2048}};
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x20000, 0xFF);  // from address 0
  std::uint32_t eraseDelayMs = 5;
  std::uint32_t writeDelayMs = 2;
  std::string description = "Simulated boot loader";
  std::uint32_t deviceValue = 0x20240115;
  std::uint32_t erases = 0;  // erase requests done
  std::uint32_t writes = 0;  // write requests done

  // The offset of a range that lies wholly inside the image, or nothing.
  std::optional<std::size_t> Offset(std::uint32_t address, std::uint32_t length) const {
    const std::uint64_t end = std::uint64_t{address} + length;
    if (end > bytes.size()) return std::nullopt;
    return static_cast<std::size_t>(address);
  }
};
