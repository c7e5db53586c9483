// Request builders and reply parsers of the diffusion multi-gas detector's settings, identity,
// sensors, users and wireless commands. Numbers on the wire are big-endian; replies count from
// the code bytes (data from byte 2, or byte 3 after a sub-command echo). Every length and count
// from the instrument is checked against the reply before a byte is read.
#include <glog/logging.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "model/product/custom_gas_wire.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "protocol/byte_reader.h"
#include "protocol/convert_helper.h"
#include "protocol/instrument_id.h"

namespace {

constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::size_t kSerialChars = 12;
constexpr std::size_t kUserNameReplyMin = 22;
constexpr std::size_t kMaxParameterBits = 16;

bool IsAlnum(std::uint8_t c) { return std::isalnum(c) != 0 && c < 0x80; }

// The set-result rule: 1 accepts, 0 refuses quietly, anything else is logged.
std::uint8_t SetResult(const std::uint8_t* p, std::uint16_t n, std::size_t at, const char* prefix) {
  if (n <= at) {
    LOG(INFO) << prefix << "missing, the length of payload is " << n;
    return kReject;
  }
  if (p[at] == 1) return kAccept;
  if (p[at] != 0) LOG(INFO) << prefix << static_cast<int>(p[at]) << " out of range";
  return kReject;
}

// A one-byte setting at byte 2; short replies are refused with the length line.
bool HasByte2(std::uint16_t n, const char* what) {
  if (n >= 3) return true;
  LOG(INFO) << "the length of " << what << " " << n << " should be more than 3";
  return false;
}

}  // namespace

MultiGasSensorRecord* MulDiffuGas::CurrentSensorRecord() {
  if (currentSensor_ >= kSensorSlots) {
    LOG(INFO) << "the sensor index " << static_cast<int>(currentSensor_) << " beyond sensor slots " << kSensorSlots;
    return nullptr;
  }
  return &sensors_[currentSensor_];
}

std::uint8_t MulDiffuGas::SendOneByte(int index, std::uint8_t value) { return Transact(index, &value, 1); }

// ---- identity ----

