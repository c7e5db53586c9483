/*
 * Finds framed packets in received bytes and checks them. Parse and ParseResponseTo copy the input
 * into buffer_, search it for the header and hand each position to CheckPacketAt, which records
 * where the packet starts, its length and its CRC. The payload getters read that record, so they
 * are meaningful only after kOk. Parse judges the first packet found; ParseResponseTo goes on past
 * sound packets that carry another code. ExpectedPacketLength works on the caller's bytes alone
 * and needs no parser.
 */
#include "protocol/parser.h"

#include <glog/logging.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "protocol/byte_reader.h"
#include "protocol/crc.h"
#include "protocol/packet.h"
#include "protocol/result_table.h"
#include "utils/tool/packet_log_text.h"

namespace {

constexpr std::size_t kHexTextSize = 12306;  // three characters for each of 4101 bytes, plus NUL
constexpr std::uint32_t kMaxHexBytes = 4101;

constexpr std::array<ResultDescription, 7> kParserResultDescription{{
    {0, "The packet is parsed successfully"},
    {1, "The packet buffer is not enough"},
    {2, "The length of packet is too short"},
    {3, "The header of packet is wrong"},
    {4, "The packet is not completed"},
    {5, "The packet is damaged"},
    {6, "The packet has no payload"},
}};

// Index of the first AC 35 at or after `from` whose both bytes lie before `end`; -1 when none.
long FindHeader(const std::uint8_t* bytes, std::uint32_t from, std::uint32_t end) {
  // Writing the bound as i + 1 < end keeps the second byte inside the range and also holds for end
  // 0, where end - 1 would wrap.
  for (std::uint32_t i = from; i + 1 < end; ++i) {
    if (bytes[i] == Packet::kHeader0 && bytes[i + 1] == Packet::kHeader1) return i;
  }
  return -1;
}

void LogWrongHeader(const std::uint8_t* bytes, std::uint32_t available) {
  char text[64];
  // Bytes that were not received are printed as 00.
  std::snprintf(text, sizeof text, "the header of packet 0x%02X%02X is wrong",
                available > 0 ? bytes[0] : 0, available > 1 ? bytes[1] : 0);
  LOG(INFO) << text;
}

// The hex text of a received packet with the bytes that carry a secret shown as "**": a damaged
// reply may still carry a password, hidden as in the transfer log.
std::string MaskSecretBytes(std::string_view hexText, const std::uint8_t* packet,
                            std::uint32_t count) {
  std::string text(hexText);
  const std::uint32_t secret = SecretBytesStart(false, packet, count);
  // Byte n starts at character 3n of the hex text, so a secret from byte 4 on is masked from
  // character 12; the spaces between bytes stay.
  for (std::size_t at = 3 * static_cast<std::size_t>(secret); at + 1 < text.size(); at += 3) {
    text[at] = '*';
    text[at + 1] = '*';
  }
  return text;
}

}  // namespace

Parser::Parser() : buffer_(Packet::kBufferSize, 0), hexText_(kHexTextSize, '\0') {}

// The order of checks matters: the length field is read only once four bytes are there, and the
// CRC only once the whole packet is. `available` counts from `start`, not from the beginning of
// the buffer.
int Parser::CheckPacketAt(std::uint32_t start, std::uint32_t available) {
  packetStart_ = start;
  const std::uint8_t* packet = buffer_.data() + start;
  if (available < Packet::kHeaderSize) {
    // The header sits at the very end: its length field has not arrived yet.
    LOG(INFO) << "the length of packet is " << available << " less than length_field";
    return kIncomplete;
  }
  payloadLength_ = ReadU16Be(packet + 2);
  // Kept in 32 bits, since a length field of 65535 plus 6 would wrap in 16 and pass the check
  // below.
  const std::uint32_t needed = payloadLength_ + static_cast<std::uint32_t>(Packet::kOverhead);
  if (available < needed) {
    LOG(INFO) << "the length of packet is " << available << " less than length_field "
              << payloadLength_ << " + " << Packet::kOverhead;
    return kIncomplete;
  }
  const std::uint16_t computed = Crc16Ccitt(packet + 4, payloadLength_);
  receivedCrc_ = ReadU16Be(packet + 4 + payloadLength_);
  if (computed != receivedCrc_) {
    char text[96];
    std::snprintf(text, sizeof text, "crc expected 0x%04x but 0x%04x from %d to %d", computed,
                  receivedCrc_, 4, payloadLength_ + 4);
    LOG(INFO) << text;
    LOG(INFO) << MaskSecretBytes(HexText(packet, needed), packet, needed);
    return kDamaged;
  }
  // Tested after the CRC, so an empty payload is reported as such only when its checksum matches;
  // otherwise the packet counts as damaged.
  if (payloadLength_ < Packet::kMinPayload) {
    LOG(INFO) << "the length of payload is " << payloadLength_ << " less than "
              << Packet::kMinPayload;
    LOG(INFO) << MaskSecretBytes(HexText(packet, needed), packet, needed);
    return kNoPayload;
  }
  return kOk;
}

