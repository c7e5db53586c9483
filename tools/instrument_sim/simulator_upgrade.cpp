// The simulator as a firmware upgrade target beyond its own boot loader: the running mode it
// starts in, and sub devices behind its relay (docked detectors, sensor modules) that have boot
// loaders and flash of their own.
#include <cstdio>
#include <string>

#include "base_commands.h"
#include "protocol/instrument_id.h"
#include "flash_commands.h"
#include "sim_journal.h"
#include "simulator.h"

namespace {

constexpr int kMultiGasFamily = 11;
constexpr int kFixedFamily = 26;
constexpr std::uint32_t kPidModuleId = 0xFFFE0006;  // a photo-ionisation sensor module
constexpr char kFactorySerial[] = "000000000000";

void WriteFlashFile(const std::string& path, const FlashImage& flash) {
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return;
  const bool written = std::fwrite(flash.bytes.data(), 1, flash.bytes.size(), file) == flash.bytes.size();
  if (std::fclose(file) == 0 && written) std::rename(temporary.c_str(), path.c_str());
}

bool Listed(const std::vector<std::uint32_t>& numbers, std::size_t number) {
  for (std::uint32_t n : numbers) {
    if (n == number) return true;
  }
  return false;
}

}  // namespace

void Simulator::SetUpPidModules() {
  if (!options_.subDevices) return;
  state_.pid.subDevices = static_cast<std::uint16_t>(*options_.subDevices);
  RegisterBaseCommands(dockedDispatcher_);
  for (std::uint32_t i = 0; i < *options_.subDevices; ++i) {
    InstrumentState module;
    module.productId = kPidModuleId;
    module.productName = "PID module";
    module.serialNumber = "PIDMODULE00" + std::to_string(i + 1);
    module.versionNumber = "V1.00.00";
    module.accessCode = options_.accessCode;
    module.clock = state_.clock;
    module.inBootloader = Listed(options_.modulesInBootloader, i + 1);
    docked_.push_back(std::move(module));
  }
}

// A fixed detector's controller keeps its settings and its sensor unit's identity in the flash
// the upgrade rewrites: they are back at their factory values until the program writes them.
void Simulator::FlashRewritten() {
  if (InstrumentIdToFamily(state_.productId) != kFixedFamily) return;
  FixedState& fixed = state_.fixed;
  fixed.parameters.fill(0);
  fixed.feature = 0;
  fixed.pumpDuty.clear();
  fixed.pumpThreshold.clear();
  fixed.pumpSttThreshold.clear();
  fixed.heaterSwitchTemperature.clear();
  fixed.region = 0xFF;
  state_.serialNumber = kFactorySerial;
  for (InstrumentState& unit : docked_) unit.serialNumber = kFactorySerial;
  journal_.Write("factory settings");
}

void Simulator::SetUpUpgradeTargets() {
  if (options_.runningMode) state_.runMode = *options_.runningMode;
  if (options_.mcuId) state_.flash.deviceValue = *options_.mcuId;

  const bool multiGasModules =
      options_.moduleBootloaders && InstrumentIdToFamily(state_.productId) == kMultiGasFamily;
  if (multiGasModules && docked_.empty()) {
    // Each module answers for itself while the relay selects it.
    RegisterBaseCommands(dockedDispatcher_);
    for (const SimSensorModule& module : state_.multiGasModules.modules) {
      InstrumentState sensor;
      sensor.productId = module.productId;
      sensor.productName = "Sensor module";
      sensor.serialNumber = module.serialNumber;
      sensor.versionNumber = module.version;
      sensor.accessCode = options_.accessCode;
      sensor.clock = state_.clock;
      sensor.inBootloader = Listed(options_.modulesInBootloader, docked_.size() + 1);
      docked_.push_back(std::move(sensor));
    }
  }
  if (docked_.empty()) return;
  RegisterFlashCommands(dockedDispatcher_);
  for (std::size_t i = 0; i < docked_.size(); ++i) {
    InstrumentState& sub = docked_[i];
    ApplyFlashOptions(sub.flash);
    if (i < options_.moduleMcuIds.size()) sub.flash.deviceValue = options_.moduleMcuIds[i];
    // Its boot loader is unlocked with the same code as the instrument it sits behind.
    if (!sub.accessCode) sub.accessCode = options_.accessCode;
  }
  subFlashDumps_ = true;
}

void Simulator::DumpFlash() {
  if (options_.flashDumpPath.empty()) return;
  WriteFlashFile(options_.flashDumpPath, state_.flash);
  if (!subFlashDumps_) return;
  for (std::size_t i = 0; i < docked_.size(); ++i) {
    WriteFlashFile(options_.flashDumpPath + ".sub" + std::to_string(i + 1), docked_[i].flash);
  }
}
