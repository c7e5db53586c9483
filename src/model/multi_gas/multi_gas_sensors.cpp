// The pumped multi-gas instrument's own take on the shared sensor commands: the oxygen sensor
// it notes from the installed list, the STEL and TWA limits it drops for oxygen, and its custom
// sensor display names, sent and read as six fixed bytes.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/multi_gas/multi_gas.h"
#include "protocol/instrument_id.h"

namespace {

constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::uint16_t kDisplayNameReplyMin = 5;
constexpr std::uint16_t kStelTwaBits = (1u << 2) | (1u << 3);

constexpr CommandStep kSetDisplayNameStep = {0x10015400, "set custom sensor display name"};

}  // namespace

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

// The list also gives the module positions, and whether an oxygen sensor is among them.
std::uint8_t MultiGas::ParseInstalledSensorList(const std::uint8_t* payload,
                                                std::uint16_t length) {
  const std::uint8_t result = MultiGasProtocol::ParseInstalledSensorList(payload, length);
  if (result != kAccept) return result;
  hasO2Sensor_ = 0;
  for (std::size_t i = 0; i < sensorCount_; ++i) {
    if (InstrumentId::IsO2Sensor(sensors_[i].sensorId)) hasO2Sensor_ = 1;
  }
  SetSensorModuleCount(sensorCount_);
  return kAccept;
}

std::uint8_t MultiGas::ParseSensorParameters(const std::uint8_t* payload, std::uint16_t length) {
  const std::uint8_t result = MultiGasProtocol::ParseSensorParameters(payload, length);
  if (result != kAccept) return result;
  // These instruments keep no STEL or TWA limit for an oxygen sensor.
  MultiGasSensorRecord& sensor = sensors_[currentSensor_];
  if (feature200_ && InstrumentId::IsO2Sensor(sensor.sensorId)) {
    sensor.parameterMask = static_cast<std::uint16_t>(sensor.parameterMask & ~kStelTwaBits);
  }
  return kAccept;
}

// Six name bytes always follow the channel, zero-padded.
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
