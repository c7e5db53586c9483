#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "communication/byte_arrival.h"

// Where a gatherer takes its bytes from: a serial port, or the input reports of a HID device.
class ByteSource {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Arrival {
    kBytes,    // bytes were appended
    kSilence,  // nothing came within the limit
    kExit,     // the link's exit event is set
    kFailed,   // the port failed or the far end hung up
  };

  virtual ~ByteSource() = default;
  // Waits at most limit for bytes and appends what came.
  virtual Arrival Receive(std::vector<std::uint8_t>& into, std::chrono::milliseconds limit) = 0;
  virtual Clock::time_point Now() = 0;
};

// How long a reply may keep the reader waiting. Silence ends a reply, not the clock: a packet
// that has begun is read while its bytes keep coming, however slow the line, up to its announced
// length. Only the caps are counted from a start, so that a babbling port cannot hold a read for ever.
struct ReplyLimits {
  std::chrono::milliseconds firstByte{500};  // from the start to the first byte of the reply
  std::chrono::milliseconds gap{100};        // the longest silence between two bytes
  // Once a packet has begun (its header is in): the longest pause inside it, when longer than
  // the gap. A busy instrument or a loaded machine may stall a packet half way for longer than
  // the gap; the packet is waited for as long as its command waits for a reply, not cut and
  // asked again.
  std::chrono::milliseconds pause{500};
  std::chrono::milliseconds overall{5000};   // the whole read while no packet has begun
  // Once a packet has begun: how long its bytes may keep coming. An instrument silent for
  // this long counts as lost, so no packet is waited for longer.
  std::chrono::milliseconds packet{5000};
};

// Serial: the overall cap for the link's rate: the reply time-out, one gap, and twice the line
// time of the largest packet. A begun packet may pause for as long as its first byte may take.
ReplyLimits SerialReplyLimits(std::chrono::milliseconds firstByte, std::chrono::milliseconds gap,
                              std::uint32_t bitsPerSecond);

// Turns the bytes of a link into whole packets (AC 35, length, payload, CRC). A read ends as
// soon as the packet whose header came first is complete and hands back exactly its bytes;
// what followed it is held for the next read on the same link. Bytes before the first header
// are line noise and are dropped once a header is found.
class PacketGatherer {
 public:
  enum class End {
    kPacket,   // one whole packet (its CRC is the parser's business)
    kSilence,  // the line fell silent first: the bytes so far, if any
    kFull,     // the caller's buffer filled before the packet was complete
    kCapped,   // the overall cap, or the packet's own, ran out
    kExit,     // the exit event: nothing is handed back
    kFailed,   // the port failed: the bytes so far, if any
  };
  struct Outcome {
    std::uint32_t count = 0;  // bytes placed in the caller's buffer
    End end = End::kSilence;
  };

  // Reads until one whole packet is in, or a limit ends the read.
  Outcome ReadPacket(ByteSource& source, std::uint8_t* out, std::uint32_t length,
                     const ReplyLimits& limits);
  // Reads until the line is silent for one gap (no packet rule), or a limit ends the read.
  Outcome ReadUntilSilence(ByteSource& source, std::uint8_t* out, std::uint32_t length,
                           const ReplyLimits& limits);
  // The held bytes and what arrives within wait (0: only what is there now), at most length.
  Outcome ReadAvailable(ByteSource& source, std::uint8_t* out, std::uint32_t length,
                        std::chrono::milliseconds wait);

  // Drops the held bytes: a new exchange starts.
  void Discard() { held_.clear(); }
  std::size_t Held() const { return held_.size(); }
  // When bytes last came from the source, on its clock, which `clock` names: a read that waits
  // on after them (a packet paused half way) returns later than they came.
  std::optional<ByteArrival> LastArrival(const void* clock) const {
    if (!lastArrival_) return std::nullopt;
    return ByteArrival{clock, *lastArrival_};
  }

 private:
  enum class Rule { kPacket, kSilence };
  Outcome Gather(ByteSource& source, std::uint8_t* out, std::uint32_t length,
                 const ReplyLimits& limits, Rule rule);
  std::size_t HeaderPosition() const;
  // Drops the bytes before the first possible header; true when a whole header mark (AC 35)
  // is at the start.
  bool DropNoise();
  // The total length of the packet at the start once its length field is in, else 0.
  std::uint32_t PacketLength() const;
  Outcome HandBack(std::uint8_t* out, std::uint32_t count, End end);

  // Appends what the source has within limit, noting when bytes came.
  ByteSource::Arrival Receive(ByteSource& source, std::chrono::milliseconds limit);

  std::vector<std::uint8_t> held_;
  std::optional<ByteSource::Clock::time_point> lastArrival_;
};
