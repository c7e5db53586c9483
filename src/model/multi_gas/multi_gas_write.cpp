// Writing an edited multi-gas configuration back: the general settings, wireless channel,
// diagnostic state and per-sensor data, the identity steps and serial numbers in factory mode,
// and the serial numbers of sensor modules.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "model/multi_gas/multi_gas.h"
#include "model/product/link_operation.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"

namespace {

constexpr std::uint32_t kUidSetSn = 0x10001800;
constexpr std::uint32_t kUidSetCommunicationChannel = 0x10009B00;
constexpr std::uint32_t kUidSetPolicy = 0x10011E00;
constexpr std::uint32_t kUidSetRtdEnable = 0x10015000;
constexpr std::uint32_t kUidSetFeature = 0x10003C00;
constexpr std::uint32_t kUidGetProductId = 0x10001500;
constexpr std::uint16_t kMaskRange = 0x0020;
constexpr std::uint16_t kMaskDecimalPoint = 0x0080;
constexpr std::uint16_t kMaskStelTwa = 0x000C;
constexpr int kCompactFamily = 8;
constexpr int kFullFamily = 11;

constexpr CommandStep kGasIdStep = {0x10011200, "set gas id"};
constexpr CommandStep kBumpCalStep = {0x10012400, "set bump/cal interval"};
constexpr CommandStep kPumpSpeedStep = {0x10010600, "set pump speed"};
constexpr CommandStep kDatalogIntervalStep = {0x10FFF305, "set datalog interval time"};
// Family 8 ids with this bit keep no datalog interval: it is neither read nor written.
constexpr std::uint32_t kNoDatalogIntervalBit = 0x100;

// Settings family 8 instruments do not have.
constexpr auto kCompactRemovedSettings = JoinSteps(
    kManDownWriteSteps,
    std::to_array<CommandStep>({{0x10012800, "set lcd rotate state"}}));
// Settings family 8 instruments always get.
constexpr CommandStep kCompactAddedSettings[] = {
    {0x10015E00, "set time display format"},
    {0x10015C00, "set password authenticate mode"},
    {kUidSetFeature, "set feature"},
};

bool IsDualSensorModule(std::uint32_t id) {
  return id == 0xFFFE0020 || id == 0xFFFE0021 || id == 0xFFFE002E;
}

// A wireless entry of 0, 7 or 0xFF means no channel to write.
bool HasChannelToWrite(std::uint8_t entry) { return entry != 0 && entry != 7 && entry != 0xFF; }

}  // namespace

void MultiGas::AddStepIfMissing(std::vector<CommandStep>& list, const CommandStep& step) {
  if (!PairListContains(list, step.uid)) PairListAdd(list, step);
}

bool MultiGas::WriteProductIdentity() {
  const LinkOperation operation(*this);
  const std::uint8_t mode0 = ReadRunningMode();
  const bool switched = WriteRunningMode(kConfigurationMode);
  std::uint8_t r = kProductOk;
  const bool written = WriteConfiguration(r);
  // A failed write puts the running mode back too, or the instrument stays unusable.
  // Sent even after the link failed: an instrument that only missed a reply must not stay in
  // configuration mode.
  ProbeLink([&] {
    LeaveConfigurationMode(switched, mode0);
    return true;
  });
  return operation.Result(written && r == kProductOk);
}

bool MultiGas::WriteConfiguration(std::uint8_t& r) {
  const int family = InstrumentIdToFamily(GetInstrumentId());
  if (family == kCompactFamily) return WriteCompactConfiguration(r);
  if (family == kFullFamily && IsFactoryMode()) return WriteFactoryIdentity(r);
  if (family == kFullFamily) return WriteFullConfiguration(r);
  LOG(INFO) << "no configuration write for model family " << family;
  return false;
}

