// Per-sensor commands of the multi-gas instrument: the installed sensor list, range,
// calibration points, enable status, parameters, dates, intervals, gas ids and custom display
// names. Each addresses the sensor at the current index, which is checked against the six
// positions before a byte is read or sent.
#include <glog/logging.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/multi_gas/multi_gas.h"
#include "protocol/byte_reader.h"
#include "protocol/instrument_id.h"

namespace {

constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::size_t kSensorListHead = 3;  // code, count
constexpr std::size_t kParameterHead = 4;   // code, uint16 mask
constexpr std::size_t kParameterBits = 16;
constexpr std::uint16_t kDateReply = 6;
constexpr std::uint16_t kWideIntervalReply = 6;
constexpr std::uint16_t kNarrowIntervalReply = 4;
constexpr std::uint16_t kGasIdReply = 7;
constexpr std::uint16_t kDisplayNameReplyMin = 5;
constexpr std::uint8_t kGasIdSelector = 3;
// Parameter bits and what they carry.
enum ParameterBit : unsigned {
  kHighAlarm = 0,
  kLowAlarm = 1,
  kStelAlarm = 2,
  kTwaAlarm = 3,
  kSpan = 4,
  kRange = 5,
  kCorrectionFactor = 6,
  kDecimals = 7,
  kUnit = 8,
  kParam9 = 9,
};
constexpr std::uint16_t kStelTwaBits = (1u << kStelAlarm) | (1u << kTwaAlarm);

constexpr CommandStep kSetDisplayNameStep = {0x10015400, "set custom sensor display name"};

bool HasBit(std::uint16_t mask, unsigned bit) { return (mask >> bit) & 1u; }

std::uint32_t AsWire(std::int32_t value) { return static_cast<std::uint32_t>(value); }
std::int32_t FromWire(std::uint32_t value) { return static_cast<std::int32_t>(value); }

}  // namespace

void MultiGas::RegisterSensorCommands() {
  using P = Product;
  using M = MultiGas;
  Bind(0x10000100, &P::SendEmptyRequest, &M::ParseInstalledSensorList);
  Bind(0x10000300, &M::BuildSensorIndexRequest, &M::ParseSensorRange);
  Bind(0x10000500, &M::BuildCalibrationPointRequest, &M::ParseCalibrationPoint);
  Bind(0x10014700, &M::BuildCalibrationPointRequest, &M::ParseCalibrationPoint);
  Bind(0x10004500, &M::BuildSensorIndexRequest, &M::ParseSensorEnableStatus);
  Bind(0x10001B00, &M::BuildGetSensorParametersRequest, &M::ParseSensorParameters);
  Bind(0x10001C00, &M::BuildSetSensorParametersRequest, &M::ParseSetSensorParameters);
  Bind(0x10010100, &M::BuildSensorIndexRequest, &M::ParseSensorCalibrationDate);
  Bind(0x10010200, &M::BuildSetSensorCalibrationDateRequest, &M::ParseSetBacklightResult);
  Bind(0x10014300, &M::BuildSensorIndexRequest, &M::ParseSensorBumpDate);
  Bind(0x10014400, &M::BuildSetSensorBumpDateRequest, &M::ParseSetBacklightResult);
  Bind(0x10012300, &M::BuildSensorIndexRequest, &M::ParseBumpCalInterval);
  Bind(0x10012400, &M::BuildSetBumpCalIntervalRequest, &M::ParseSetBumpCalIntervalResult);
  Bind(0x10011100, &M::BuildGetCalibrationMeasurementGasRequest,
       &M::ParseCalibrationMeasurementGas);
  Bind(0x10011200, &M::BuildSetCalibrationMeasurementGasRequest, &M::ParseSetAlarmModelResult);
  Bind(0x10015300, &M::BuildGetCustomSensorDisplayNameRequest, &M::ParseCustomSensorDisplayName);
  Bind(0x10015400, &M::BuildSetCustomSensorDisplayNameRequest, &M::ParseSetBacklightResult);
}