std::uint8_t MulDiffuGas::ParseSn(Reply p, std::uint16_t n) {
  if (n < 2 + kSerialChars) {
    LOG(INFO) << "the length of payload is " << n << " should be " << 2 + kSerialChars << " for command get sn";
    return kReject;
  }
  char* sn = MutableProductSn();
  for (std::size_t j = 0; j < kSerialChars; ++j) {
    if (!IsAlnum(p[2 + j])) {
      LOG(INFO) << "the byte " << static_cast<int>(p[2 + j]) << " is invalid to sn";
      return kReject;
    }
    sn[j] = static_cast<char>(p[2 + j]);
  }
  sn[kSerialChars] = '\0';
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetSnRequest(int index) {
  const char* sn = GetProductSn();
  return Transact(index, reinterpret_cast<const std::uint8_t*>(sn),
                  static_cast<std::uint16_t>(strnlen(sn, kSerialNumberSize)));
}

std::uint8_t MulDiffuGas::ParseSetSnResult(Reply p, std::uint16_t n) {
  return SetResult(p, n, 2, "the result data of set sn is ");
}

std::uint8_t MulDiffuGas::ParseSensorSn(Reply p, std::uint16_t n) {
  if (n >= 35) {
    LOG(INFO) << "the length of string for product sn is out of range for command get product sn";
    return kReject;
  }
  if (n <= 2) {
    LOG(INFO) << "the sensor " << static_cast<int>(currentSensor_) << " sn should not be empty";
    return kReject;
  }
  MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (sensor == nullptr) return kReject;
  sensor->serialNumber.fill('\0');
  const std::size_t most = sensor->serialNumber.size() - 1;
  for (std::size_t j = 0; j + 2 < n && p[2 + j] != 0; ++j) {
    if (j == most) {
      LOG(INFO) << "the length of string for product sn is out of range for command get product sn";
      break;
    }
    if (std::isprint(p[2 + j]) == 0 || p[2 + j] >= 0x80) {
      LOG(INFO) << "not printable character " << static_cast<int>(p[2 + j]) << " at payload " << 2 + j
                << " for command get product sn";
      return kReject;
    }
    sensor->serialNumber[j] = static_cast<char>(p[2 + j]);
  }
  return kAccept;
}

std::uint8_t MulDiffuGas::ParseGasLibraryVersion(Reply p, std::uint16_t n) {
  if (n < 3) return kReject;
  const std::uint8_t v = p[2];
  if (v == 7 || v == 9 || v == 10 || v == 11 || v == 12) {
    gasLibraryVersion_ = v;
  } else {
    LOG(INFO) << "the result data of get gas library version is " << static_cast<int>(v) << " out of range";
    gasLibraryVersion_ = 14;
  }
  return kAccept;
}

std::uint8_t MulDiffuGas::ParseRelayGetSubDeviceCount(Reply p, std::uint16_t n) {
  if (n < 5) {
    LOG(INFO) << "the length of payload is " << n << " should be 5 for command get sub device count";
    return kReject;
  }
  subDeviceCount_ = p[4];
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildRelaySetRelayOnRequest(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, currentSubDevice_);
  return Transact(index, data, sizeof data);
}

std::uint8_t MulDiffuGas::ParseRelaySetRelayOn(Reply p, std::uint16_t n) {
  return SetResult(p, n, 3, "the result data of set relay on is ");
}

// ---- one-byte settings ----

std::uint8_t MulDiffuGas::ParseUnitRunningMode(Reply p, std::uint16_t n) {
  if (!HasByte2(n, "get unit running mode")) return kReject;
  runningMode_ = p[2];
  return kAccept;
}
std::uint8_t MulDiffuGas::BuildSetUnitRunningModeRequest(int index) { return SendOneByte(index, runningMode_); }

std::uint8_t MulDiffuGas::ParseAlarmDevice(Reply p, std::uint16_t n) {
  if (!HasByte2(n, "get alarm device")) return kReject;
  alarmDevice_ = p[2];
  return kAccept;
}
std::uint8_t MulDiffuGas::BuildSetAlarmDeviceRequest(int index) { return SendOneByte(index, alarmDevice_); }
std::uint8_t MulDiffuGas::ParseSetAlarmDevice(Reply p, std::uint16_t n) {
  return SetResult(p, n, 2, "the result data of set alarm device is ");
}

std::uint8_t MulDiffuGas::ParseAlarmModel(Reply p, std::uint16_t n) {
  if (!HasByte2(n, "get alarm mode")) return kReject;
  alarmModel_ = p[2];  // stored before the range test
  if (p[2] > 1) {
    LOG(INFO) << "the result data of get alarm mode " << static_cast<int>(p[2]) << " is out of range";
    return kReject;
  }
  return kAccept;
}
std::uint8_t MulDiffuGas::BuildSetAlarmModelRequest(int index) { return SendOneByte(index, alarmModel_); }
std::uint8_t MulDiffuGas::ParseSetAlarmModelResult(Reply p, std::uint16_t n) {
  return SetResult(p, n, 2, "the result data of set alarm mode is ");
}

std::uint8_t MulDiffuGas::ParseBacklightMode(Reply p, std::uint16_t n) {
  if (!HasByte2(n, "get backlight")) return kReject;
  backlightMode_ = p[2];
  if (p[2] >= 3) {
    LOG(INFO) << "the result data of get backlight " << static_cast<int>(p[2]) << " is out of range";
    return kReject;
  }
  return kAccept;
}
std::uint8_t MulDiffuGas::BuildSetBacklightModeRequest(int index) { return SendOneByte(index, backlightMode_); }
std::uint8_t MulDiffuGas::ParseSetBacklightResult(Reply p, std::uint16_t n) {
  return SetResult(p, n, 2, "the result data of set backlight is ");
}

std::uint8_t MulDiffuGas::ParseLcdContrast(Reply p, std::uint16_t n) {
  if (!HasByte2(n, "get lcd contrast")) return kReject;
  lcdContrast_ = p[2];
  if (p[2] > 100) {
    LOG(INFO) << "the result data of get lcd contrast " << static_cast<int>(p[2]) << " is out of range";
    return kReject;
  }
  return kAccept;
}
std::uint8_t MulDiffuGas::BuildSetLcdContrastRequest(int index) { return SendOneByte(index, lcdContrast_); }
std::uint8_t MulDiffuGas::ParseSetLcdContrast(Reply p, std::uint16_t n) {
  return SetResult(p, n, 2, "the result data of set lcd contrast is ");
}

std::uint8_t MulDiffuGas::ParseTemperatureUnit(Reply p, std::uint16_t n) {
  if (!HasByte2(n, "get temperature")) return kReject;
  if (p[2] != 10 && p[2] != 11) {
    LOG(INFO) << "the result data of get temperature is " << static_cast<int>(p[2]) << " out of range";
    return kReject;
  }
  temperatureUnit_ = p[2];
  return kAccept;
}
std::uint8_t MulDiffuGas::BuildSetTemperatureUnitRequest(int index) { return SendOneByte(index, temperatureUnit_); }
std::uint8_t MulDiffuGas::ParseSetTemperatureUnit(Reply p, std::uint16_t n) {
  return SetResult(p, n, 2, "the result data of set temperature configuration is ");
}

std::uint8_t MulDiffuGas::ParsePolicy(Reply p, std::uint16_t n) {
  if (n < 3) {
    LOG(INFO) << "the length of get policy " << n << " should be more than 3";
    return kReject;
  }
  policy_ = p[2];
  policySupported_ = 1;
  return kAccept;
}
std::uint8_t MulDiffuGas::BuildSetPolicyRequest(int index) { return SendOneByte(index, policy_); }

std::uint8_t MulDiffuGas::ParseTimeDisplayFormat(Reply p, std::uint16_t n) {
  if (n < 3) {
    LOG(INFO) << "the length of string for Get time display format " << n << " should be more than 3";
    return kReject;
  }
  timeDisplayFormat_ = p[2];
  return kAccept;
}
std::uint8_t MulDiffuGas::BuildSetTimeDisplayFormatRequest(int index) { return SendOneByte(index, timeDisplayFormat_); }

std::uint8_t MulDiffuGas::ParsePasswordAuthenticateMode(Reply p, std::uint16_t n) {
  if (n < 3) {
    LOG(INFO) << "the length of string for get password authenticate mode " << n << " should be more than 3";
    return kReject;
  }
  passwordAuthMode_ = p[2];
  return kAccept;
}
std::uint8_t MulDiffuGas::BuildSetPasswordAuthenticateModeRequest(int index) {
  return SendOneByte(index, passwordAuthMode_);
}

std::uint8_t MulDiffuGas::ParseConfidenceLedInterval(Reply p, std::uint16_t n) {
  if (n < 3) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get confidence Led interval";
    return kReject;
  }
  confidenceLedInterval_ = p[2];
  return kAccept;
}
std::uint8_t MulDiffuGas::BuildSetConfidenceLedIntervalRequest(int index) {
  return SendOneByte(index, confidenceLedInterval_);
}

