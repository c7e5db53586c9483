// Sensor modules of a modular multi-gas instrument: each sits behind a relay as a sub device
// and answers the identity commands itself while it is selected. Reading a module's identity
// overwrites the instrument's own id, serial number and version text in the Product base, so
// every operation here puts the instrument's own back before it returns, and ends with the
// relay off so that later commands reach the instrument again.
#include <glog/logging.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "model/multi_gas/multi_gas.h"
#include "protocol/gas_lib.h"
#include "protocol/instrument_id.h"
#include "protocol/sensor_type.h"

namespace {

// Given to a module after the relay has selected it, before the id and version reads send their
// first command.
constexpr auto kModuleSettle = std::chrono::milliseconds(200);
constexpr auto kIdentityRetryPause = std::chrono::milliseconds(10);
constexpr std::uint32_t kSensorIdMask = 0xFFFF;
constexpr std::size_t kDualHalves = 2;
// Module versions keep 15 characters and the terminator.
constexpr std::size_t kModuleVersionChars = MultiGas::kModuleVersionSize - 1;
// Up to and including this version ReadSensorSerialNumbers goes straight to the module scan and
// does not try the installed list.
constexpr const char* kLastScanOnlyFirmware = "0.0.4.6";

constexpr CommandStep kModuleIdentitySteps[] = {{0x10001500, "get product id"},
                                                {0x10001700, "get sn"}};
constexpr CommandStep kProductIdStep = {0x10001500, "get product id"};
constexpr CommandStep kVersionStep = {0x10002300, "get version number"};
constexpr CommandStep kInstalledListStep = {0x10000100, "get installed sensor list"};
constexpr CommandStep kSensorSnStep = {0x10002900, "get sensor SN"};
constexpr CommandStep kCalibrationPointStep = {0x10000500, "get calibration point"};
constexpr CommandStep kCalibrationPoint32Step = {0x10014700, "get calibration point 32 bit"};

// Modules that carry two sensors behind one more relay level.
bool IsDualSensorModule(std::uint32_t id) {
  return id == 0xFFFE0020 || id == 0xFFFE0021 || id == 0xFFFE002E;
}

// The instrument itself answers when the relay did not switch to the module. Bits 12-15 are
// cleared first, so the 0x41xxx ids fall onto the 0x40xxx ranges.
bool IsMultiGasInstrumentId(std::uint32_t id) {
  const std::uint32_t masked = id & InstrumentId::kLookupMask;
  // For example, 0x41003 becomes 0x40003 and falls into the first range, while a sensor id such as
  // 0xFFFE0003 lies outside the three.
  return (masked >= 0x40001 && masked <= 0x40005) || (masked >= 0x40081 && masked <= 0x40084) ||
         (masked >= 0x40EFE && masked <= 0x40F00);
}

// Oxygen sensors and photo-ionisation sensors are calibrated at three points, the others at two.
std::size_t CalibrationPointCount(std::uint32_t sensorId) {
  // Each oxygen id is listed twice, plain and with bit 12 set, because the search below compares
  // complete ids.
  constexpr std::uint32_t kThreePointOxygen[] = {0xFFFE0003, 0xFFFE0013, 0xFFFE001A,
                                                 0xFFFE1003, 0xFFFE1013, 0xFFFE101A};
  if (InstrumentId::IsPidSensor(sensorId)) return 3;
  return std::find(std::begin(kThreePointOxygen), std::end(kThreePointOxygen), sensorId) !=
                 std::end(kThreePointOxygen)
             ? 3
             : 2;
}

// Dotted version texts compared field by field as numbers ("0.0.10.0" is above "0.0.9.9").
bool VersionAtMost(std::string_view version, std::string_view limit) {
  while (!version.empty() || !limit.empty()) {
    auto field = [](std::string_view& text) {
      unsigned value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      (void)ec;
      text.remove_prefix(static_cast<std::size_t>(end - text.data()));
      if (!text.empty() && text.front() == '.') text.remove_prefix(1);
      return value;
    };
    const unsigned a = field(version);
    const unsigned b = field(limit);
    if (a != b) return a < b;
  }
  return true;
}

}  // namespace

// ---- the instrument's own identity ----

