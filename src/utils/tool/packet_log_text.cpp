#include "utils/tool/packet_log_text.h"

#include <algorithm>
#include <array>

#include "protocol/packet.h"
#include "protocol/packet_hex.h"

namespace {

// The 15-byte baud-reset frame travels unframed: these 7 bytes, then the 8-letter code.
constexpr std::array<std::uint8_t, 7> kBaudResetPrefix = {0x00, 0x10, 0x02, 0x00,
                                                          0x00, 0x03, 0x06};
constexpr std::uint32_t kBaudResetFrameSize = 15;

constexpr std::uint16_t kSetPasswordCode = 0x0036;  // also the reply code of get password
constexpr std::uint16_t kCompressedRequestCode = 0xFFF2;
constexpr std::uint16_t kCompressedReplyCode = 0xFFF3;
constexpr std::uint16_t kDiagnosticCode = 0xFFF9;
constexpr std::uint16_t kBootLoaderCode = 0xFFFB;
constexpr std::uint8_t kUnlockSubCommand = 0x00;

// Where the data of a packet whose payload starts at `payload` turns secret, or npos.
std::uint32_t SecretDataIn(bool sent, const std::uint8_t* buffer, std::uint32_t payload,
                           std::uint32_t count) {
  constexpr std::uint32_t kNone = UINT32_MAX;
  // Until its code has come, a packet is treated as secret: its code decides.
  if (count < payload + 2) return payload;
  const std::uint16_t code = static_cast<std::uint16_t>(buffer[payload] << 8 | buffer[payload + 1]);
  if (code == kSetPasswordCode || code == kCompressedRequestCode) return payload + 2;
  if (code == kCompressedReplyCode) return sent ? kNone : payload + 2;  // sent: a datalog command
  if (sent && (code == kDiagnosticCode || code == kBootLoaderCode)) {
    if (count < payload + 3) return payload + 2;
    return buffer[payload + 2] == kUnlockSubCommand ? payload + 3 : kNone;
  }
  return kNone;
}

}  // namespace

std::uint32_t SecretBytesStart(bool sent, const std::uint8_t* buffer, std::uint32_t count) {
  if (sent && count == kBaudResetFrameSize &&
      std::equal(kBaudResetPrefix.begin(), kBaudResetPrefix.end(), buffer)) {
    return static_cast<std::uint32_t>(kBaudResetPrefix.size());
  }
  // Replies may carry noise before the header: the first header found decides.
  for (std::uint32_t i = 0; i + 1 < count; ++i) {
    if (buffer[i] == Packet::kHeader0 && buffer[i + 1] == Packet::kHeader1) {
      const std::uint32_t start =
          SecretDataIn(sent, buffer, i + static_cast<std::uint32_t>(Packet::kHeaderSize), count);
      return std::min(start, count);
    }
  }
  return count;
}

std::string FormatPacketLogText(bool sent, const std::uint8_t* buffer, std::uint32_t offset,
                                std::uint32_t count) {
  std::string text = FormatPacketHex(sent, buffer + offset, count);
  const std::uint32_t secret = SecretBytesStart(sent, buffer, offset + count);
  // Each shown byte i is " XX" at 2 + 3 * i.
  for (std::uint32_t i = secret > offset ? secret - offset : 0; i < count; ++i) {
    const std::size_t at = 2 + 3 * static_cast<std::size_t>(i) + 1;
    if (at + 2 > text.size() || text[at - 1] != ' ' || text[at] == '.') break;
    text[at] = '*';
    text[at + 1] = '*';
  }
  return text;
}