int Parser::Parse(const std::uint8_t* bytes, std::uint32_t count) {
  payloadLength_ = 0;
  receivedCrc_ = 0;
  // Must come before the copy, which would otherwise write past buffer_.
  if (count > Packet::kBufferSize) {
    LOG(INFO) << "packet buffer is not enough to " << count << " bytes";
    return kBufferTooSmall;
  }
  if (count > 0) std::memcpy(buffer_.data(), bytes, count);
  if (count < Packet::kMinPacketSize) {
    LOG(INFO) << "the length of packet is " << count << " less than " << Packet::kMinPacketSize;
    return kPacketTooShort;
  }
  const long start = FindHeader(buffer_.data(), 0, count);
  if (start < 0) {
    LogWrongHeader(buffer_.data(), count);
    return kHeaderWrong;
  }
  // Noise before the header is subtracted: 10 bytes with the header at index 7 leave 3, which
  // gives kIncomplete although the count passed the minimum.
  return CheckPacketAt(static_cast<std::uint32_t>(start), count - static_cast<std::uint32_t>(start));
}

int Parser::ParseResponseTo(std::uint16_t requestCode, const std::uint8_t* bytes,
                            std::uint32_t count) {
  payloadLength_ = 0;
  receivedCrc_ = 0;
  if (count > Packet::kBufferSize) {
    LOG(INFO) << "packet buffer is not enough to " << count << " bytes";
    return kBufferTooSmall;
  }
  if (count > 0) std::memcpy(buffer_.data(), bytes, count);
  const std::uint16_t expected = Packet::ReplyCodeFor(requestCode);
  std::uint32_t position = 0;
  std::uint32_t remaining = count;
  // position + remaining equals count on each pass. With two 8-byte packets of which the second
  // answers, remaining goes 16, 14 after the step over the first header, then 8 when the second is
  // found at index 8.
  while (remaining >= Packet::kMinPacketSize) {
    const long found = FindHeader(buffer_.data(), position, count);
    if (found < 0) {
      LogWrongHeader(buffer_.data() + position, remaining);
      return kHeaderWrong;
    }
    remaining -= static_cast<std::uint32_t>(found) - position;
    position = static_cast<std::uint32_t>(found);
    const int result = CheckPacketAt(position, remaining);
    // A packet that fails its check ends the walk, even if the wanted reply lies behind it.
    if (result != kOk) return result;
    if (ReadU16Be(GetPayload()) == expected) return kOk;
    if (remaining < 3) break;
    // Moves past the header just matched, so the next search cannot find the same one again.
    position += 2;
    remaining -= 2;
  }
  if (remaining < Packet::kMinPacketSize) {
    LOG(INFO) << "the length of packet is " << remaining << " less than "
              << Packet::kMinPacketSize;
  }
  // Reached as well when sound packets were read but none carried the expected code, so this
  // result does not always mean that too few bytes came.
  return kPacketTooShort;
}

// The result counts from the header: two noise bytes followed by AC 35 00 02 give 8, not 10. A
// caller waiting for the rest has to add the noise itself.
std::uint16_t Parser::ExpectedPacketLength(const std::uint8_t* bytes, std::uint32_t count) {
  if (count <= 3) return 0xFFFF;
  const long start = FindHeader(bytes, 0, count);
  // The header may be the last thing received; without its two length bytes the total is still
  // unknown.
  if (start < 0 || static_cast<std::uint32_t>(start) + Packet::kHeaderSize > count) return 0xFFFF;
  const std::uint32_t total = ReadU16Be(bytes + start + 2) + Packet::kOverhead;
  // A 16-bit result cannot hold lengths above 65535; such a packet never fits the buffers anyway.
  return total > 0xFFFE ? 0xFFFE : static_cast<std::uint16_t>(total);
}

std::string_view Parser::HexText(const std::uint8_t* packet, std::uint32_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // 4101 bytes need exactly (4101 + 1) * 3 = 12306 and pass; longer input is cut to 4101. The
  // 64-bit product cannot wrap for a huge count.
  if ((static_cast<std::uint64_t>(count) + 1) * 3 > kHexTextSize) count = kMaxHexBytes;
  char* out = hexText_.data();
  for (std::uint32_t i = 0; i < count; ++i) {
    *out++ = kDigits[packet[i] >> 4];
    *out++ = kDigits[packet[i] & 0x0F];
    *out++ = ' ';
  }
  *out = '\0';
  // The view leaves out the closing NUL and points into hexText_, so text needed beyond the next
  // call must be copied, as MaskSecretBytes does.
  return std::string_view(hexText_.data(), static_cast<std::size_t>(out - hexText_.data()));
}

std::string_view Parser::ResultText(int code) {
  return LookupResultText(kParserResultDescription, code, "ParserResultDescription");
}