MultiGas::InstrumentIdentity MultiGas::KeepInstrumentIdentity() const {
  InstrumentIdentity kept;
  kept.id = GetInstrumentId();
  // The whole field is copied, not just the text, so that the restore brings back the same bytes.
  std::memcpy(kept.serialNumber.data(), GetProductSn(), kept.serialNumber.size());
  std::memcpy(kept.version.data(), GetVersionNumber(), kept.version.size());
  return kept;
}

// Counterpart of KeepInstrumentIdentity. The module operations call it after their last module
// command, since each such reply may overwrite these fields again.
void MultiGas::RestoreInstrumentIdentity(const InstrumentIdentity& kept) {
  SetInstrumentId(kept.id);
  std::memcpy(MutableProductSn(), kept.serialNumber.data(), kept.serialNumber.size());
  std::memcpy(MutableVersionNumber(), kept.version.data(), kept.version.size());
}

// ---- module scan ----

bool MultiGas::ReadModuleIdentity() {
  // The module may still be starting behind the relay: a few quick repeats.
  return ProbeLink([this] {
    // One first try plus LinkRetryCount() repeats: a count of 3 means at most four tries with
    // three pauses of 10 ms.
    for (int attempt = 0; attempt <= LinkRetryCount(); ++attempt) {
      if (attempt > 0) (void)Sleep(kIdentityRetryPause);
      if (RunList(kModuleIdentitySteps)) return true;
    }
    return false;
  });
}

// A position beyond the array is logged and dropped, and the scan goes on. Must be called while
// the module's reply is still in the Product base, as the sensor id and serial number are taken
// from there.
void MultiGas::StoreModulePosition(std::size_t position, std::uint32_t moduleId) {
  if (position >= sensors_.size()) {
    LOG(INFO) << "the sensor position " << position << " beyond sensor count "
              << sensors_.size() << " in scan sensor modules";
    return;
  }
  MultiGasSensorRecord& sensor = sensors_[position];
  // For a single module both ids are the same. For a half of a dual module, moduleId is the id of
  // the carrier and sensorId the one the half itself answered.
  sensor.moduleId = moduleId;
  sensor.sensorId = GetInstrumentId();
  sensor.serialNumber.fill('\0');
  // The last byte is left from the fill above and ends the text.
  std::memcpy(sensor.serialNumber.data(), GetProductSn(), sensor.serialNumber.size() - 1);
}

// Walks the relay with k and fills sensors_ by position; the two drift apart after a dual module,
// which takes two positions. The result tells only whether the final relay off succeeded, not
// whether each module answered.
bool MultiGas::ScanSensorModules() {
  const InstrumentIdentity kept = KeepInstrumentIdentity();
  const std::uint16_t subDevices = subDeviceCount_;
  std::size_t position = 0;
  bool dualMet = false;
  if (encryption_) SetCommandResult(0);
  bool identityLost = false;
  for (std::uint16_t k = 0; k < subDevices && !identityLost; ++k) {
    // Repeats for one reason only, the instrument answering in place of the module; the other
    // branches leave this loop.
    for (int tries = 0;; ++tries) {
      // Selecting works with the full count at this level, while the dual scan lowers the count to
      // 2 for the inner relay.
      subDeviceCount_ = subDevices;
      if (!SelectSensorModule(k)) {
        ++position;  // the position stays empty
        break;
      }
      if (!ReadModuleIdentity()) {
        ++position;
        (void)SetRelayOff();
        identityLost = true;  // the positions read so far stay
        break;
      }
      const std::uint32_t id = GetInstrumentId();
      if (IsMultiGasInstrumentId(id)) {
        (void)SetRelayOff();
        // After the last repeat the module is given up, and its position stays unfilled but
        // counted, so the modules behind it keep their places.
        if (tries < LinkRetryCount()) continue;  // the relay had not switched yet
        ++position;
        break;
      }
      if (IsDualSensorModule(id)) {
        dualMet = true;
        // Advances position itself, by reference, since the module's two halves take one place
        // each.
        ScanDualSensorModule(k, id, position);
      } else {
        StoreModulePosition(position++, id);
        (void)SetRelayOff();
      }
      break;
    }
  }
  const bool relayOff = SetRelayOff() == kProductOk;
  // Comes after the last relay command, when no module can overwrite the identity any more.
  RestoreInstrumentIdentity(kept);
  subDeviceCount_ = subDevices;
  // One dual module adds one position; instruments with two are not covered.
  sensorModuleCount_ = static_cast<std::uint16_t>(subDevices + (dualMet ? 1 : 0));
  return relayOff;
}

