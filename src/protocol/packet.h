#pragma once

#include <cstddef>
#include <cstdint>

// Packet layout: AC 35, u16 BE payload length L, L payload bytes (u16 BE command code first),
// u16 BE CRC-16 of the payload only.
namespace Packet {

inline constexpr std::uint8_t kHeader0 = 0xAC;
inline constexpr std::uint8_t kHeader1 = 0x35;
inline constexpr std::size_t kHeaderSize = 4;     // header bytes and length field
inline constexpr std::size_t kOverhead = 6;       // header, length field and CRC
inline constexpr std::size_t kMinPacketSize = 8;  // a bare 2-byte command code
inline constexpr std::size_t kMinPayload = 2;
inline constexpr std::size_t kMaxFormatPayload = 65535;
inline constexpr std::size_t kBufferSize = 4102;  // the largest packet the buffers hold
inline constexpr std::size_t kMaxPayload = kBufferSize - kOverhead;  // 4096

// The code an instrument answers with: the request code plus one as a 16-bit number, the
// carry of the low byte going into the high byte (00 FF is answered by 01 00).
constexpr std::uint16_t ReplyCodeFor(std::uint16_t requestCode) {
  return static_cast<std::uint16_t>(requestCode + 1);
}

// An instrument's answer to a command it does not know.
inline constexpr std::uint16_t kNotSupportedCode = 0xFFFF;

}  // namespace Packet
