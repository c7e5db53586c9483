/*
 * Builds the text of one simulated station test: a name and a report body. The test index alone
 * decides kind and outcome, and the family picks the report layout and detector model. Nothing is
 * random or kept between calls, so equal arguments under the same time zone give the same record.
 * The body is appended strictly in report order, with the small helpers each returning finished
 * lines.
 */
#include "station_record_text.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr std::size_t kBumpEvery = 2;  // even tests are bump tests
// Of every four tests, the third and fourth fail.
constexpr std::size_t kFailCycle = 4;
constexpr std::size_t kFailFrom = 2;
// Counted as 365 days, so a span holding 29 February ends one calendar day earlier: a test on
// 2027-12-14 gives 2028-12-13.
constexpr std::time_t kBottleLife = 365 * 24 * 60 * 60;

// Readings are fixed text, the same whether the sensor passes or fails; only the result line
// differs.
struct SensorLine {
  const char* sensorType;
  const char* spanGas;
  const char* reading;
};

// The sensors of a multi-sensor report; the last fails a failed test.
constexpr SensorLine kSensors[] = {
    {"CO ppm", "CO", "98"},
    {"O2 %VOL", "O2", "18.1"},
    {"LEL %LEL", "CH4", "49"},
};

// The format must take six ints when withTime is set and three when not, since the compiler can't
// check a format passed in as a variable. The longest form used, "2026-12-14 08:09:10", is 19
// characters and fits the buffer.
std::string Format(const char* format, const std::tm& t, bool withTime) {
  char text[32];
  if (withTime) {
    std::snprintf(text, sizeof text, format, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  } else {
    std::snprintf(text, sizeof text, format, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  }
  return text;
}

// Uses the process's time zone, so the same testTime prints differently under another TZ.
// localtime_r fills the caller's own struct instead of the shared one of localtime.
std::tm Local(std::time_t time) {
  std::tm t{};
  localtime_r(&time, &t);
  return t;
}

bool IsSingleSensorFamily(int family) { return family == 5 || family == 7; }

std::string DetectorModel(int family) {
  if (IsSingleSensorFamily(family)) return "GX600";
  return family == 12 ? "GX900" : "GX920";
}

std::string Line(const std::string& item) { return item + "\r\n"; }

std::string ResultLine(bool bump, bool passed) {
  return Line(std::string(bump ? "Bump result:" : "Calibration result:") + (passed ? "Pass" : "Fail"));
}

// One sensor's section of a multi-sensor report, closed by its result.
std::string SensorSection(std::size_t sensor, std::size_t index, bool bump, bool passed) {
  const SensorLine& line = kSensors[sensor];
  char serial[24];
  std::snprintf(serial, sizeof serial, "S%zu-%06zu", sensor + 1, index + 1);
  return Line("Sensor " + std::to_string(sensor + 1) + "#") + Line(std::string("SN:") + serial) +
         Line(std::string("Sensor type:") + line.sensorType) + Line(std::string("Span gas:") + line.spanGas) +
         Line("Air count 1024") + Line("Air reading 0") + Line("Span count 2048") +
         Line(std::string("Sensor reading:") + line.reading) + ResultLine(bump, passed);
}

// The bottles as the station's default inlets hold them: a single-sensor station has one.
std::string Bottles(bool singleSensor, const std::string& expiry) {
  std::string text = Line("Gas bottle lot:LOT-A1") + Line("Gas expiry date:" + expiry);
  if (singleSensor) return text + Line("Gas info:CO 100 H2S 25");
  return text + Line("Gas info:CO 100 CH4 50") + Line("Gas bottle lot:LOT-B2") + Line("Gas expiry date:" + expiry) +
         Line("Gas info:O2 18");
}

}  // namespace

StationRecordText MakeStationRecordText(std::size_t index, int family, const std::string& stationSerial,
                                        std::time_t testTime) {
  const bool bump = index % kBumpEvery == 0;
  const bool passed = index % kFailCycle < kFailFrom;
  const std::tm when = Local(testTime);
  const std::string result = passed ? "Pass" : "Fail";
  const bool singleSensor = IsSingleSensorFamily(family);

  StationRecordText record;
  char label[16];
  // The label counts from 0 but the serials from 1: index 0 gives TEST000000, detector
  // DT0000000001 and first sensor S1-000001.
  std::snprintf(label, sizeof label, "TEST%06zu", index);
  record.name = std::string(label) + (bump ? "_BUMP_" : "_CAL_") + Format("%04d%02d%02d_%02d%02d%02d", when, true);

  char detectorSerial[16];
  std::snprintf(detectorSerial, sizeof detectorSerial, "DT%010zu", index + 1);
  std::string& text = record.body;
  text = Line("SN:" + stationSerial) + Line("Firmware ver:1.02") + Line("Test location:Bench") +
         Line("Time:" + Format("%04d-%02d-%02d %02d:%02d:%02d", when, true));
  // Single-sensor reports capitalise their overall result; both kinds give it ahead of the
  // detector and its sensors.
  text += singleSensor ? Line((bump ? "Bump Result:" : "Calibration Result:") + result) : ResultLine(bump, passed);
  text += Line("Detector info") + Line("Model:" + DetectorModel(family)) + Line(std::string("SN:") + detectorSerial) +
          Line("Firmware ver:2.10") + Line("Buzzer:Pass") + Line("Led:Pass");
  const std::string expiry = Format("%04d-%02d-%02d", Local(testTime + kBottleLife), false);
  // This layout has no result line of its own, so a failed test shows only in the overall result
  // above.
  if (singleSensor) {
    text += Line("Sensor type:CO") + Line("Air count 1024") + Line("Air reading 0") + Line("Span count 2048") +
            Line("Sensor reading:98");
  } else {
    constexpr std::size_t kSensorCount = std::size(kSensors);
    // With passed false, s = 0 and 1 still pass and s = 2 fails, which agrees with the overall
    // Fail.
    for (std::size_t s = 0; s < kSensorCount; ++s) text += SensorSection(s, index, bump, passed || s + 1 < kSensorCount);
  }
  text += Bottles(singleSensor, expiry);
  return record;
}