std::uint8_t MulDiffuGas::ParseSetPasswordResult(Reply p, std::uint16_t n) {
  return SetResult(p, n, 2, "the result data of set password is ");
}

std::uint8_t MulDiffuGas::ParseSetDefaultConfiguration(Reply p, std::uint16_t n) {
  if (n >= 3 && p[2] != 0 && p[2] != 1) {
    LOG(INFO) << "the result data of set default configuration " << static_cast<int>(p[2]) << " is out of range";
    return kReject;
  }
  return n >= 3 && p[2] == 1 ? kAccept : kReject;
}

// The current language and the others the instrument offers, sorted.
std::uint8_t MulDiffuGas::ParseLanguage(Reply p, std::uint16_t n) {
  languages_.clear();
  if (n <= 2) {
    LOG(INFO) << "the result data of get language is " << n << " out of range";
    return kReject;
  }
  static constexpr std::uint8_t kOnlyDefault[] = {1, 0, 0, 0, 1};
  if (n == 7 && std::equal(std::begin(kOnlyDefault), std::end(kOnlyDefault), p + 2)) {
    language_ = 0;
    languages_.push_back(0);
    return kAccept;
  }
  language_ = p[2];
  languages_.assign(p + 2, p + n);
  std::sort(languages_.begin(), languages_.end());
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetLanguageRequest(int index) { return SendOneByte(index, language_); }

// A refused language puts back the one read, so the view shows what the instrument keeps.
std::uint8_t MulDiffuGas::ParseSetLanguage(Reply p, std::uint16_t n) {
  if (n >= 3 && p[2] == 1) return kAccept;
  if (n >= 3 && p[2] != 0) {
    LOG(INFO) << "the result data of set language is " << static_cast<int>(p[2]) << " out of range";
  }
  language_ = languageRead_;
  return kReject;
}

std::uint8_t MulDiffuGas::ParseFeature(Reply p, std::uint16_t n) {
  if (n < 6) {
    LOG(INFO) << "the length of payload is " << n << " should be 6 for command get feature";
    return kReject;
  }
  feature_ = ReadU32Be(p + 2);
  featureRead_ = 1;
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetFeatureRequest(int index) {
  std::uint8_t data[4];
  WriteU32Be(data, feature_);
  return Transact(index, data, sizeof data);
}

std::uint8_t MulDiffuGas::ParseSetFeature(Reply p, std::uint16_t n) {
  return SetResult(p, n, 2, "the result data of set feature is ");
}

// ---- diagnostic state ----

std::uint8_t MulDiffuGas::ParseDiagnosticGetDiagnosticModeUserInterfaceStat(Reply p, std::uint16_t n) {
  if (n != 4) {
    LOG(INFO) << "the length of get diagnostic enable " << n << " should be equal 4";
    return kReject;
  }
  diagnosticUiState_ = (p[3] == 0 || p[3] == 2) ? 0 : 1;
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildDiagnosticSetDiagnosticModeUserInterfaceStatRequest(int index) {
  return SendOneByte(index, diagnosticUiState_ != 0 ? 3 : 0);
}

std::uint8_t MulDiffuGas::SendDiagnosticAccessCode(int index) { return Product::SendAccessCode(index); }

// ---- sensors ----

// The record keeps four sensors: the count is cut to them and to the ids the reply carries.
std::uint8_t MulDiffuGas::ParseInstalledSensorList(Reply p, std::uint16_t n) {
  if (n < 3) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get installed sensor list";
    return kReject;
  }
  const std::size_t count = std::min<std::size_t>({p[2], kSensorSlots, (n - 3u) / 2});
  sensorCount_ = static_cast<std::uint16_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    installedSensorIds_[i] = ReadU16Be(p + 3 + 2 * i);
    sensors_[i].sensorId = sensors_[i].moduleId = kSensorIdPrefix | installedSensorIds_[i];
  }
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSensorIndexRequest(int index) { return SendOneByte(index, currentSensor_); }

std::uint8_t MulDiffuGas::ParseSensorRange(Reply p, std::uint16_t n) {
  if (n < 6) return kReject;
  sensorRange_ = ReadU32Be(p + 2);
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildCalibrationPointRequest(int index) {
  const std::uint8_t data[2] = {0, calibrationPointIndex_};
  return Transact(index, data, sizeof data);
}

std::uint8_t MulDiffuGas::ParseCalibrationPoint(Reply p, std::uint16_t n) {
  if (n == 12) {
    calibrationPointLow_ = ReadU32Be(p + 4);
    calibrationPointHigh_ = ReadU32Be(p + 8);
    return kAccept;
  }
  if (n == 10) {
    calibrationPointLow_ = ReadU32Be(p + 4);
    calibrationPointHigh_ = ReadU16Be(p + 8);
    return kAccept;
  }
  LOG(INFO) << "the result data of get calibration point length must equal of 12 or 14!";
  return kReject;
}

std::uint8_t MulDiffuGas::ParseSensorEnableStatus(Reply p, std::uint16_t n) {
  MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (n < 3 || sensor == nullptr) return kReject;
  sensor->enabled = p[2] != 0 ? 1 : 0;
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildGetSensorParametersRequest(int index) {
  std::uint8_t data[3] = {currentSensor_};
  WriteU16Be(data + 1, parameterRequestMask_);
  return Transact(index, data, sizeof data);
}

// Stored as received: no mask bit is cleared afterwards, whatever the sensor.
std::uint8_t MulDiffuGas::ParseSensorParameters(Reply p, std::uint16_t n) {
  if (n < 4) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get sensor parameter";
    return kReject;
  }
  MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (sensor == nullptr) return kReject;
  const std::uint16_t mask = ReadU16Be(p + 2);
  parameterReplyMask_ = mask;
  sensor->parameterMask = mask;
  const std::size_t expected = 4 + 4 * static_cast<std::size_t>(std::popcount(mask));
  if (n != expected) {
    LOG(INFO) << "the length of payload is " << n << " should be " << expected << " for command get sensor parameter";
    return kReject;
  }
  const std::uint8_t* at = p + 4;
  for (std::size_t bit = 0; bit < kMaxParameterBits; ++bit) {
    if ((mask >> bit & 1) == 0) continue;
    const std::uint32_t v = ReadU32Be(at);
    switch (bit) {
      case 0: sensor->highAlarm = static_cast<std::int32_t>(v); break;
      case 1: sensor->lowAlarm = static_cast<std::int32_t>(v); break;
      case 2: sensor->stelAlarm = static_cast<std::int32_t>(v); break;
      case 3: sensor->twaAlarm = static_cast<std::int32_t>(v); break;
      case 4: sensor->span = static_cast<std::int32_t>(v); break;
      case 5: sensor->range = static_cast<std::int32_t>(v); break;
      case 7:
        sensor->param7 = ReadU16Be(at);
        sensor->decimals = ReadU16Be(at + 2);
        break;
      case 8: sensor->unit = ReadU16Be(at + 2); break;
      case 9: sensor->param9 = static_cast<std::int32_t>(v); break;
      default: break;  // the correction factor and unknown bits are not kept
    }
    at += 4;
  }
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetSensorParametersRequest(int index) {
  std::uint8_t data[3 + 4 * 8] = {currentSensor_};
  WriteU16Be(data + 1, setParameterMask_);
  const MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (sensor == nullptr) return kProductPackFailed;
  std::size_t at = 3;
  const auto put = [&](int bit, std::uint32_t value) {
    if ((setParameterMask_ >> bit & 1) == 0) return;
    WriteU32Be(data + at, value);
    at += 4;
  };
  put(0, static_cast<std::uint32_t>(sensor->highAlarm));
  put(1, static_cast<std::uint32_t>(sensor->lowAlarm));
  put(2, static_cast<std::uint32_t>(sensor->stelAlarm));
  put(3, static_cast<std::uint32_t>(sensor->twaAlarm));
  put(4, static_cast<std::uint32_t>(sensor->span));
  put(5, static_cast<std::uint32_t>(sensor->range));
  put(8, sensor->unit);  // two zero bytes, then the unit
  put(9, static_cast<std::uint32_t>(sensor->param9));
  const std::uint8_t result = Transact(index, data, static_cast<std::uint16_t>(at));
  (void)Sleep(kSensorWriteSettle);
  return result;
}

std::uint8_t MulDiffuGas::ParseSetSensorParameters(Reply p, std::uint16_t n) {
  return SetResult(p, n, 2, "the result data of set sensor para is ");
}

std::uint8_t MulDiffuGas::ParseSensorCalibrationDate(Reply p, std::uint16_t n) {
  MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (n < 6) {
    LOG(INFO) << "the length of string for get last calibration " << n
              << " should be more than 6 for command get last calibration";
    return kReject;
  }
  if (sensor == nullptr) return kReject;
  sensor->calibrationYear = ReadU16Be(p + 2);
  sensor->calibrationMonth = p[4];
  sensor->calibrationDay = p[5];
  return kAccept;
}

std::uint8_t MulDiffuGas::ParseSensorBumpDate(Reply p, std::uint16_t n) {
  MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (n < 6) {
    LOG(INFO) << "the length of string for get last calibration " << n
              << " should be more than 6 for command get last bump";
    return kReject;
  }
  if (sensor == nullptr) return kReject;
  sensor->bumpYear = ReadU16Be(p + 2);
  sensor->bumpMonth = p[4];
  sensor->bumpDay = p[5];
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetSensorCalibrationDateRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[5] = {currentSensor_};
  WriteU16Be(data + 1, sensor->calibrationYear);
  data[3] = sensor->calibrationMonth;
  data[4] = sensor->calibrationDay;
  return Transact(index, data, sizeof data);
}

std::uint8_t MulDiffuGas::BuildSetSensorBumpDateRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[5] = {currentSensor_};
  WriteU16Be(data + 1, sensor->bumpYear);
  data[3] = sensor->bumpMonth;
  data[4] = sensor->bumpDay;
  return Transact(index, data, sizeof data);
}

std::uint8_t MulDiffuGas::ParseBumpCalInterval(Reply p, std::uint16_t n) {
  MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (n != 4 && n != 6) {
    LOG(INFO) << "the length of payload is should be 4 or 6  for command get bump/cal parameter";
    return kReject;
  }
  if (sensor == nullptr) return kReject;
  if (n == 6) {
    sensor->bumpInterval = ReadU16Be(p + 2);
    sensor->calibrationInterval = ReadU16Be(p + 4);
    wideIntervals_ = 1;
  } else {
    sensor->bumpInterval = p[2];
    sensor->calibrationInterval = p[3];
    wideIntervals_ = 0;
  }
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetBumpCalIntervalRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[5] = {currentSensor_};
  if (wideIntervals_ != 0) {
    WriteU16Be(data + 1, sensor->bumpInterval);
    WriteU16Be(data + 3, sensor->calibrationInterval);
    return Transact(index, data, 5);
  }
  data[1] = static_cast<std::uint8_t>(sensor->bumpInterval);
  data[2] = static_cast<std::uint8_t>(sensor->calibrationInterval);
  return Transact(index, data, 3);
}

std::uint8_t MulDiffuGas::ParseSetBumpCalIntervalResult(Reply p, std::uint16_t n) {
  return SetResult(p, n, 2, "the result data of set bump/cal interval is ");
}

std::uint8_t MulDiffuGas::BuildGetCalibrationMeasurementGasRequest(int index) {
  const std::uint8_t data[2] = {currentSensor_, 3};
  return Transact(index, data, sizeof data);
}

std::uint8_t MulDiffuGas::ParseCalibrationMeasurementGas(Reply p, std::uint16_t n) {
  MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (n < 7 || sensor == nullptr) return kReject;
  sensor->calibrationGasId = ReadU16Be(p + 3);
  sensor->measurementGasId = ReadU16Be(p + 5);
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetCalibrationMeasurementGasRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord();
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[6] = {currentSensor_, 3};
  WriteU16Be(data + 2, sensor->calibrationGasId);
  WriteU16Be(data + 4, sensor->measurementGasId);
  return Transact(index, data, sizeof data);
}

std::uint8_t MulDiffuGas::BuildGetCustomSensorDisplayNameRequest(int index) {
  return SendOneByte(index, currentSensor_);
}

std::uint8_t MulDiffuGas::ParseCustomSensorDisplayName(Reply p, std::uint16_t n) {
  if (n < 5) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 5 for command get custom sensor display name";
    return kReject;
  }
  MultiGasDisplayName& slot =
      displayNames_[0].channel == MultiGasDisplayName::kUnused ? displayNames_[0] : displayNames_[1];
  slot.channel = currentSensor_;
  slot.name.fill('\0');
  // A longer name is cut to the slot, which keeps its terminating zero.
  const std::size_t kept = std::min<std::size_t>(n - 2u, slot.name.size() - 1);
  std::memcpy(slot.name.data(), p + 2, kept);
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetCustomSensorDisplayNameRequest(int index) {
  std::uint8_t data[1 + MultiGasDisplayName::kNameSize + 1] = {currentSensor_};
  for (const MultiGasDisplayName& slot : displayNames_) {
    if (slot.channel != currentSensor_) continue;
    const std::size_t length = strnlen(slot.name.data(), slot.name.size());
    std::memcpy(data + 1, slot.name.data(), length);
    return Transact(index, data, static_cast<std::uint16_t>(1 + length + 1));
  }
  return Transact(index, data, 1);
}

// ---- password and users ----

std::uint8_t MulDiffuGas::ParsePassword(Reply p, std::uint16_t n) {
  if (n < 4) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get password";
    return kReject;
  }
  const std::size_t length = p[2];
  if (n != length + 3) {
    LOG(INFO) << "the length of payload is " << n << " but expect " << length + 3 << " for command get password";
    return kReject;
  }
  if (length > kPasswordSize) {
    LOG(INFO) << "the password length " << length << " beyond password buffer size " << kPasswordSize;
    return kReject;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (!IsAlnum(p[3 + i])) {
      LOG(INFO) << "the byte " << static_cast<int>(p[3 + i]) << " is invalid to password";
      return kReject;
    }
  }
  password_.fill(0);
  std::memcpy(password_.data(), p + 3, length);
  passwordLength_ = static_cast<std::uint8_t>(length);
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetPasswordRequest(int index) {
  if (passwordLength_ > kPasswordSize) {
    LOG(INFO) << "password buffer size " << kPasswordSize << " less than password length "
              << static_cast<int>(passwordLength_) << " in set password";
    return kProductPackFailed;
  }
  std::uint8_t data[1 + kPasswordSize] = {passwordLength_};
  std::memcpy(data + 1, password_.data(), passwordLength_);
  const std::uint8_t result = Transact(index, data, static_cast<std::uint16_t>(1 + passwordLength_));
  std::fill(std::begin(data), std::end(data), 0);
  return result;
}

std::uint8_t MulDiffuGas::ParseCurrentUserNameAndId(Reply p, std::uint16_t n) {
  if (n < 2 + kCurrentUserSize) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get current user name and ID";
    return kReject;
  }
  std::memcpy(currentUser_.data(), p + 2, kCurrentUserSize);
  currentUser_[kCurrentUserSize] = 0;
  return kAccept;
}

// Eight name bytes, then the id right-aligned in ten digits as packed BCD.
std::uint8_t MulDiffuGas::BuildSetCurrentUserNameAndIdRequest(int index) {
  std::array<std::uint8_t, kCurrentUserSize> data{};
  std::memcpy(data.data(), instrumentUserName_.data(), kUserNameChars);
  const std::size_t digits = strnlen(userIdText_.data(), kUserIdDigits);
  std::string padded(kUserIdDigits - digits, '0');
  padded.append(userIdText_.data(), digits);
  const ConvertHelper::BcdField bcd = GetConvertHelper().DigitsToBcd(padded);
  std::copy_n(bcd.begin(), 5, data.begin() + kUserNameChars);
  std::memcpy(currentUser_.data(), data.data(), data.size());
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t MulDiffuGas::ParseInstrumentUserName(Reply p, std::uint16_t n) {
  if (n < kUserNameReplyMin) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 21 for command get instrument user name";
    return kReject;
  }
  instrumentUserName_.fill('\0');
  std::memcpy(instrumentUserName_.data(), p + 2, kUserNameChars);
  return kAccept;
}

// ---- custom gases ----

std::uint8_t MulDiffuGas::BuildGetCustomGasParameterRequest(int index) {
  return SendOneByte(index, currentCustomGas_);
}

std::uint8_t MulDiffuGas::ParseCustomGasParameter(Reply p, std::uint16_t n) {
  if (n < custom_gas_wire::kReplySize) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 69 for command get user gas parameter";
    return kReject;
  }
  if (customGasCount_ >= kCustomGasSlots) {
    LOG(INFO) << "the custom gas count " << static_cast<int>(customGasCount_) << " is already full";
    return kReject;
  }
  CustomGasRecord& gas = customGases_[customGasCount_];
  gas.gasId = static_cast<std::uint16_t>(currentCustomGas_ + 1);
  custom_gas_wire::Decode(std::span<const std::uint8_t, custom_gas_wire::kImageSize>(
                              p + custom_gas_wire::kReplyOffset, custom_gas_wire::kImageSize),
                          gas);
  ++customGasCount_;
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetCustomGasParameterRequest(int index) {
  if (currentCustomGas_ >= kCustomGasSlots) return kProductPackFailed;
  std::array<std::uint8_t, custom_gas_wire::kImageSize> data{};
  custom_gas_wire::Encode(currentCustomGas_, customGases_[currentCustomGas_], data);
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

// ---- time in alarm, display reading ----

std::uint8_t MulDiffuGas::ParseTimeInAlarm(Reply p, std::uint16_t n) {
  if (n < 7) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 6 for command get alarm time";
    return kReject;
  }
  const std::size_t count = p[2];
  if (n != 4 * count + 3) {
    LOG(INFO) << "the length of payload is " << n << " but time field number is " << count
              << " for command get alarm time";
    return kReject;
  }
  for (std::size_t i = 0; i < kTimeInAlarmCount; ++i) timeInAlarm_[i] = i < count ? ReadU32Be(p + 3 + 4 * i) : 0;
  return kAccept;
}

std::uint8_t MulDiffuGas::ParseDisplayReading(Reply p, std::uint16_t n) {
  return ParseDisplayReadingReply(p, n, displayReading_, kDisplayReadingDiffusion) ? kAccept
                                                                                   : kReject;
}

// ---- wireless ----

std::uint8_t MulDiffuGas::ParseWirelessModuleType(Reply p, std::uint16_t n) {
  if (n < 3) return kReject;
  if (p[2] > 7 && p[2] != 0xFF) {
    LOG(INFO) << "the result data of get wireless module is " << static_cast<int>(p[2]) << " out of range";
    wirelessModuleType_ = 0xFF;
    return kReject;
  }
  wirelessModuleType_ = p[2];
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildGetWirelessModuleListRequest(int index) { return SendOneByte(index, channelKind_); }

std::uint8_t MulDiffuGas::ParseWirelessModuleList(Reply p, std::uint16_t n) {
  if (n < 4) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get wireless module list";
    return kReject;
  }
  channelKind_ = p[2];
  wirelessModuleCount_ = p[3];
  if (p[3] == 1 && n >= 5) {
    wirelessChannels_[0] = p[4];
    wirelessChannelIndex_ = 0;
  } else {
    wirelessChannelIndex_ = 0xFF;
  }
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildGetCommunicationChannelRequest(int index) {
  const std::uint8_t data[2] = {channelKind_, wirelessChannelIndex_};
  return Transact(index, data, sizeof data);
}

std::uint8_t MulDiffuGas::ParseCommunicationChannel(Reply p, std::uint16_t n) {
  if (n < 4) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get communication channel";
    return kReject;
  }
  channelKind_ = p[2];
  communicationChannel_ = p[3];
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetCommunicationChannelRequest(int index) {
  const std::uint8_t data[3] = {channelKind_, wirelessChannelIndex_, communicationChannel_};
  return Transact(index, data, sizeof data);
}

// The one set reply that writes the record: its module id byte.
std::uint8_t MulDiffuGas::ParseSetCommunicationChannel(Reply p, std::uint16_t n) {
  if (n < 4) {
    LOG(INFO) << "the length of payload is " << n << " should be 4 for command set communication channel";
    return kReject;
  }
  channelKind_ = p[2];
  return SetResult(p, n, 3, "the result data of set communication channel is ");
}
