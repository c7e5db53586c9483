#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Splits the bytes the program writes into what an instrument reacts to: framed request
// packets, wake-up bursts of FF bytes and the raw baud-reset frame. Anything else is line
// noise and is dropped a byte at a time, as an instrument's receiver hunts for a header.
class RequestReader {
 public:
  struct Event {
    enum class Kind { kPacket, kDamagedPacket, kWakeUp, kBaudReset };
    Kind kind;
    std::vector<std::uint8_t> bytes;  // payload of a packet; the 8 code bytes of a reset frame
    std::size_t count = 0;            // FF bytes of a wake-up burst
  };

  // Seven bytes that open the baud-reset frame; eight code characters follow.
  static constexpr std::array<std::uint8_t, 7> kBaudResetPrefix = {0x00, 0x10, 0x02, 0x00,
                                                                   0x00, 0x03, 0x06};
  static constexpr std::size_t kBaudResetCodeLength = 8;
  // Fewer FF bytes in a row are noise, not a wake-up burst.
  static constexpr std::size_t kMinWakeUpBytes = 8;

  void Feed(const std::uint8_t* bytes, std::size_t count);

  // The next complete event, consuming its bytes; nothing while more bytes are needed.
  std::optional<Event> Next();

  // The line went quiet: a pending burst ends, an unfinished packet is dropped.
  std::optional<Event> Flush();

 private:
  std::optional<Event> EndOfBurst();

  std::vector<std::uint8_t> buffer_;
  std::size_t ffRun_ = 0;
};
