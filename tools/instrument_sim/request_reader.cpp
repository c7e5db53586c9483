/*
 * Turns a byte stream that arrives in arbitrary pieces into events. Feed appends to a buffer, and
 * Next hunts through it and removes what it has used up, leaving an unfinished frame for a later
 * call. The run of FF bytes is counted outside the buffer, so a burst may span several calls.
 * Callers should take events from Next until it has none before calling Flush, which discards
 * whatever is still buffered.
 */
#include "request_reader.h"

#include <algorithm>
#include <utility>

#include "protocol/byte_reader.h"
#include "protocol/crc.h"
#include "protocol/packet.h"

void RequestReader::Feed(const std::uint8_t* bytes, std::size_t count) {
  buffer_.insert(buffer_.end(), bytes, bytes + count);
}

std::optional<RequestReader::Event> RequestReader::EndOfBurst() {
  // The count is reset even when the run is too short, so separate short runs do not add up.
  const std::size_t run = std::exchange(ffRun_, 0);
  if (run < kMinWakeUpBytes) return std::nullopt;
  return Event{Event::Kind::kWakeUp, {}, run};
}

std::optional<RequestReader::Event> RequestReader::Next() {
  std::size_t pos = 0;
  std::optional<Event> event;
  while (pos < buffer_.size() && !event) {
    const std::uint8_t* at = buffer_.data() + pos;
    const std::size_t left = buffer_.size() - pos;
    if (*at == 0xFF) {
      ++ffRun_;
      ++pos;
      continue;
    }
    if (ffRun_ > 0) {
      // The byte that ended the burst stays in the buffer for the next call.
      event = EndOfBurst();
      if (event) break;
    }
    const std::size_t prefix = std::min(left, kBaudResetPrefix.size());
    // Compares only the bytes received so far, so a partial prefix waits instead of being dropped
    // as noise.
    if (std::equal(at, at + prefix, kBaudResetPrefix.begin())) {
      const std::size_t frame = kBaudResetPrefix.size() + kBaudResetCodeLength;
      if (left < frame) break;
      event = Event{Event::Kind::kBaudReset,
                    {at + kBaudResetPrefix.size(), at + frame}, 0};
      pos += frame;
      break;
    }
    if (at[0] != Packet::kHeader0 || (left > 1 && at[1] != Packet::kHeader1)) {
      ++pos;
      continue;
    }
    if (left < Packet::kHeaderSize) break;
    const std::size_t length = ReadU16Be(at + 2);
    if (length < Packet::kMinPayload || length > Packet::kMaxPayload) {
      // Skips one byte only, because a real header may start inside the bytes just examined.
      ++pos;  // not a header after all
      continue;
    }
    const std::size_t total = length + Packet::kOverhead;
    if (left < total) break;
    const std::uint8_t* payload = at + Packet::kHeaderSize;
    // The checksum covers the payload alone and follows it high byte first.
    const bool intact = Crc16Ccitt(payload, static_cast<std::uint16_t>(length)) ==
                        ReadU16Be(payload + length);
    event = Event{intact ? Event::Kind::kPacket : Event::Kind::kDamagedPacket,
                  {payload, payload + length}, 0};
    pos += total;
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
  return event;
}

std::optional<RequestReader::Event> RequestReader::Flush() {
  buffer_.clear();
  return EndOfBurst();
}
