#pragma once

// Event files as instruments leave them on USB disks, for the benchmarks: count alarms (kinds 1,
// 9 and 10 in turn) of a CO sensor in a shuffled time order over three years.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "datalog/datalog_alarm_record.h"
#include "datalog/datalog_parser.h"
#include "datalog/event_certificate_group.h"
#include "datalog/event_file_image.h"
#include "protocol/byte_reader.h"
#include "protocol/crc.h"

inline void PutBenchTime(std::uint8_t* at, int year, int month, int day, int hour) {
  WriteU16Be(at, static_cast<std::uint16_t>(year));
  at[2] = static_cast<std::uint8_t>(month);
  at[3] = static_cast<std::uint8_t>(day);
  at[4] = static_cast<std::uint8_t>(hour);
  at[5] = 0;
  at[6] = 0;
}

// shift moves the shuffle, so that files of one disk differ.
inline std::vector<std::uint8_t> ShuffledAlarmFile(std::uint32_t instrumentId, std::string_view serial, std::size_t count,
                                                   std::size_t shift = 0) {
  std::vector<std::uint8_t> image(18, 0);
  WriteU32Le(image.data(), instrumentId);
  for (std::size_t i = 0; i < 12 && i < serial.size(); ++i) image[4 + i] = static_cast<std::uint8_t>(serial[i]);
  WriteU16Le(image.data() + 16, static_cast<std::uint16_t>(count));
  image.reserve(18 + 32 * count);
  const std::uint8_t kinds[] = {1, 9, 10};
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t p[30] = {};
    WriteU16Be(&p[0], 0x01);
    p[2] = 0x71;
    const std::size_t k = (i * 7919 + shift) % count;  // a stride prime to the count shuffles the days
    const int year = 2022 + static_cast<int>(k % 3);
    const int month = 1 + static_cast<int>(k / 3 % 12);
    const int day = 1 + static_cast<int>(k / 36 % 28);
    const int hour = static_cast<int>(k / 1008 % 22);
    PutBenchTime(&p[3], year, month, day, hour);
    WriteU32Be(&p[14], 52000);
    PutBenchTime(&p[18], year, month, day, hour + 1);
    image.push_back(kinds[i % 3]);
    image.push_back(Crc8(p, static_cast<std::uint16_t>(sizeof p)));
    image.insert(image.end(), p, p + sizeof p);
  }
  return image;
}

// The floor of the alarm lists: an alarm as the parser decodes it, kept in fixed-size fields
// with the index of its file's serial, and the newest-first order as indexes.
struct CompactAlarm {
  std::int64_t startKey;  // EventTimeKey of the start; kNoStart when it is no valid date
  DatalogRawTime stop;
  std::uint8_t eventCode;
  std::uint16_t sensorId;
  std::uint16_t serial;
  std::uint32_t value1;
  std::uint32_t peak;
  std::uint32_t value2;
};
inline constexpr std::int64_t kNoStart = INT64_MIN;

// Decodes the alarms (kinds 1, 9 and 10) of a complete event-file image into alarms.
inline void DecodeCompactAlarms(std::span<const std::uint8_t> image, const DatalogTables& tables, std::uint16_t serial,
                                std::vector<CompactAlarm>& alarms) {
  const std::optional<EventFileImage> file = ReadEventFileImage(image);
  if (!file) return;
  DatalogParser parser(tables);
  parser.SetGasLibrary(&tables.DefaultGasLibrary());
  for (std::size_t i = 0; i < file->Count(); ++i) {
    const std::span<const std::uint8_t> record = file->Record(i);
    if (parser.ParseRecord(record.data(), record.size(), 255) != DatalogParser::kEventDecoded) continue;
    const std::uint8_t kind = parser.GetKind();
    if (kind != 1 && kind != 9 && kind != 10) continue;
    const DatalogAlarmRecord& alarm = parser.GetAlarmRecord();
    DatalogRawTime start{}, stop{};
    alarm.GetTimeField(0, &start);
    alarm.GetTimeField(1, &stop);
    alarms.push_back({EventTimeKey(start).value_or(kNoStart), stop, alarm.GetEventCode(), alarm.GetSensorId(), serial,
                      alarm.GetValue1(), alarm.GetPeak(), alarm.GetValue2()});
  }
}

// Newest first, stable, invalid starts last: the order as indexes into alarms.
inline std::vector<std::uint32_t> NewestFirstOrder(const std::vector<CompactAlarm>& alarms) {
  std::vector<std::uint32_t> order(alarms.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&alarms](std::uint32_t a, std::uint32_t b) { return alarms[a].startKey > alarms[b].startKey; });
  return order;
}
