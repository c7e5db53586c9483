#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Checks received bytes for one framed packet. Buffers are allocated once; parsing allocates
// nothing. Every read stays inside the bytes received, whatever they hold.
class Parser {
 public:
  enum Result : int {
    kOk = 0,
    kBufferTooSmall = 1,
    kPacketTooShort = 2,
    kHeaderWrong = 3,
    kIncomplete = 4,
    kDamaged = 5,
    kNoPayload = 6,
  };

  Parser();

  // Finds the first packet in the bytes and checks it. Noise before the header and bytes after
  // the packet are ignored.
  [[nodiscard]] int Parse(const std::uint8_t* bytes, std::uint32_t count);

  // Walks the packets in the bytes until one answers requestCode (its code is request + 1).
  [[nodiscard]] int ParseResponseTo(std::uint16_t requestCode, const std::uint8_t* bytes,
                                    std::uint32_t count);

  // Total length of the first packet whose header lies in the bytes; 0xFFFF while unknown.
  static std::uint16_t ExpectedPacketLength(const std::uint8_t* bytes, std::uint32_t count);

  // Valid after a result of 0, until the next parse.
  const std::uint8_t* GetPayload() const { return buffer_.data() + packetStart_ + 4; }
  std::uint16_t GetPayloadLength() const { return payloadLength_; }
  std::uint16_t GetReceivedCrc() const { return receivedCrc_; }

  // "AB CD ..." of at most 4101 bytes, in the parser's own buffer (overwritten by the next call).
  std::string_view HexText(const std::uint8_t* packet, std::uint32_t count);

  static std::string_view ResultText(int code);

 private:
  // Checks the packet at buffer_[start], of which `available` bytes were received.
  int CheckPacketAt(std::uint32_t start, std::uint32_t available);

  std::vector<std::uint8_t> buffer_;
  std::vector<char> hexText_;
  std::uint32_t packetStart_ = 0;
  std::uint16_t payloadLength_ = 0;
  std::uint16_t receivedCrc_ = 0;
};
