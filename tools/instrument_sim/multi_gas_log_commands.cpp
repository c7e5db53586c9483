/*
 * Serves the datalog and the event log of a simulated multi-gas detector through the subcommands
 * of 0xFFF3. Three helpers cut a datalog block into packets; LogData uses them for one requested
 * packet and BurstLogData for a run of blocks, so both ways of reading give the same cuts. Events
 * travel as whole records from the alarm event store instead. The packet size is read from the
 * state at each request, so changing it during a download moves the packet boundaries.
 */
#include "multi_gas_log_commands.h"

#include <algorithm>

#include "command_dispatcher.h"
#include "log_replies.h"
#include "protocol/byte_reader.h"
#include "reply_bytes.h"

namespace {

constexpr std::uint8_t kCleared = 1;
// Event records per "get log data" reply.
constexpr std::size_t kEventsPerReply = 4;
constexpr std::size_t kEventSize = 32;

// A configured size of 0 is raised to 1, because PacketsOf divides by the result.
std::size_t PacketSize(const InstrumentState& s) { return std::max<std::size_t>(1, s.multiGasLog.logPacketSize); }

std::size_t PacketsOf(const InstrumentState& s, const Bytes& block) {
  // Rounds up: 2500 bytes in packets of 1024 give (2500 + 1023) / 1024 = 3. An empty block still
  // counts as one packet, so it is answered with no bytes instead of being reported as missing.
  return std::max<std::size_t>(1, (block.size() + PacketSize(s) - 1) / PacketSize(s));
}

std::span<const std::uint8_t> PacketBytes(const InstrumentState& s, const Bytes& block, std::size_t packet) {
  // Both ends are clamped to the block. Packet 2 of those 2500 bytes runs from 2048 to 2500 and
  // holds 452 bytes; a packet past the end is empty. The span points into the block, so the block
  // must outlive it.
  const std::size_t from = std::min(block.size(), packet * PacketSize(s));
  const std::size_t to = std::min(block.size(), from + PacketSize(s));
  return {block.data() + from, to - from};
}

// Event mode: count, two unused bytes, then `count` records from the index on.
SimReply EventRecords(InstrumentState& s, const SimRequest& r, std::uint32_t index) {
  const auto& events = s.alarmEvents.events;
  // The index is compared first because the unsigned subtraction would wrap for an index past the
  // end. With 6 events, index 4 gives 2 records and index 6 gives none.
  const std::size_t count = index < events.size() ? std::min(kEventsPerReply, events.size() - index) : 0;
  Bytes data = {static_cast<std::uint8_t>(count), 0, 0};
  for (std::size_t i = 0; i < count; ++i) data.insert(data.end(), events[index + i].begin(), events[index + i].end());
  return One(CommandDispatcher::Reply(r, data));
}

// Request: type, uint32 block (or event record), 1, packet index. Datalog reply: count 1,
// total packets, packet index, the packet's bytes; count 0 when there is no such block.
SimReply LogData(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 7) return One(CommandDispatcher::NotSupported());
  const std::uint32_t index = ReadU32Be(r.data.data() + 1);
  const std::uint8_t packet = r.data[6];
  // The event bit is tested as a mask and before the datalog type, so a type byte with both bits
  // set is answered with events. Byte 5 of the request is not read.
  if ((r.data[0] & kEventBit) != 0) return EventRecords(s, r, index);
  if (r.data[0] != kDatalogBit || index >= s.datalogRecords.size()) {
    const std::uint8_t none[] = {0};
    return One(CommandDispatcher::Reply(r, none));
  }
  // An odd reply, when there is one for this record, replaces the normal packet. BurstLogData
  // makes no such check.
  if (auto odd = OddDatalogRecordReply(s, r, index)) return *odd;
  const Bytes& block = s.datalogRecords[index];
  const std::size_t packets = PacketsOf(s, block);
  if (packet >= packets) {
    const std::uint8_t none[] = {0};
    return One(CommandDispatcher::Reply(r, none));
  }
  Bytes data = {1, static_cast<std::uint8_t>(packets), packet};
  const auto bytes = PacketBytes(s, block, packet);
  data.insert(data.end(), bytes.begin(), bytes.end());
  return One(CommandDispatcher::Reply(r, data));
}

// Request: type, uint32 first block, uint16 block count. One reply packet per block packet:
// count 1, uint32 block, packet index, the bytes.
SimReply BurstLogData(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 7 || r.data[0] != kDatalogBit) return One(CommandDispatcher::NotSupported());
  const std::uint32_t first = ReadU32Be(r.data.data() + 1);
  const std::uint32_t count = ReadU16Be(r.data.data() + 5);
  SimReply reply;
  // Comparing b - first with the count avoids the sum first + count, which could overflow 32 bits.
  // With 4 blocks, first 2 and count 3, blocks 2 and 3 are sent.
  for (std::uint32_t b = first; b < s.datalogRecords.size() && b - first < count; ++b) {
    const Bytes& block = s.datalogRecords[b];
    for (std::size_t p = 0; p < PacketsOf(s, block); ++p) {
      Bytes data = {1};
      AppendU32(data, b);
      data.push_back(static_cast<std::uint8_t>(p));
      const auto bytes = PacketBytes(s, block, p);
      data.insert(data.end(), bytes.begin(), bytes.end());
      reply.push_back(CommandDispatcher::Reply(r, data));
    }
  }
  // A count of 0 or a first block past the end produces no packets, so a single zero count is sent
  // to keep the request from going unanswered.
  if (reply.empty()) {
    const std::uint8_t none[] = {0};
    reply.push_back(CommandDispatcher::Reply(r, none));
  }
  return reply;
}

}  // namespace

void RegisterMultiGasLogCommands(CommandDispatcher& d) {
  // EventRecords copies records whole, so the size of the record type is also its size in the
  // reply.
  static_assert(sizeof(AlarmEventStore::Record) == kEventSize);
  d.Register(0xFFF3, 0x00, [](InstrumentState& s, const SimRequest& r) {
    return RecordCountReply(s, r, s.alarmEvents.events);
  });
  d.Register(0xFFF3, 0x01, LogData);
  d.Register(0xFFF3, 0x02, [](InstrumentState& s, const SimRequest& r) {
    return ClearLogReply(s, r, s.alarmEvents.events);
  });
  d.Register(0xFFF3, 0x03, BurstLogData);
  d.Register(0xFFF3, 0x04, [](InstrumentState& s, const SimRequest& r) {
    Bytes data;
    AppendU16(data, s.multiGasLog.datalogInterval);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0xFFF3, 0x05, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 2) return One(CommandDispatcher::NotSupported());
    s.multiGasLog.datalogInterval = ReadU16Be(r.data.data());
    // The interval set confirms with kCleared, not with the accepted status of the settings
    // commands.
    const std::uint8_t ok[] = {kCleared};
    return One(CommandDispatcher::Reply(r, ok));
  });
}