MultiGasSensorRecord* MultiGas::CurrentSensorRecord(const char* command) {
  if (currentSensor_ < sensors_.size()) return &sensors_[currentSensor_];
  LOG(INFO) << "the sensor index " << int{currentSensor_} << " beyond sensor count "
            << sensors_.size() << " for command " << command;
  return nullptr;
}

bool MultiGas::WriteCustomSensorDisplayNames() {
  if (!displayNamesSupported_) return false;
  bool sent = false;
  bool last = false;
  for (const MultiGasDisplayName& entry : displayNames_) {
    if (entry.channel == MultiGasDisplayName::kUnused) continue;
    currentSensor_ = entry.channel;
    last = ExecuteCommandById(kSetDisplayNameStep.uid) == kProductOk;
    sent = true;
  }
  return sent && last;
}

// ---- send actions ----

std::uint8_t MultiGas::BuildSetSensorParametersRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord("set sensor parameters");
  if (sensor == nullptr) return kProductPackFailed;
  // Sensor, mask and at most eight 4-byte values (bits 6 and 7 send nothing).
  std::uint8_t data[3 + 4 * 8] = {currentSensor_};
  WriteU16Be(data + 1, setParameterMask_);
  const std::int32_t alarms[] = {sensor->highAlarm, sensor->lowAlarm, sensor->stelAlarm,
                                 sensor->twaAlarm,  sensor->span,     sensor->range};
  std::size_t at = 3;
  for (unsigned bit = kHighAlarm; bit <= kRange; ++bit) {
    if (!HasBit(setParameterMask_, bit)) continue;
    WriteU32Be(data + at, AsWire(alarms[bit]));
    at += 4;
  }
  if (HasBit(setParameterMask_, kUnit)) {
    WriteU32Be(data + at, sensor->unit);  // the unit sits in the last two of its four bytes
    at += 4;
  }
  if (HasBit(setParameterMask_, kParam9)) {
    WriteU32Be(data + at, AsWire(sensor->param9));
    at += 4;
  }
  return Transact(index, data, static_cast<std::uint16_t>(at));
}

namespace {

void PutDate(std::uint8_t* at, std::uint16_t year, std::uint8_t month, std::uint8_t day) {
  WriteU16Be(at, year);
  at[2] = month;
  at[3] = day;
}

}  // namespace

std::uint8_t MultiGas::BuildSetSensorCalibrationDateRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord("set sensor calibration date");
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[5] = {currentSensor_};
  PutDate(data + 1, sensor->calibrationYear, sensor->calibrationMonth, sensor->calibrationDay);
  return Transact(index, data, sizeof data);
}

std::uint8_t MultiGas::BuildSetSensorBumpDateRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord("set sensor bump date");
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[5] = {currentSensor_};
  PutDate(data + 1, sensor->bumpYear, sensor->bumpMonth, sensor->bumpDay);
  return Transact(index, data, sizeof data);
}

std::uint8_t MultiGas::BuildSetBumpCalIntervalRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord("set bump/cal interval");
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[5] = {currentSensor_};
  // The width the instrument answered with last decides the width it takes.
  if (wideIntervals_) {
    WriteU16Be(data + 1, sensor->bumpInterval);
    WriteU16Be(data + 3, sensor->calibrationInterval);
    return Transact(index, data, 5);
  }
  data[1] = static_cast<std::uint8_t>(sensor->bumpInterval);
  data[2] = static_cast<std::uint8_t>(sensor->calibrationInterval);
  return Transact(index, data, 3);
}

std::uint8_t MultiGas::BuildSetCalibrationMeasurementGasRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord("set calibration /measurement gas");
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[6] = {currentSensor_, kGasIdSelector};
  WriteU16Be(data + 2, sensor->calibrationGasId);
  WriteU16Be(data + 4, sensor->measurementGasId);
  return Transact(index, data, sizeof data);
}

