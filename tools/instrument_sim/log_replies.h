#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "command_dispatcher.h"

// Replies of the log group (FF F3) that the detectors with a datalog and an event log give
// alike: the record count, a datalog record's packets and the clear.

// Bits of the log type mask that requests carry.
inline constexpr std::uint8_t kDatalogBit = 0x01;
inline constexpr std::uint8_t kEventBit = 0x02;

using EventLogRecords = std::vector<std::array<std::uint8_t, 32>>;

// Request: type mask. Reply: the types asked for (datalog, events), one uint32 count each.
SimReply RecordCountReply(const InstrumentState& s, const SimRequest& r, const EventLogRecords& events);

// One packet of a datalog record cut into packets of `packetSize` bytes: count 1, total
// packets, packet index, the packet's bytes; a lone 0 for a packet past the last.
SimReply DatalogPacketReply(const SimRequest& r, const std::vector<std::uint8_t>& record, std::size_t packetSize,
                            std::uint8_t packet);

// The reply to a datalog record the instrument answers oddly (InstrumentState's short and
// empty datalog records): a record packet's head without its bytes, or count 0, as for a
// record that holds nothing. Nothing for any other record.
std::optional<SimReply> OddDatalogRecordReply(const InstrumentState& s, const SimRequest& r, std::uint32_t index);

// Request: type mask. Reply: the types cleared (datalog, events), one result byte 1 each.
SimReply ClearLogReply(InstrumentState& s, const SimRequest& r, EventLogRecords& events);
