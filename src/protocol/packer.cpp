/*
 * Frames one payload at a time for sending. Pack checks the length before it writes anything, so a
 * refused payload leaves the earlier packet and its length in place. The getters therefore
 * describe the last successful Pack until WipePacket clears it.
 */
#include "protocol/packer.h"

#include <glog/logging.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "platform/secret_memory.h"
#include "protocol/byte_reader.h"
#include "protocol/crc.h"
#include "protocol/packet.h"
#include "protocol/result_table.h"

namespace {

constexpr std::array<ResultDescription, 4> kPackerResultDescription{{
    {0, "The packet is packed successfully"},
    {1, "The packet buffer is not enough"},
    {2, "The length of payload is too long"},
    {3, "The length of payload is too short"},
}};

}  // namespace

Packer::Packer() : buffer_(Packet::kBufferSize, 0) {}

int Packer::Pack(const std::uint8_t* payload, std::uint32_t length) {
  if (length > Packet::kMaxFormatPayload) {
    LOG(INFO) << "the length of payload is " << length << " beyond " << Packet::kMaxFormatPayload;
    return kPayloadTooLong;
  }
  if (length < Packet::kMinPayload) {
    LOG(INFO) << "the length of payload is " << length << " less than " << Packet::kMinPayload;
    return kPayloadTooShort;
  }
  // The format allows far longer payloads than the buffer: 4096 bytes make exactly 4102 and fit,
  // while 4097 end here and not in the too-long case above.
  if (length + Packet::kOverhead > Packet::kBufferSize) {
    LOG(INFO) << "packet buffer is not enough to " << (length + Packet::kOverhead) << " bytes";
    return kBufferTooSmall;
  }
  std::uint8_t* out = buffer_.data();
  out[0] = Packet::kHeader0;
  out[1] = Packet::kHeader1;
  WriteU16Be(out + 2, static_cast<std::uint16_t>(length));
  std::memcpy(out + Packet::kHeaderSize, payload, length);
  WriteU16Be(out + Packet::kHeaderSize + length,
             Crc16Ccitt(payload, static_cast<std::uint16_t>(length)));
  packetLength_ = length + static_cast<std::uint32_t>(Packet::kOverhead);
  return kOk;
}

std::string_view Packer::ResultText(int code) {
  return LookupResultText(kPackerResultDescription, code, "PackerResultDescription");
}

void Packer::WipePacket() {
  // Wipes the full buffer, not just packetLength_ bytes, because a longer earlier packet can leave
  // its tail behind a shorter one.
  WipeSecret(std::span<std::uint8_t>(buffer_));
  packetLength_ = 0;
}