std::uint8_t MultiGas::BuildSetCustomSensorDisplayNameRequest(int index) {
  std::uint8_t data[1 + MultiGasDisplayName::kNameSize] = {currentSensor_};
  for (const MultiGasDisplayName& entry : displayNames_) {
    if (entry.channel != currentSensor_) continue;
    const std::size_t length = strnlen(entry.name.data(), entry.name.size());
    std::memcpy(data + 1, entry.name.data(), length);
    break;
  }
  return Transact(index, data, sizeof data);
}

// ---- response actions ----

std::uint8_t MultiGas::ParseInstalledSensorList(const std::uint8_t* payload,
                                                std::uint16_t length) {
  if (length < kSensorListHead) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get installed sensor list";
    return kReject;
  }
  // Only as many ids as the record holds and the reply carries.
  const std::size_t count = std::min<std::size_t>(
      {payload[2], sensors_.size(), (length - kSensorListHead) / 2});
  sensorCount_ = static_cast<std::uint16_t>(count);
  hasO2Sensor_ = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t id = ReadU16Be(payload + kSensorListHead + 2 * i);
    installedSensorIds_[i] = id;
    sensors_[i].sensorId = sensors_[i].moduleId = InstrumentId::kBareSensorBase + id;
    if (!hasO2Sensor_ && InstrumentId::IsO2Sensor(sensors_[i].sensorId)) hasO2Sensor_ = 1;
  }
  SetSensorModuleCount(static_cast<std::uint16_t>(count));
  return kAccept;
}

std::uint8_t MultiGas::ParseSensorRange(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 6) {
    LOG(INFO) << "the length of payload is " << length
              << " should be 6 for command get sensor range";
    return kReject;
  }
  sensorRange_ = ReadU32Be(payload + 2);
  return kAccept;
}

std::uint8_t MultiGas::ParseCalibrationPoint(const std::uint8_t* payload, std::uint16_t length) {
  if (length == 12) {
    calibrationPointLow_ = ReadU32Be(payload + 4);
    calibrationPointHigh_ = ReadU32Be(payload + 8);
    return kAccept;
  }
  if (length == 10) {
    // The short form carries the second value in 16 bits.
    calibrationPointLow_ = ReadU32Be(payload + 4);
    calibrationPointHigh_ = ReadU16Be(payload + 8);
    return kAccept;
  }
  LOG(INFO) << "the result data of get calibration point length must equal of 12 or 14!";
  return kReject;
}

std::uint8_t MultiGas::ParseSensorEnableStatus(const std::uint8_t* payload,
                                               std::uint16_t length) {
  MultiGasSensorRecord* sensor = CurrentSensorRecord("get sensor enable status");
  if (sensor == nullptr) return kReject;
  if (length < 3) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 2 for command get sensor enable status";
    return kReject;
  }
  sensor->enabled = payload[2] != 0 ? 1 : 0;
  return kAccept;
}

std::uint8_t MultiGas::ParseSensorParameters(const std::uint8_t* payload, std::uint16_t length) {
  if (length < kParameterHead) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get sensor parameter";
    return kReject;
  }
  MultiGasSensorRecord* sensor = CurrentSensorRecord("get sensor parameter");
  if (sensor == nullptr) return kReject;
  const std::uint16_t mask = ReadU16Be(payload + 2);
  parameterReplyMask_ = mask;
  sensor->parameterMask = mask;
  const std::size_t expected = kParameterHead + 4 * std::size_t(std::popcount(mask));
  if (length != expected) {
    LOG(INFO) << "the length of payload is " << length << " should be " << expected
              << " for command get sensor parameter";
    return kReject;
  }
  std::int32_t* alarms[] = {&sensor->highAlarm, &sensor->lowAlarm, &sensor->stelAlarm,
                            &sensor->twaAlarm,  &sensor->span,     &sensor->range};
  const std::uint8_t* at = payload + kParameterHead;
  for (unsigned bit = 0; bit < kParameterBits; ++bit) {
    if (!HasBit(mask, bit)) continue;
    if (bit <= kRange) {
      *alarms[bit] = FromWire(ReadU32Be(at));
    } else if (bit == kDecimals) {
      sensor->param7 = ReadU16Be(at);
      sensor->decimals = ReadU16Be(at + 2);
    } else if (bit == kUnit) {
      sensor->unit = ReadU16Be(at + 2);
    } else if (bit == kParam9) {
      sensor->param9 = FromWire(ReadU32Be(at));
    }
    at += 4;  // the correction factor and bits 10-15 are carried but not kept
  }
  // These instruments keep no STEL or TWA limit for an oxygen sensor.
  if (feature200_ && InstrumentId::IsO2Sensor(sensor->sensorId)) {
    sensor->parameterMask = static_cast<std::uint16_t>(sensor->parameterMask & ~kStelTwaBits);
  }
  return kAccept;
}