void MultiGas::ScanDualSensorModule(std::uint16_t module, std::uint32_t moduleId,
                                    std::size_t& position) {
  // The caller has already selected the module. For each half the count is set to 2 so that the
  // next select addresses the relay inside the module; for the second half the outer module has to
  // be selected again with the full count first.
  const std::uint16_t subDevices = subDeviceCount_;
  for (std::uint8_t half = 0; half < kDualHalves; ++half) {
    if (half > 0) {
      // The relay off after the first half dropped the module too.
      subDeviceCount_ = subDevices;
      if (!SelectSensorModule(module)) continue;
    }
    subDeviceCount_ = kDualHalves;
    if (!SelectSensorModule(half)) continue;
    currentSensor_ = half;
    // An unanswered half is not stored but still takes its position.
    if (ReadModuleIdentity()) StoreModulePosition(position, moduleId);
    ++position;
    (void)SetRelayOff();
  }
  // The caller's loop and later operations need the outer count again.
  subDeviceCount_ = subDevices;
}

// ---- per-module reads ----

bool MultiGas::ReadSensorSerialNumbers() {
  if (VersionAtMost(GetVersionNumber(), kLastScanOnlyFirmware)) return ScanSensorModules();
  // An instrument that refuses the installed list is scanned module by module instead. If it
  // answers, the serial numbers come through the instrument itself, without the relay.
  if (!RunOne(kInstalledListStep.uid)) return ScanSensorModules();
  bool last = true;
  for (std::uint16_t i = 0; i < sensorCount_; ++i) {
    currentSensor_ = static_cast<std::uint8_t>(i);
    // Each sensor is asked whatever the one before answered; the result is that of the last, and
    // true if there is none.
    last = RunOne(kSensorSnStep.uid);
  }
  return last;
}

bool MultiGas::ReadSensorModuleIds() {
  const InstrumentIdentity kept = KeepInstrumentIdentity();
  for (std::uint16_t k = 0; k < subDeviceCount_; ++k) {
    // A module that cannot be selected keeps the sensor id it had.
    if (!SelectSensorModule(k)) continue;
    (void)Sleep(kModuleSettle);
    currentSensor_ = static_cast<std::uint8_t>(k);
    const bool read = RunOne(kProductIdStep.uid);
    (void)SetRelayOff();
    // The id read from the module is still in the Product base after the relay off; the
    // instrument's own returns only after the loop.
    if (read && k < sensors_.size()) sensors_[k].sensorId = GetInstrumentId();
  }
  const bool relayOff = SetRelayOff() == kProductOk;
  RestoreInstrumentIdentity(kept);
  return relayOff;
}

bool MultiGas::ReadSensorModuleVersions() {
  const InstrumentIdentity kept = KeepInstrumentIdentity();
  bool relayOff = true;
  // The smaller of the two bounds the index, so a module count above the size of the array cannot
  // write past it.
  const std::size_t positions = std::min<std::size_t>(sensorModuleCount_, moduleVersions_.size());
  for (std::size_t k = 0; k < positions; ++k) {
    if (!SelectSensorModule(static_cast<std::uint16_t>(k))) continue;
    (void)Sleep(kModuleSettle);
    currentSensor_ = static_cast<std::uint8_t>(k);
    const bool read = RunOne(kVersionStep.uid);
    relayOff = SetRelayOff() == kProductOk;
    if (read) {
      auto& version = moduleVersions_[k];
      // Cleared only once a new version has been read, so a module that does not answer keeps its
      // former text. The fill also supplies the terminator for a text of 15 characters.
      version.fill('\0');
      std::memcpy(version.data(), GetVersionNumber(),
                  strnlen(GetVersionNumber(), kModuleVersionChars));
    }
  }
  RestoreInstrumentIdentity(kept);
  return relayOff;
}

