/*
 * Builds the log replies from the records it is handed, with the event log passed in by the caller
 * while the datalog comes from InstrumentState. A malformed mask request gets the not-supported
 * reply, and a record or packet with nothing to give gets a lone 0.
 */
#include "log_replies.h"

#include <algorithm>

#include "instrument_state.h"
#include "reply_bytes.h"

namespace {

constexpr std::uint8_t kCleared = 1;

}  // namespace

SimReply RecordCountReply(const InstrumentState& s, const SimRequest& r, const EventLogRecords& events) {
  if (r.data.size() != 1) return One(CommandDispatcher::NotSupported());
  // Other bits are dropped: 0xFF is answered with 0x03 and two counts.
  const std::uint8_t mask = r.data[0] & (kDatalogBit | kEventBit);
  Bytes data = {mask};
  if ((mask & kDatalogBit) != 0) AppendU32(data, static_cast<std::uint32_t>(s.datalogRecords.size()));
  if ((mask & kEventBit) != 0) AppendU32(data, static_cast<std::uint32_t>(events.size()));
  return One(CommandDispatcher::Reply(r, data));
}

SimReply DatalogPacketReply(const SimRequest& r, const std::vector<std::uint8_t>& record, std::size_t packetSize,
                            std::uint8_t packet) {
  // A packet size of 0 is raised to 1, as it is the divisor below.
  const std::size_t size = std::max<std::size_t>(1, packetSize);
  // Rounds up, so 2500 bytes at 1024 make 3 packets. An empty record makes none, and even packet 0
  // is then answered with a lone 0.
  const std::size_t packets = (record.size() + size - 1) / size;
  if (packet >= packets) {
    const std::uint8_t none[] = {0};
    return One(CommandDispatcher::Reply(r, none));
  }
  Bytes data = {1, static_cast<std::uint8_t>(packets), packet};
  const std::size_t from = packet * size;
  const std::size_t to = std::min(record.size(), from + size);
  data.insert(data.end(), record.begin() + static_cast<std::ptrdiff_t>(from),
              record.begin() + static_cast<std::ptrdiff_t>(to));
  return One(CommandDispatcher::Reply(r, data));
}

std::optional<SimReply> OddDatalogRecordReply(const InstrumentState& s, const SimRequest& r, std::uint32_t index) {
  // An unset optional equals no index, so by default neither test matches. If both name the same
  // record, the short reply wins.
  if (index == s.shortDatalogRecord) {
    const std::uint8_t head[] = {1, 1, 0};
    return One(CommandDispatcher::Reply(r, head));
  }
  if (index == s.emptyDatalogRecord) {
    const std::uint8_t none[] = {0};
    return One(CommandDispatcher::Reply(r, none));
  }
  return std::nullopt;
}

SimReply ClearLogReply(InstrumentState& s, const SimRequest& r, EventLogRecords& events) {
  if (r.data.size() != 1) return One(CommandDispatcher::NotSupported());
  // The reply repeats only the types acted on, so its length is one byte plus one result for each.
  const std::uint8_t types = r.data[0] & (kDatalogBit | kEventBit);
  Bytes data = {types};
  if ((types & kDatalogBit) != 0) {
    s.datalogRecords.clear();
    data.push_back(kCleared);
  }
  if ((types & kEventBit) != 0) {
    events.clear();
    data.push_back(kCleared);
  }
  return One(CommandDispatcher::Reply(r, data));
}
