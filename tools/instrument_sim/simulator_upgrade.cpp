// The simulator as a firmware upgrade target beyond its own boot loader: the running mode it
// starts in, and sub devices behind its relay (docked detectors, sensor modules) that have boot
// loaders and flash of their own.
#include <cstdio>
#include <string>

#include "base_commands.h"
#include "protocol/instrument_id.h"
#include "flash_commands.h"
#include "simulator.h"

namespace {

constexpr int kMultiGasFamily = 11;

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

void Simulator::SetUpUpgradeTargets() {
  if (options_.runningMode) state_.runMode = *options_.runningMode;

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
  for (InstrumentState& sub : docked_) {
    ApplyFlashOptions(sub.flash);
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
