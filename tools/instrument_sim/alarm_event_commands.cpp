#include "alarm_event_commands.h"

#include <algorithm>

#include "command_dispatcher.h"
#include "event_log_records.h"
#include "reply_bytes.h"
#include "protocol/byte_reader.h"
#include "protocol/crc.h"

namespace {

constexpr std::uint8_t kAlarmEventType = 0x02;
constexpr std::uint8_t kAlarmKind = 1;
constexpr std::size_t kRecordBytes = 32;
constexpr std::uint8_t kHighAlarmCode = 0x71;
constexpr std::uint8_t kLowAlarmCode = 0x73;
// A reply of get log alarm event data carries at most this many events (one packet).
constexpr std::size_t kMostEventsPerReply = 100;

// Request: uint32 first event, uint16 how many. Reply: uint16 n, then n records.
SimReply GetAlarmEvents(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 6) return One(CommandDispatcher::NotSupported());
  const std::uint32_t first = ReadU32Be(r.data.data());
  const std::uint16_t asked = ReadU16Be(r.data.data() + 4);
  const auto& events = s.alarmEvents.events;
  const std::size_t left = first < events.size() ? events.size() - first : 0;
  const std::size_t n = std::min({left, std::size_t{asked}, kMostEventsPerReply});
  Bytes data;
  AppendU16(data, static_cast<std::uint16_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const auto& record = events[first + i];
    data.insert(data.end(), record.begin(), record.end());
  }
  return One(CommandDispatcher::Reply(r, data));
}

// Request: type mask. Reply: the types present of those asked, one uint32 count each.
SimReply GetRecordCount(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 1) return One(CommandDispatcher::NotSupported());
  const std::uint8_t present = r.data[0] & kAlarmEventType;
  Bytes data = {present};
  if (present != 0) AppendU32(data, static_cast<std::uint32_t>(s.alarmEvents.events.size()));
  return One(CommandDispatcher::Reply(r, data));
}

// Request: type (2), uint32 record index, count, 0. Reply: c, two reserved bytes, c records.
SimReply GetLogData(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 7 || r.data[0] != kAlarmEventType) {
    return One(CommandDispatcher::NotSupported());
  }
  const std::uint32_t index = ReadU32Be(r.data.data() + 1);
  const auto& events = s.alarmEvents.events;
  const bool have = r.data[5] > 0 && index < events.size();
  Bytes data = {static_cast<std::uint8_t>(have ? 1 : 0), 0x00, 0x00};
  if (have) data.insert(data.end(), events[index].begin(), events[index].end());
  return One(CommandDispatcher::Reply(r, data));
}

// Request: type mask. Reply: the types cleared (bits 0 and 1), one result byte each.
SimReply ClearDatalog(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 1) return One(CommandDispatcher::NotSupported());
  const std::uint8_t types = r.data[0] & 0x03;
  Bytes data = {types};
  if ((types & 0x01) != 0) data.push_back(1);  // no records of type 1 to clear
  if ((types & kAlarmEventType) != 0) {
    s.alarmEvents.events.clear();
    data.push_back(1);
  }
  return One(CommandDispatcher::Reply(r, data));
}

}  // namespace

std::vector<AlarmEventStore::Record> MakeAlarmEvents(std::size_t count) {
  // Framed kind-1 alarms of sensor 1 that decode: High and Low by turns, one a day from
  // 1 March 2025 at 08:MM:00 (MM the index), lasting 60 + i seconds, peaks 50 ppm + i ppm.
  std::vector<AlarmEventStore::Record> events(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto& record = events[i];
    std::uint8_t* payload = record.data() + 2;
    WriteU16Be(payload, 0x0001);
    payload[2] = i % 2 == 0 ? kHighAlarmCode : kLowAlarmCode;
    const int day = 1 + static_cast<int>(i % 28);
    const int minute = static_cast<int>(i % 60);
    const int lasting = 60 + static_cast<int>(i % 1000);
    PutEventTime(payload + 3, day, 8, minute, 0);
    WriteU32Be(payload + 14, static_cast<std::uint32_t>(50000 + 1000 * (i % 1000)));
    const int endSecond = lasting % 60;
    const int endMinute = minute + lasting / 60;
    PutEventTime(payload + 18, day, 8 + endMinute / 60, endMinute % 60, endSecond);
    record[0] = kAlarmKind;
    record[1] = Crc8(payload, static_cast<std::uint16_t>(kRecordBytes - 2));
  }
  return events;
}

void RegisterAlarmEventCommands(CommandDispatcher& d) {
  d.Register(0x0011, std::nullopt, GetAlarmEvents);
  d.Register(0xFFF3, 0x00, GetRecordCount);
  d.Register(0xFFF3, 0x01, GetLogData);
  d.Register(0xFFF3, 0x02, ClearDatalog);
}