bool MultiGas::ReadModuleCalibrationPoints() {
  const InstrumentIdentity kept = KeepInstrumentIdentity();
  const std::uint16_t subDevices = subDeviceCount_;
  std::size_t position = 0;
  bool last = true;
  for (std::uint16_t k = 0; k < subDevices; ++k) {
    subDeviceCount_ = subDevices;
    if (!SelectSensorModule(k)) continue;
    // The id is needed before the points, because it decides between a dual and a single module
    // and between two and three points.
    if (!RunOne(kProductIdStep.uid)) {
      (void)SetRelayOff();
      continue;
    }
    const std::uint32_t id = GetInstrumentId();
    if (!IsDualSensorModule(id)) {
      // The position moves on only for a module that has answered with its id.
      last = ReadCalibrationPoints(id, position++);
      (void)SetRelayOff();
      continue;
    }
    for (std::uint16_t half = 0; half < kDualHalves; ++half) {
      if (half > 0) {
        subDeviceCount_ = subDevices;
        // The relay off that ended the first half released the outer module too, so it is selected
        // again before the inner relay can be addressed.
        if (!SelectSensorModule(k)) break;
      }
      subDeviceCount_ = kDualHalves;
      if (SelectSensorModule(half) && RunOne(kProductIdStep.uid)) {
        last = ReadCalibrationPoints(GetInstrumentId(), position++);
      }
      (void)SetRelayOff();
    }
    subDeviceCount_ = subDevices;
  }
  // The last pass may have left the inner count of 2 behind, so the full count is put back for the
  // operations that follow.
  subDeviceCount_ = subDevices;
  RestoreInstrumentIdentity(kept);
  return last;
}

// Returns whether the last point was read; an earlier refusal does not show in the result. A
// position beyond the array is logged and gives false.
bool MultiGas::ReadCalibrationPoints(std::uint32_t sensorId, std::size_t position) {
  if (position >= calibrationPoints_.size()) {
    LOG(INFO) << "the sensor position " << position << " beyond sensor count "
              << calibrationPoints_.size() << " in read calibration points";
    return false;
  }
  bool read = false;
  const std::size_t points = CalibrationPointCount(sensorId);
  for (std::size_t i = 0; i < points; ++i) {
    calibrationPointIndex_ = static_cast<std::uint8_t>(i);
    // Older sensors answer the 16-bit form only, newer ones the 32-bit form.
    read = RunOne(kCalibrationPointStep.uid) || RunOne(kCalibrationPoint32Step.uid);
    // The reply passes through the two members, so it is copied out before the next point
    // overwrites them. A refused point keeps the values it had.
    if (read) calibrationPoints_[position][i] = {calibrationPointLow_, calibrationPointHigh_};
  }
  return read;
}

// ---- look-ups by sensor id ----

int MultiGas::FindModuleIndexBySensorId(std::uint16_t sensorId) const {
  // Two passes: an exact id at any position wins over a variant, even if the variant sits further
  // forward. Only the low 16 bits are compared, so 0xFFFE0003 is found as 3.
  const std::size_t positions = std::min<std::size_t>(sensorModuleCount_, sensors_.size());
  for (std::size_t p = 0; p < positions; ++p) {
    if ((sensors_[p].sensorId & kSensorIdMask) == sensorId) return static_cast<int>(p);
  }
  // A sensor of the same kind under another id (a variant) serves as well.
  const std::string_view wanted =
      InstrumentId::GetSensorDescription(InstrumentId::kBareSensorBase + sensorId);
  // Without this an unknown sensor would match the first position whose description is empty too.
  if (wanted.empty()) return -1;
  for (std::size_t p = 0; p < positions; ++p) {
    // After a module scan an entry may hold a module's product id, which is not compared by sensor
    // description.
    if (!InstrumentId::IsBareSensorId(sensors_[p].sensorId)) continue;
    if (InstrumentId::GetSensorDescription(sensors_[p].sensorId) == wanted) {
      return static_cast<int>(p);
    }
  }
  return -1;
}

std::uint16_t MultiGas::GetSensorUnit(std::uint16_t sensorId) const {
  constexpr std::uint16_t kPercentLel = 4;
  constexpr std::uint16_t kPercent = 3;
  constexpr std::uint16_t kPpm = 2;
  const int position = FindModuleIndexBySensorId(sensorId);
  // The unit of the installed sensor, or of a variant of it, goes before the defaults by kind
  // below.
  if (position >= 0) return sensors_[static_cast<std::size_t>(position)].unit;
  const std::uint32_t full = InstrumentId::kBareSensorBase + sensorId;
  if (InstrumentId::IsLelSensor(full)) return kPercentLel;
  if (InstrumentId::IsO2Sensor(full)) return kPercent;
  return kPpm;
}

