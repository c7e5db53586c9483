#pragma once

// Datalog sessions and sensor records as the datalog tests build them, and a time zone set for
// one test.
//
//   ScopedZone utc("UTC");
//   gas.GetDatalogSessions().push_back(Session(start, 60, {0x01, 0x03}, {{35000, 209000000}}));
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "datalog/datalog_session_group.h"
#include "model/multi_gas/multi_gas_record.h"

// A session of the sensors (16-bit codes), one row per entry of rows, interval seconds apart
// from start, every row of kind flag.
inline DatalogSessionGroup Session(std::int64_t start, std::uint16_t interval, const std::vector<std::uint16_t>& sensors,
                                   const std::vector<std::vector<std::uint32_t>>& rows, std::uint8_t flag = 0) {
  DatalogSessionGroup session;
  session.interval = interval;
  for (const std::uint16_t id : sensors) session.channels.push_back({id, 2, 0, 0});
  session.samples = DatalogSampleColumns(sensors.size());
  std::int64_t t = start;
  for (const auto& values : rows) {
    session.samples.Append(t, flag, values);
    t += interval;
  }
  return session;
}

// An installed multi-gas sensor of that code.
inline MultiGasSensorRecord Sensor(std::uint16_t id, std::uint16_t unit, std::uint16_t decimals) {
  MultiGasSensorRecord record;
  record.enabled = 1;
  record.sensorId = 0xFFFE0000u | id;
  record.moduleId = record.sensorId;
  record.unit = unit;
  record.decimals = decimals;
  return record;
}

// Sets TZ for the test and puts the old value back.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  std::optional<std::string> saved_;
};