std::uint8_t MultiGas::ParseSensorDate(const std::uint8_t* payload, std::uint16_t length,
                                       bool bump) {
  if (length < kDateReply) {
    LOG(INFO) << "the length of string for get last calibration " << length
              << (bump ? " should be more than 6 for command get last bump"
                       : " should be more than 6 for command get last calibration");
    return kReject;
  }
  MultiGasSensorRecord* sensor = CurrentSensorRecord(bump ? "get last bump" : "get last calibration");
  if (sensor == nullptr) return kReject;
  const std::uint16_t year = ReadU16Be(payload + 2);
  if (bump) {
    sensor->bumpYear = year;
    sensor->bumpMonth = payload[4];
    sensor->bumpDay = payload[5];
  } else {
    sensor->calibrationYear = year;
    sensor->calibrationMonth = payload[4];
    sensor->calibrationDay = payload[5];
  }
  return kAccept;
}

std::uint8_t MultiGas::ParseSensorCalibrationDate(const std::uint8_t* payload,
                                                  std::uint16_t length) {
  return ParseSensorDate(payload, length, false);
}

std::uint8_t MultiGas::ParseSensorBumpDate(const std::uint8_t* payload, std::uint16_t length) {
  return ParseSensorDate(payload, length, true);
}

std::uint8_t MultiGas::ParseBumpCalInterval(const std::uint8_t* payload, std::uint16_t length) {
  if (length != kWideIntervalReply && length != kNarrowIntervalReply) {
    LOG(INFO) << "the length of payload is should be 4 or 6  for command get bump/cal parameter";
    return kReject;
  }
  MultiGasSensorRecord* sensor = CurrentSensorRecord("get bump/cal parameter");
  if (sensor == nullptr) return kReject;
  if (length == kWideIntervalReply) {
    sensor->bumpInterval = ReadU16Be(payload + 2);
    sensor->calibrationInterval = ReadU16Be(payload + 4);
    wideIntervals_ = 1;
  } else {
    sensor->bumpInterval = payload[2];
    sensor->calibrationInterval = payload[3];
    wideIntervals_ = 0;
  }
  return kAccept;
}

std::uint8_t MultiGas::ParseCalibrationMeasurementGas(const std::uint8_t* payload,
                                                      std::uint16_t length) {
  if (length < kGasIdReply) {
    LOG(INFO) << "the length of payload is " << length
              << " should be 7 for command get calibration /measurement gas";
    return kReject;
  }
  MultiGasSensorRecord* sensor = CurrentSensorRecord("get calibration /measurement gas");
  if (sensor == nullptr) return kReject;
  sensor->calibrationGasId = ReadU16Be(payload + 3);
  sensor->measurementGasId = ReadU16Be(payload + 5);
  return kAccept;
}

std::uint8_t MultiGas::ParseCustomSensorDisplayName(const std::uint8_t* payload,
                                                    std::uint16_t length) {
  if (length < kDisplayNameReplyMin) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 5 for command get custom sensor display name";
    return kReject;
  }
  // Entry 0 takes the first name read, entry 1 every later one.
  MultiGasDisplayName& entry =
      displayNames_[displayNames_[0].channel == MultiGasDisplayName::kUnused ? 0 : 1];
  entry.channel = currentSensor_;
  entry.name.fill('\0');
  std::memcpy(entry.name.data(), payload + 2,
              std::min<std::size_t>(length - 2u, entry.name.size()));
  return kAccept;
}