std::uint16_t MultiGas::GetSensorDecimals(std::uint16_t sensorId) const {
  const std::size_t installed = std::min<std::size_t>(sensorCount_, sensors_.size());
  for (std::size_t i = 0; i < installed; ++i) {
    // Takes exact ids only, without the search for variants that GetSensorUnit makes. If nothing
    // matches, LEL and oxygen sensors get one decimal place and others none.
    if ((sensors_[i].sensorId & kSensorIdMask) == sensorId) return sensors_[i].decimals;
  }
  const std::uint32_t full = InstrumentId::kBareSensorBase + sensorId;
  return InstrumentId::IsLelSensor(full) || InstrumentId::IsO2Sensor(full) ? 1 : 0;
}

std::uint16_t MultiGas::GetSensorGasId(std::uint16_t sensorId) const {
  const std::size_t positions = std::min<std::size_t>(sensorModuleCount_, sensors_.size());
  for (std::size_t p = 0; p < positions; ++p) {
    if ((sensors_[p].sensorId & kSensorIdMask) == sensorId) {
      return sensors_[p].measurementGasId;
    }
  }
  // Reached if no position has the sensor: the gas is then looked up by the sensor type's name,
  // used as a formula, in a library set to its default type.
  GasLib library;
  library.SetDefaultType();
  return library.FindIdByFormula(SensorType::GetName(sensorId));
}

// The rule depends on the kind of sensor, and a kind without a rule is refused. Oxygen and CO2
// values are accepted up to and including 10, with no lower limit.
bool MultiGas::CheckSensorValue(std::uint16_t sensorId, std::int32_t value) const {
  const std::uint32_t full = InstrumentId::kBareSensorBase + sensorId;
  if (InstrumentId::IsO2Sensor(full)) {
    if (value > 10) return false;
    const int position = FindModuleIndexBySensorId(sensorId);
    // If the sensor is installed its stored span must also be above 9; if it is not, the value
    // limit alone decides.
    return position < 0 || sensors_[static_cast<std::size_t>(position)].span > 9;
  }
  if (InstrumentId::IsCo2Sensor(full)) return value < 11;
  if (InstrumentId::IsPidSensor(full)) {
    const std::size_t positions = std::min<std::size_t>(sensorModuleCount_, sensors_.size());
    for (std::size_t p = 0; p < positions; ++p) {
      // A PID value has to equal the param9 of a position with this very id, so parameter 9 must
      // have been read beforehand.
      if ((sensors_[p].sensorId & kSensorIdMask) == sensorId && sensors_[p].param9 == value) {
        return true;
      }
    }
    return false;
  }
  return false;
}

// ---- local setters ----

void MultiGas::SetSensorSerialNumber(const char* text, std::size_t length, std::size_t position) {
  if (position >= sensors_.size()) {
    LOG(INFO) << "the sensor position " << position << " beyond sensor count "
              << sensors_.size() << " in local set sensor sn";
    return;
  }
  auto& field = sensors_[position].serialNumber;
  // The last byte stays the terminator, whatever the length.
  const std::size_t kept = std::min(length, field.size() - 1);
  field.fill('\0');
  // Reads at most kept bytes and stops at a zero, so the text needs no terminator within the given
  // length. A length of 40 is cut to 31 characters in the 32 byte field.
  std::memcpy(field.data(), text, strnlen(text, kept));
}

// Covers the positions counted by sensorCount_; the module variant below differs only in using
// sensorModuleCount_.
void MultiGas::CopyEnabledSensorRecords(std::span<const MultiGasSensorRecord> records) {
  CopyEnabledRecords(records, sensorCount_);
}

void MultiGas::CopyEnabledModuleRecords(std::span<const MultiGasSensorRecord> records) {
  CopyEnabledRecords(records, sensorModuleCount_);
}

void MultiGas::CopyEnabledRecords(std::span<const MultiGasSensorRecord> records,
                                  std::uint16_t positions) {
  std::size_t next = 0;
  const std::size_t count = std::min<std::size_t>(positions, sensors_.size());
  for (std::size_t p = 0; p < count && next < records.size(); ++p) {
    // Records are packed while positions are not: with positions 0 and 2 enabled, the first record
    // goes to 0 and the second to 2. The whole entry is replaced, its enabled flag included, and
    // copying ends when the records run out.
    if (sensors_[p].enabled != 0) sensors_[p] = records[next++];
  }
}
