#pragma once

// The block writes of a firmware upgrade as a simulator's journal holds them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The flash address a block-write request line writes to; none on other lines.
inline std::optional<std::uint32_t> BlockWriteAddress(const std::string& line) {
  if (line.rfind("request FFFB07 ", 0) != 0) return std::nullopt;
  return static_cast<std::uint32_t>(std::stoul(line.substr(15, 8), nullptr, 16));
}

// The reply number of the last block written at or past the address; 0 when none was.
inline std::uint32_t LastBlockWriteReply(const std::vector<std::string>& journal, std::uint32_t from = 0) {
  std::uint32_t reply = 0;
  bool writing = false;
  for (const std::string& line : journal) {
    if (line.rfind("request ", 0) == 0) {
      const std::optional<std::uint32_t> at = BlockWriteAddress(line);
      writing = at && *at >= from;
    }
    if (writing && line.rfind("reply ", 0) == 0) reply = static_cast<std::uint32_t>(std::stoul(line.substr(6)));
  }
  return reply;
}
