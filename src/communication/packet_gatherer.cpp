#include "communication/packet_gatherer.h"

#include <algorithm>
#include <cstring>

#include "protocol/packet.h"
#include "protocol/parser.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr std::uint32_t kBitsPerByte = 10;  // 8N1: start bit, 8 data bits, stop bit
// Before a packet has begun, a read may take this many times the line time of the largest one.
constexpr int kLineTimeAllowance = 2;

milliseconds CeilMs(ByteSource::Clock::duration d) {
  return std::max(std::chrono::ceil<milliseconds>(d), milliseconds(0));
}

}  // namespace

ReplyLimits SerialReplyLimits(milliseconds firstByte, milliseconds gap,
                              std::uint32_t bitsPerSecond) {
  ReplyLimits limits;
  limits.firstByte = firstByte;
  limits.gap = gap;
  limits.pause = firstByte;
  const microseconds byteTime = bitsPerSecond != 0
                                    ? microseconds(kBitsPerByte * 1'000'000 / bitsPerSecond)
                                    : microseconds(0);
  limits.overall =
      firstByte + gap +
      CeilMs(kLineTimeAllowance * static_cast<std::int64_t>(Packet::kBufferSize) * byteTime);
  return limits;
}

std::size_t PacketGatherer::HeaderPosition() const {
  for (std::size_t pos = 0; pos < held_.size(); ++pos) {
    if (held_[pos] == Packet::kHeader0 &&
        (pos + 1 == held_.size() || held_[pos + 1] == Packet::kHeader1)) {
      return pos;  // a header, or a last byte that may open one
    }
  }
  return held_.size();
}

bool PacketGatherer::DropNoise() {
  const std::size_t pos = HeaderPosition();
  // Without a header the bytes stay: should the line fall silent, the caller sees them.
  if (pos == held_.size()) return false;
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(pos));
  return held_.size() >= 2;
}

std::uint32_t PacketGatherer::PacketLength() const {
  const std::uint16_t total =
      Parser::ExpectedPacketLength(held_.data(), static_cast<std::uint32_t>(held_.size()));
  return total == 0xFFFF ? 0 : total;
}

PacketGatherer::Outcome PacketGatherer::HandBack(std::uint8_t* out, std::uint32_t count, End end) {
  count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(held_.size()));
  if (count > 0) std::memcpy(out, held_.data(), count);
  held_.erase(held_.begin(), held_.begin() + count);
  // A reply cut short by silence or a limit: its late bytes must not open the next reply.
  if (end != End::kPacket && end != End::kFull) held_.clear();
  return {count, end};
}

ByteSource::Arrival PacketGatherer::Receive(ByteSource& source, milliseconds limit) {
  const std::size_t before = held_.size();
  const ByteSource::Arrival arrival = source.Receive(held_, limit);
  if (held_.size() > before) lastArrival_ = source.Now();
  return arrival;
}

PacketGatherer::Outcome PacketGatherer::ReadPacket(ByteSource& source, std::uint8_t* out,
                                                   std::uint32_t length,
                                                   const ReplyLimits& limits) {
  return Gather(source, out, length, limits, Rule::kPacket);
}

PacketGatherer::Outcome PacketGatherer::ReadUntilSilence(ByteSource& source, std::uint8_t* out,
                                                         std::uint32_t length,
                                                         const ReplyLimits& limits) {
  return Gather(source, out, length, limits, Rule::kSilence);
}

PacketGatherer::Outcome PacketGatherer::Gather(ByteSource& source, std::uint8_t* out,
                                               std::uint32_t length, const ReplyLimits& limits,
                                               Rule rule) {
  const auto start = source.Now();
  auto deadline = start + limits.overall;
  bool packetBegun = false;
  // Held bytes before a header are the tail of an earlier packet (or report padding).
  if (rule == Rule::kPacket) {
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(HeaderPosition()));
  }
  bool started = !held_.empty();
  for (;;) {
    const bool packetStart = rule == Rule::kPacket && DropNoise();
    if (packetStart) {
      const std::uint32_t total = PacketLength();
      if (total > Packet::kBufferSize) {
        // No packet is that long: these two bytes were data, not a header.
        held_.erase(held_.begin(), held_.begin() + 2);
        continue;
      }
      if (total != 0 && held_.size() >= total) {
        return total <= length ? HandBack(out, total, End::kPacket)
                               : HandBack(out, length, End::kFull);
      }
    }
    // Once its header and length are in, a packet's announced length and its pauses end the
    // read, not the line's rate: a slow adapter or a busy instrument may deliver it far below
    // the port's bit rate or stall it half way, and a reply cut while still arriving would be
    // asked again into its own tail. A stray start byte alone is no packet yet.
    const bool inPacket = rule == Rule::kPacket && packetStart && PacketLength() != 0;
    if (inPacket && !packetBegun) {
      packetBegun = true;
      deadline = source.Now() + limits.packet;
    }
    if (held_.size() >= length) return HandBack(out, length, End::kFull);

    const auto now = source.Now();
    const auto silence = inPacket ? std::max(limits.gap, limits.pause) : limits.gap;
    const auto waitEnd = started ? now + silence : start + limits.firstByte;
    const auto until = std::min(waitEnd, deadline);
    const End timeUp = until < waitEnd ? End::kCapped : End::kSilence;
    if (until <= now) return HandBack(out, length, timeUp);
    switch (Receive(source, CeilMs(until - now))) {
      case ByteSource::Arrival::kBytes:
        started = started || !held_.empty();
        break;
      case ByteSource::Arrival::kSilence:
        return HandBack(out, length, timeUp);
      case ByteSource::Arrival::kExit:
        held_.clear();
        return {0, End::kExit};
      case ByteSource::Arrival::kFailed:
        return HandBack(out, length, End::kFailed);
    }
  }
}

PacketGatherer::Outcome PacketGatherer::ReadAvailable(ByteSource& source, std::uint8_t* out,
                                                      std::uint32_t length, milliseconds wait) {
  const auto arrival = Receive(source, held_.empty() ? wait : milliseconds(0));
  if (arrival == ByteSource::Arrival::kExit) {
    held_.clear();
    return {0, End::kExit};
  }
  if (held_.size() > length) return HandBack(out, length, End::kFull);
  return HandBack(out, length,
                  arrival == ByteSource::Arrival::kFailed ? End::kFailed : End::kSilence);
}