bool MultiGas::WriteCompactConfiguration(std::uint8_t& r) {
  for (const CommandStep& step : kCompactRemovedSettings) {
    PairListRemove(settingsWriteSteps_, step.uid, step.name);
  }
  for (const CommandStep& step : kCompactAddedSettings) AddStepIfMissing(settingsWriteSteps_, step);
  if ((GetInstrumentId() & kNoDatalogIntervalBit) != 0) {
    PairListRemove(settingsWriteSteps_, kDatalogIntervalStep.uid, kDatalogIntervalStep.name);
  }
  // A setting the instrument refused must fail the write, not be hidden by the steps after it.
  r = RunSteps(settingsWriteSteps_);
  if (r != kProductOk) return false;
  if (HasChannelToWrite(wirelessChannels_[0])) {
    r = ExecuteCommandById(kUidSetCommunicationChannel);
    if (r != kProductOk) return false;
  }
  r = WriteDiagnosticUiState();
  if (r != kProductOk) return false;
  if (confidenceLedRead_ != 0) WriteConfidenceLedInterval();
  r = WriteSensorConfiguration();
  return r == kProductOk;
}

bool MultiGas::WriteFactoryIdentity(std::uint8_t& r) {
  r = RunSteps(identityWriteSteps_);
  if (r != kProductOk) return false;
  const auto end = std::find(moduleSlots_.begin(), moduleSlots_.end(), kModuleSlotFree);
  if (end != moduleSlots_.begin() && moduleSlots_[0] == kModuleSlotInstrument) {
    r = ExecuteCommandById(kUidSetSn);
    if (r != kProductOk) return false;
    std::copy(moduleSlots_.begin() + 1, moduleSlots_.end(), moduleSlots_.begin());
  }
  return true;
}

bool MultiGas::WriteFullConfiguration(std::uint8_t& r) {
  if (InstrumentId::IsFourGasPumpModel(GetInstrumentId())) {
    PairListRemove(settingsWriteSteps_, kPumpSpeedStep.uid, kPumpSpeedStep.name);
  } else {
    AddStepIfMissing(settingsWriteSteps_, kPumpSpeedStep);
  }
  r = RunSteps(settingsWriteSteps_);
  // The policy's result must not hide a setting the list could not write.
  if (policySupported_ != 0) {
    const std::uint8_t policy = ExecuteCommandById(kUidSetPolicy);
    if (r == kProductOk) r = policy;
  }
  // Firmware up to 0.0.5.5 refuses some settings it does not have; that is tolerated there.
  if (r != kProductOk && !CompareDottedVersions(GetVersionNumber(), firmwareVersions_[2])) {
    return false;
  }
  if (timeFormatRead_ != 0 && !WriteTimeDisplayFormat()) return false;
  if (passwordAuthModeRead_ != 0 && !WritePasswordAuthenticateMode()) return false;
  if (IsRtdWriteEnabled()) {
    if (rtdEnableSupported_ != 0) r = ExecuteCommandById(kUidSetRtdEnable);
    if (r != kProductOk) return false;
  }
  if (featureRead_ != 0) r = ExecuteCommandById(kUidSetFeature);
  if (r != kProductOk) return false;
  if (HasChannelToWrite(wirelessChannels_[0])) {
    r = ExecuteCommandById(kUidSetCommunicationChannel);
    if (r != kProductOk) return false;
  }
  WriteCustomSensorDisplayNames();
  r = WriteSensorConfiguration();
  if (r != kProductOk) return false;
  r = WriteDiagnosticUiState();
  if (r != kProductOk) return false;
  if (confidenceLedRead_ != 0) WriteConfidenceLedInterval();
  return true;
}

