#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "command_dispatcher.h"

// Small builders shared by the command tables: replies are assembled big-endian, as on the wire.

using Bytes = std::vector<std::uint8_t>;

// The result byte of a set command's reply.
inline constexpr std::uint8_t kAccepted = 1;
inline constexpr std::uint8_t kRefused = 0;

inline SimReply One(std::vector<std::uint8_t> payload) { return {std::move(payload)}; }

// A reply of one status or value byte.
inline SimReply Status(const SimRequest& request, std::uint8_t status) {
  const std::uint8_t data[] = {status};
  return One(CommandDispatcher::Reply(request, data));
}

inline void AppendU16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  bytes.push_back(static_cast<std::uint8_t>(value));
}

inline void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}
