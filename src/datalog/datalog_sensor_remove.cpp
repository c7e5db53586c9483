/*
 * Wraps the shared sensor event parsing and field texts with log lines that say why a removal
 * record was refused or a field could not be given. Parse leaves the checking to the base class
 * and only translates its return code into a message, passing the code on unchanged. GetFieldText
 * checks the stored time and the index before handing over to the base class.
 */
#include "datalog/datalog_sensor_remove.h"

#include <glog/logging.h>

namespace {

constexpr int kFieldCount = 4;

// Log wording of each date-time field that CheckRtcRecord can name (codes 1 to 6).
const char* TimeFieldWord(int code) {
  static constexpr const char* kWords[] = {"year", "month", "date", "hour", "minute", "second"};
  return code >= 1 && code <= 6 ? kWords[code - 1] : nullptr;
}

// The code must be 1 to 6, as it indexes the array directly; LogBadTime calls this only after
// TimeFieldWord has returned a word.
int TimeFieldValue(const DatalogDateTime& t, int code) {
  const int values[] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
  return values[code - 1];
}

void LogBadTime(const DatalogRawTime& raw, int code, const char* which) {
  if (const char* word = TimeFieldWord(code)) {
    LOG(INFO) << "the " << word << " of " << which << " is " << TimeFieldValue(ToDateTime(raw), code)
              << " out of range";
  } else {
    LOG(INFO) << "the result of check_time_valid is " << code << " out of range";
  }
}

}  // namespace

int DatalogSensorRemoveRecord::Parse(const std::uint8_t* payload, std::size_t length) {
  const int code = DatalogSensorEventRecord::Parse(payload, length);
  switch (code) {
    case 1:
      LOG(INFO) << "the length of sensor remove record is " << length << " not "
                << kEventPayloadLength;
      break;
    case 2:
      // The base class returns code 2 before storing the time, so Time() would still give the
      // earlier value; the payload is read again instead.
      LogBadTime(ReadRawTime(payload), static_cast<int>(FailedValue()), "start time");
      break;
    case 3:
      LOG(INFO) << "the sensor index " << FailedValue() << " in sensor remove record is invalid";
      break;
    case 4:
      LOG(INFO) << "the sensor id " << FailedValue() << " in sensor remove record is invalid";
      break;
    case 5:
      LOG(INFO) << "the byte " << FailedValue() << " is invalid to sn in sensor remove record";
      break;
    default:
      break;
  }
  return code;
}

std::string DatalogSensorRemoveRecord::GetFieldText(int index) const {
  if (const int bad = CheckRtcRecord(Time()); bad != 0) {
    LogBadTime(Time(), bad, "rtc");
    return {};
  }
  if (index < 0 || index >= kFieldCount) {
    LOG(INFO) << "the index of get field value string is " << index << " beyond field number "
              << kFieldCount;
    return {};
  }
  return DatalogSensorEventRecord::GetFieldText(index);
}
