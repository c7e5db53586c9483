#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Builds one framed packet at a time into a buffer allocated once; packing allocates nothing.
class Packer {
 public:
  enum Result : int { kOk = 0, kBufferTooSmall = 1, kPayloadTooLong = 2, kPayloadTooShort = 3 };

  Packer();

  // Frames the payload (command code first). On kOk the buffer holds L + 6 bytes.
  [[nodiscard]] int Pack(const std::uint8_t* payload, std::uint32_t length);

  const std::uint8_t* GetPacket() const { return buffer_.data(); }
  std::uint32_t GetPacketLength() const { return packetLength_; }
  // Overwrites the last packet, once sent, when it carried a secret.
  void WipePacket();

  static std::string_view ResultText(int code);

 private:
  std::vector<std::uint8_t> buffer_;
  std::uint32_t packetLength_ = 0;
};
