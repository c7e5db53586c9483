/*
 * Builds the byte vectors that the model tests exchange and compare: payload pieces are joined,
 * framed by the program's own Packer, or printed as hex pairs.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "protocol/packer.h"

using Bytes = std::vector<std::uint8_t>;

// The framed packet of a payload.
inline Bytes Pkt(const Bytes& payload) {
  Packer packer;
  // EXPECT, because ASSERT needs a function returning void; a failed pack is recorded and the code
  // goes on.
  EXPECT_EQ(packer.Pack(payload.data(), static_cast<std::uint32_t>(payload.size())), 0);
  return Bytes(packer.GetPacket(), packer.GetPacket() + packer.GetPacketLength());
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline std::string Hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (auto b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}
