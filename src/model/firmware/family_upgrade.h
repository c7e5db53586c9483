#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/firmware/upgraded_parts.h"

class FirmwareImageWriter;
class Sleeper;
class UpgradeDevice;

// The upgrade of the family-8 multi-gas, formaldehyde, diffusion multi-gas, photo-ionisation
// and fixed detectors. Every one has the same shape: reach the instrument, write it at once when
// it waits in its boot loader, else prepare it and run the standard procedure, then end with one
// result and text. The families differ only in how they are reached (a station's relay, the
// running mode of a diffusion detector), in what comes before their own image (the running
// mode and the sensor modules behind the relay, whose entries are matched by MCU id) and after
// it (a fixed detector's settings written back). Runs on the upgrade worker's thread.
class FamilyUpgrade {
 public:
  struct Outcome {
    std::uint16_t code;  // as the dialog receives it
    std::string text;
  };

  // station: the station a docked diffusion detector is reached through (may be null).
  FamilyUpgrade(std::uint32_t productId, UpgradeDevice& attached, UpgradeDevice* station,
                FirmwareImageWriter& writer, Sleeper& sleeper, bool compareVersions);

  Outcome UpgradeMultiGas8();
  Outcome UpgradeHchoGas();
  Outcome UpgradeMulDiffuGas();
  Outcome UpgradePidGas();
  Outcome UpgradeFixedGas();

  // The attached product's boot loader image / application image for that MCU id (-1: the
  // entries without one).
  std::uint16_t WriteSpecialImage(int mcuId);
  std::uint16_t WriteNormalImage(int mcuId);
  // The standard procedure for a sensor module that already runs its boot loader.
  std::uint16_t UpgradeSensorInBootloader(int mcuId);

 private:
  enum class Kind { kPlain, kDiffusion, kPid, kFixed };
  struct Run {
    std::uint16_t result = 0;
    std::string text;
    bool upgraded = false;  // the instrument's own image was written
    bool restore = false;   // a fixed detector's settings are to be written back
    std::optional<std::uint8_t> modeBefore;  // the running mode the run changed
    std::uint32_t detectorId = 0;            // the detector's own, as the run found it
    UpgradedParts parts;
  };

  Outcome Upgrade(Kind kind);
  // Hooks of the shape.
  bool Reach(Kind kind, Run& run);
  std::uint16_t WriteFromBootloader(Kind kind);
  void UpgradeRunning(Kind kind, Run& run);
  Outcome End(Kind kind, Run& run);

  void UpgradePlain(Run& run);
  void UpgradeDiffusion(Run& run);
  void UpgradeWithModules(Kind kind, Run& run);
  // The running mode a photo-ionisation detector's modules are upgraded in; nothing when it
  // could not be read or set (the run ends).
  std::optional<std::uint8_t> PrepareRunMode(Run& run);
  void RestoreRunMode(Run& run);
  // Selects the module in this slot and upgrades it; whether the instrument was lost in its pass.
  bool UpgradeModule(std::uint16_t slot, Run& run);
  void UpgradeSelectedModule(std::uint16_t slot, Run& run);
  // The run lost the instrument in the pass of the module in this slot of slots.
  void StopAtLostModule(std::uint16_t slot, std::uint16_t slots, Run& run);
  void AddModuleResult(std::uint16_t slot, std::uint16_t r, Run& run);
  // False when the run ends without the steps after the detector's own image.
  bool UpgradeInstrument(Run& run);
  void RestoreFixedSettings(Run& run);
  // Adds the line of a setting not written back after what the end says of the upgrade.
  void NameNotRestored(unsigned textId, Run& run);
  // Reads the MCU id when the package has an entry that needs it and it is not known yet.
  int McuIdFor(bool needed, bool inBootloader);
  bool BootloaderOlderThan(std::uint32_t id, int mcuId);
  // The end's codes: bit 0x10 (and for some families 0x20) goes out as 0xFFFF.
  static std::uint16_t MapEnd(Kind kind, std::uint16_t result);
  void Sleep(std::uint32_t ms);

  std::uint32_t productId_;
  UpgradeDevice& attached_;
  UpgradeDevice* station_;
  FirmwareImageWriter& writer_;
  Sleeper& sleeper_;
  bool compare_;
};