std::uint8_t MultiGas::WriteSensorConfiguration() {
  const int family = InstrumentIdToFamily(GetInstrumentId());
  const std::size_t count = std::min<std::size_t>(
      family == kCompactFamily ? sensorCount_ : sensorModuleCount_, kMaxSensors);
  std::uint8_t r = kProductOk;
  for (currentSensor_ = 0; currentSensor_ < count; ++currentSensor_) {
    const MultiGasSensorRecord& sensor = sensors_[currentSensor_];
    auto mask = static_cast<std::uint16_t>(sensor.parameterMask & ~(kMaskRange | kMaskDecimalPoint));
    if (family == kFullFamily && InstrumentId::IsO2Sensor(sensor.sensorId) && feature200_ != 0) {
      mask = static_cast<std::uint16_t>(mask | kMaskStelTwa);
    }
    setParameterMask_ = mask;
    const bool hasGasId =
        InstrumentId::IsPidSensor(sensor.sensorId) ||
        (InstrumentId::IsLelSensor(sensor.sensorId) && !InstrumentId::IsCh4Sensor3B4B(sensor.sensorId));
    if (hasGasId) {
      AddStepIfMissing(sensorWriteSteps_, kGasIdStep);
    } else {
      PairListRemove(sensorWriteSteps_, kGasIdStep.uid, kGasIdStep.name);
    }
    if (family == kCompactFamily) PairListRemove(sensorWriteSteps_, kBumpCalStep.uid, kBumpCalStep.name);
    r = RunSteps(sensorWriteSteps_);
  }
  return r;
}

// Each module answers get product id and takes a serial number through the instrument's own
// fields; the instrument's identity is given back to the object afterwards.
bool MultiGas::WriteSensorModules(std::uint8_t count) {
  const std::uint32_t id = GetInstrumentId();
  const std::string serial(GetProductSn(), strnlen(GetProductSn(), kSerialNumberSize));
  const std::uint16_t modules = subDeviceCount_;
  const bool written = WriteModuleSerialNumbers(count);
  SetInstrumentId(id);
  SetProductSerial(serial.c_str());
  subDeviceCount_ = modules;
  return written;
}

bool MultiGas::WriteModuleSerialNumbers(std::uint8_t count) {
  const std::uint16_t modules = subDeviceCount_;
  std::uint8_t remaining = count;
  for (std::uint16_t i = 0; i < modules; ++i) {
    SetRelayOff();
    if (!SelectSensorModule(i)) continue;
    ExecuteCommandById(kUidGetProductId);
    if (IsDualSensorModule(GetInstrumentId())) {
      if (WriteDualModuleSlots(i, modules, remaining)) return true;
      subDeviceCount_ = modules;
    } else if (WriteModuleSlots(i, remaining)) {
      return true;
    }
  }
  return false;
}

// Writes every slot entry that names `position`; true once the last wanted entry is written.
bool MultiGas::WriteModuleSlots(std::uint16_t position, std::uint8_t& remaining) {
  std::size_t k = 0;
  while (k < remaining && k < moduleSlots_.size()) {
    if (moduleSlots_[k] != position) {
      ++k;
      continue;
    }
    if (WriteModuleSlot(k, remaining)) return true;
  }
  return false;
}

bool MultiGas::WriteDualModuleSlots(std::uint16_t module, std::uint16_t modules,
                                    std::uint8_t& remaining) {
  for (std::uint16_t half = 0; half < 2; ++half) {
    std::size_t k = 0;
    while (k < remaining && k < moduleSlots_.size()) {
      if (moduleSlots_[k] != module + half) {
        ++k;
        continue;
      }
      SetRelayOff();
      subDeviceCount_ = 2;
      SelectSensorModule(module);
      if (!SelectSensorModule(half)) {
        ++k;
        continue;
      }
      if (WriteModuleSlot(k, remaining)) {
        subDeviceCount_ = modules;
        return true;
      }
    }
  }
  return false;
}

// Sends the serial number of slot k's sensor position, whatever the reply, and drops the slot.
bool MultiGas::WriteModuleSlot(std::size_t k, std::uint8_t& remaining) {
  const std::uint8_t position = moduleSlots_[k];
  if (position < kMaxSensors) {
    const auto& serial = sensors_[position].serialNumber;
    char text[MultiGasSensorRecord::kSerialNumberSize + 1] = {};
    std::memcpy(text, serial.data(), strnlen(serial.data(), serial.size()));
    SetProductSerial(text);
  }
  ExecuteCommandById(kUidSetSn);
  --remaining;
  if (remaining == 0) return true;
  std::copy(moduleSlots_.begin() + static_cast<std::ptrdiff_t>(k) + 1, moduleSlots_.end(),
            moduleSlots_.begin() + static_cast<std::ptrdiff_t>(k));
  moduleSlots_.back() = kModuleSlotFree;
  return false;
}
