/*
 * Simulates a boot loader's flash requests on a byte array in the instrument state. Reads, erases
 * and writes turn an address and length into an offset in that array and are refused when there is
 * none. Counters record attempts and completed operations separately, and chosen attempts can be
 * made to fail. Each handler is wrapped by OnlyInBootloader, which checks the mode at every
 * request, so one registration serves both modes.
 */
#include "flash_commands.h"

#include <algorithm>

#include "command_dispatcher.h"
#include "reply_bytes.h"
#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kDeviceReplyBytes = 21;
constexpr std::size_t kMostDataBytes = 4096;

// The zeros keep a refusal as long as the header of a success: two stand for the length in a read,
// four for the delay after an erase or write.
SimReply Refused(const SimRequest& r, std::size_t zeros) {
  Bytes data(1 + zeros, 0);
  data[0] = kRefused;
  return One(CommandDispatcher::Reply(r, data));
}

// Result 1 and the wait the program is to keep before its next flash request.
SimReply DelayReply(const SimRequest& r, std::uint32_t delayMs) {
  Bytes data = {kAccepted};
  AppendU32(data, delayMs);
  return One(CommandDispatcher::Reply(r, data));
}

SimReply FlashInfo(InstrumentState& s, const SimRequest& r) {
  Bytes data = {static_cast<std::uint8_t>(s.flash.blocks.size())};
  for (const auto& b : s.flash.blocks) {
    AppendU32(data, b.start);
    AppendU32(data, b.end);
    AppendU32(data, b.segmentSize);
  }
  return One(CommandDispatcher::Reply(r, data));
}

SimReply GetData(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 6) return Refused(r, 2);
  const std::uint32_t address = ReadU32Be(r.data.data());
  const std::uint16_t asked = ReadU16Be(r.data.data() + 4);
  // A configured buffer size replaces the length asked for, so the reply can be shorter or longer
  // than the request; the program has to go by the length in the reply.
  const std::uint32_t length = s.flash.dataBuffer.value_or(asked);
  const auto at = s.flash.Offset(address, length);
  // The cap also guarantees that the length fits the 16-bit field below.
  if (!at || length > kMostDataBytes) return Refused(r, 2);
  Bytes data = {kAccepted};
  AppendU16(data, static_cast<std::uint16_t>(length));
  data.insert(data.end(), s.flash.bytes.begin() + static_cast<std::ptrdiff_t>(*at),
              s.flash.bytes.begin() + static_cast<std::ptrdiff_t>(*at + length));
  return One(CommandDispatcher::Reply(r, data));
}

SimReply EraseData(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 6) return Refused(r, 4);
  // Attempts are numbered from 1 and counted even when they fail. With 2 in failingErases the
  // second attempt is refused, and a retry is attempt 3. Requests of the wrong size are turned
  // away earlier and are not counted.
  if (s.flash.failingErases.count(++s.flash.eraseRequests) != 0) return Refused(r, 4);
  const std::uint32_t address = ReadU32Be(r.data.data());
  const std::uint16_t length = ReadU16Be(r.data.data() + 4);
  const auto at = s.flash.Offset(address, length);
  if (!at || s.flash.EraseRefused(address, length)) return Refused(r, 4);
  // Erasing sets every bit, which is the state a later write needs to store any value.
  std::fill_n(s.flash.bytes.begin() + static_cast<std::ptrdiff_t>(*at), length, std::uint8_t{0xFF});
  ++s.flash.erases;
  return DelayReply(r, s.flash.eraseDelayMs);
}

// Request: uint32 address, uint16 length, that many bytes.
SimReply WriteData(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() < 6) return Refused(r, 4);
  if (s.flash.failingWrites.count(++s.flash.writeRequests) != 0) return Refused(r, 4);
  const std::uint16_t length = ReadU16Be(r.data.data() + 4);
  const auto at = s.flash.Offset(ReadU32Be(r.data.data()), length);
  // Checked before the first cell changes, so a refused write leaves the flash untouched.
  if (!at || r.data.size() != 6 + std::size_t{length}) return Refused(r, 4);
  // NOR flash: a write clears bits and never sets one.
  bool unerased = false;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint8_t& cell = s.flash.bytes[*at + i];
    const std::uint8_t want = r.data[6 + i];
    // Detects a wanted bit that is already cleared: cell 0x0F with 0xF0 wanted becomes 0x00 and is
    // flagged, while 0xFF takes any value. The write is still accepted, and the counter below goes
    // up once per request, not per byte.
    unerased = unerased || (cell & want) != want;
    cell &= want;
  }
  if (unerased) ++s.flash.unerasedWrites;
  ++s.flash.writes;
  return DelayReply(r, s.flash.writeDelayMs);
}

SimReply Description(InstrumentState& s, const SimRequest& r) {
  Bytes data(s.flash.description.begin(), s.flash.description.end());
  // The text ends with a zero byte, so an empty description still sends one byte.
  data.push_back(0);
  return One(CommandDispatcher::Reply(r, data));
}

// 21 bytes: code, sub-command, two bytes, the uint32 device value, then padding.
SimReply DeviceInformation(InstrumentState& s, const SimRequest& r) {
  Bytes data = {0x00, 0x00};
  AppendU32(data, s.flash.deviceValue);
  // The code and sub-command take the other three of the 21 bytes, which leaves 18 here: two
  // zeros, the four-byte value and 12 bytes of padding.
  data.resize(kDeviceReplyBytes - 3, 0);
  return One(CommandDispatcher::Reply(r, data));
}

// The boot loader's own commands: silent (not supported) while the application runs.
SimHandler OnlyInBootloader(SimHandler handler) {
  return [handler = std::move(handler)](InstrumentState& s, const SimRequest& r) {
    if (!s.inBootloader) return One(CommandDispatcher::NotSupported());
    return handler(s, r);
  };
}

}  // namespace

void RegisterFlashCommands(CommandDispatcher& d) {
  d.Register(0xFFFB, 0x04, OnlyInBootloader(FlashInfo), true);
  d.Register(0xFFFB, 0x05, OnlyInBootloader(GetData), true);
  d.Register(0xFFFB, 0x06, OnlyInBootloader(EraseData), true);
  d.Register(0xFFFB, 0x07, OnlyInBootloader(WriteData), true);
  d.Register(0xFFFB, 0x09, OnlyInBootloader(Description), true);
  d.Register(0xFFFB, 0x0B, OnlyInBootloader(DeviceInformation), true);
}
