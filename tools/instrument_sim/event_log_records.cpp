/*
 * Generates event logs whose contents follow from the record number, so the same maker and count
 * give the same bytes. MakeEventLog picks the record kind and sensor for each number, lets
 * PutAlarm, PutBump or PutCalibration fill the 30-byte payload, and then writes the checksum. The
 * writers share TestGasRaw for gas amounts and PutEventTime for full dates. They write at fixed
 * offsets without bounds checks, so the caller must supply a whole zeroed payload.
 */
#include "event_log_records.h"

#include <algorithm>
#include <iterator>

#include "protocol/byte_reader.h"
#include "protocol/crc.h"

namespace {

constexpr std::size_t kRecordBytes = 32;
constexpr std::uint8_t kHighAlarmCode = 0x71;
constexpr std::uint8_t kBumpKind = 13;
constexpr std::uint8_t kShortDateCalibrationKind = 17;
constexpr std::uint8_t kPassed = 1;
constexpr std::uint16_t kO2Sensor = 0x0003;
constexpr std::uint16_t kLelSensor = 0x0026;

// A test gas as the instrument stores it: O2 in 1e-7 %, LEL in 1/5 %LEL, others in 1/1000 ppm.
std::uint32_t TestGasRaw(std::uint16_t sensorId) {
  if (sensorId == kO2Sensor) return 180000000;  // 18.0 %
  if (sensorId == kLelSensor) return 250;       // 50 %LEL
  return 100000;                                // 100 ppm
}

// Packed BCD of a 10-digit number into 5 bytes.
void PutBcd(std::uint8_t* at, std::uint64_t number) {
  // Fills from the last byte backwards, two digits at a time: 1001 gives 00 00 00 10 01. Digits
  // beyond the tenth are dropped.
  for (int i = 4; i >= 0; --i) {
    const auto low = static_cast<std::uint8_t>(number % 10);
    number /= 10;
    const auto high = static_cast<std::uint8_t>(number % 10);
    number /= 10;
    at[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
}

struct Moment {
  int day;
  int hour;
  int minute;
};

// Records are one minute apart from 08:00 to 19:59 and then move to the next day: record 725 falls
// on day 2 at 08:05. Times repeat after 28 days, that is after 20160 records.
Moment MomentOf(std::size_t i) {
  return {1 + static_cast<int>(i / 720 % 28), 8 + static_cast<int>(i / 60 % 12), static_cast<int>(i % 60)};
}

// Kind 16 or 10: sensor, high alarm for 50 seconds, a peak of twice the test gas, the user.
void PutAlarm(std::uint8_t* payload, std::uint16_t sensorId, Moment at, std::size_t i) {
  WriteU16Be(payload, sensorId);
  payload[2] = kHighAlarmCode;
  PutEventTime(payload + 3, at.day, at.hour, at.minute, 0);
  WriteU32Be(payload + 14, 2 * TestGasRaw(sensorId));
  PutEventTime(payload + 18, at.day, at.hour, at.minute, 50);
  // These five bytes end exactly at the payload's 30th byte, so a longer field here would run into
  // the next record.
  PutBcd(payload + 25, 1001 + i);
}

// Kind 13: a passed bump test of the sensor with its test gas.
void PutBump(std::uint8_t* payload, std::uint8_t sensorIndex, std::uint16_t sensorId, Moment at) {
  PutEventTime(payload, at.day, at.hour, at.minute, 0);
  payload[7] = sensorIndex;
  WriteU16Be(payload + 8, sensorId);
  payload[10] = kPassed;
  WriteU32Be(payload + 11, 95);  // the response, in percent of the test gas
  WriteU32Be(payload + 15, TestGasRaw(sensorId));
}

// Kind 14 or 17: a passed span calibration of the sensor.
void PutCalibration(std::uint8_t* payload, std::uint8_t kind, std::uint8_t sensorIndex, std::uint16_t sensorId,
                    Moment at) {
  // The flag byte and the six-byte date together take the same seven bytes as a full time, which
  // lets both kinds share the offsets from 7 on. The year 25 and month 3 match the date
  // PutEventTime writes.
  if (kind == kShortDateCalibrationKind) {
    payload[0] = 0x01;  // span calibration
    const std::uint8_t shortDate[] = {25, 3, static_cast<std::uint8_t>(at.day), static_cast<std::uint8_t>(at.hour),
                                      static_cast<std::uint8_t>(at.minute), 0};
    std::copy(std::begin(shortDate), std::end(shortDate), payload + 1);
  } else {
    PutEventTime(payload, at.day, at.hour, at.minute, 0);
  }
  payload[7] = sensorIndex;
  WriteU16Be(payload + 8, sensorId);
  payload[10] = kPassed;
  WriteU32Be(payload + 11, 1);
  WriteU32Be(payload + 15, TestGasRaw(sensorId));
  WriteU32Be(payload + 19, 0);
  WriteU32Be(payload + 23, TestGasRaw(sensorId));
}

}  // namespace

void PutEventTime(std::uint8_t* at, int day, int hour, int minute, int second) {
  WriteU16Be(at, 2025);
  at[2] = 3;
  at[3] = static_cast<std::uint8_t>(day);
  at[4] = static_cast<std::uint8_t>(hour);
  at[5] = static_cast<std::uint8_t>(minute);
  at[6] = static_cast<std::uint8_t>(second);
}

std::vector<std::array<std::uint8_t, 32>> MakeEventLog(const EventLogMaker& maker, std::size_t count) {
  // The new records are zeroed, so payload bytes that no writer touches have a fixed value in the
  // checksum.
  std::vector<std::array<std::uint8_t, 32>> records(count);
  const std::size_t turns = maker.alarmKind != 0 ? 3 : 2;
  for (std::size_t i = 0; i < count; ++i) {
    auto& record = records[i];
    std::uint8_t* payload = record.data() + 2;
    // The sensor changes after a full round of kinds, so each gets every kind in turn. With alarms
    // and two sensors, records 0 to 2 belong to the first, 3 to 5 to the second, and 6 returns to
    // the first.
    const std::size_t sensorIndex = maker.sensorIds.empty() ? 0 : i / turns % maker.sensorIds.size();
    const std::uint16_t sensorId = maker.sensorIds.empty() ? 0x0001 : maker.sensorIds[sensorIndex];
    const auto index = static_cast<std::uint8_t>(sensorIndex);
    // Without alarms the remainder 0 or 1 is raised to 1 or 2, which skips the alarm branch.
    const std::size_t turn = i % turns + (turns == 2 ? 1 : 0);
    if (turn == 0) {
      record[0] = maker.alarmKind;
      PutAlarm(payload, sensorId, MomentOf(i), i);
    } else if (turn == 1) {
      record[0] = kBumpKind;
      PutBump(payload, index, sensorId, MomentOf(i));
    } else {
      record[0] = maker.calibrationKind;
      PutCalibration(payload, maker.calibrationKind, index, sensorId, MomentOf(i));
    }
    // Must come after the payload is filled; the kind byte is not covered.
    record[1] = Crc8(payload, static_cast<std::uint16_t>(kRecordBytes - 2));
  }
  return records;
}
