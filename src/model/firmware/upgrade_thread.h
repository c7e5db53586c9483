#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgraded_parts.h"
#include "protocol/firmware_package_record.h"

class FirmwareImageWriter;
class FmUnpackager;
class LatchedUpgradeDevice;
class Sleeper;
class UpgradeDevice;
class UpgradeRunSink;

// One firmware upgrade run: loads the package, checks that it lists the attached product before
// any link opens, picks the procedure by the model family of the product id the main window
// passed, prepares the instrument (speed, station relay, running mode and sensor modules) and
// writes each target through the image writer. Runs headless on the upgrade dialog's worker
// thread and always ends with exactly one UpgradeEnded.
class UpgradeThread {
 public:
  struct Settings {
    bool compareVersions = true;  // UpgradeCmpVerFlag
    bool gx900RecordFlag = false;  // GX900_V7.6_RecordFlag
  };

  // attached: the product of the dialog family (may be null); station: the station a docked
  // single-gas instrument is reached through (may be null). One run: each is asked through a
  // loss latch of its own that the run's every request passes.
  UpgradeThread(std::uint32_t productId, UpgradeDevice* attached, UpgradeDevice* station,
                FmUnpackager& packages, Sleeper& sleeper, UpgradeRunSink& sink);
  ~UpgradeThread();
  UpgradeThread(const UpgradeThread&) = delete;
  UpgradeThread& operator=(const UpgradeThread&) = delete;

  void SetSettings(const Settings& settings) { settings_ = settings; }
  // The user's settings.
  static Settings UserSettings();

  // Runs to the end; its last act is the one UpgradeEnded.
  void Run(const std::string& packagePath);
  // After Run: the run left a part of a flash holding half an image, so the instrument may wait
  // in its boot loader.
  bool LeftIncomplete() const { return leftIncomplete_; }

  // The result code a procedure reports through the common end: 0xFFFF when bit 0x10 or 0x20
  // is set, else the code itself.
  static std::uint16_t CommonEnd(std::uint16_t result);

 private:
  struct Outcome {
    std::uint16_t code;
    std::string text;
  };

  Outcome Dispatch(const std::string& packagePath);
  // The package's records, or the outcome that ends the run before a link opens.
  std::optional<Outcome> LoadPackage(const std::string& packagePath);
  std::optional<Outcome> RefuseWithoutOwnImage(const FirmwareImageWriter& writer) const;
  std::optional<Outcome> RefuseUnwritableImages(FirmwareImageWriter& writer) const;
  Outcome UpgradeSingleGas();           // procedure B
  Outcome UpgradeSingleGasOwnLine();
  Outcome UpgradeSingleGasDocked();
  Outcome UpgradeStation();             // procedure C
  // Procedure D's run: what was written decides what the end says.
  struct MultiGasRun {
    std::uint16_t result = 0;
    // The detector's own result; 0 also when it was not reached, a failure when a module's
    // failure stopped the run before it.
    std::uint16_t detector = 0;
    std::string text;
    std::string ownLines;  // the detector's own: a failed write named by its reason
    UpgradedParts parts;
    std::optional<std::uint8_t> modeBefore;  // the running mode the run changed
    std::uint32_t detectorId = 0;            // the detector's own, as the run found it
    // The result of the sensor module in this slot; writer: the one that wrote it, for the
    // reason of a failure.
    void AddModule(std::uint16_t slot, std::uint16_t r) { result |= parts.AddModule(slot, r); }
    void AddModule(std::uint16_t slot, std::uint16_t r, const FirmwareImageWriter& writer);
  };

  Outcome UpgradeMultiGas();            // procedure D
  Outcome UpgradeMultiGas(MultiGasRun& run);
  void RestoreRunningMode(const MultiGasRun& run);
  // The sensor module slots of procedure D; false when a write failed and the run ends.
  bool UpgradeSensorModules(MultiGasRun& run);
  // What the selection of a sensor slot finds: nothing selected, a module the run skips, one
  // that waits in its boot loader, or one running that the package lists.
  enum class SlotFound { kNotSelected, kSkipped, kInBootloader, kRunning };
  SlotFound FindSensorSlot(std::uint16_t slot, std::uint16_t* bits = nullptr);
  void UpgradeSensorSlot(std::uint16_t slot, MultiGasRun& run, bool& failed);
  // The run stops at the module in this slot of count.
  void StopAtModule(std::uint16_t slot, std::uint16_t count, MultiGasRun& run);
  // A slot after the module the run stopped at; whether its relay was switched off.
  bool LookAtUntriedSlot(std::uint16_t slot, MultiGasRun& run);
  Outcome EndMultiGas(MultiGasRun& run);
  Outcome UpgradeGateway();             // procedure E
  // Families 8, 9, 10, 14, 22 and 26.
  Outcome UpgradeFamily(int family, FirmwareImageWriter& writer);
  static void ClearUnreadSensorIds(std::uint16_t& result);
  // The compare texts of procedures D and E for the detector's own bits and an up-to-date
  // module; none for the whole failure values.
  std::string CompareTexts(std::uint16_t result) const;

  bool IsSupported(std::uint32_t id) const;
  // 0x800 with its log line and text; closes the device's port.
  Outcome NotListed(UpgradeDevice& portOwner, std::uint32_t id);
  bool OnOwnLine() const;
  std::optional<Outcome> RefuseUnknownProduct(UpgradeDevice& portOwner, const char* unreadable,
                                              std::uint16_t code);
  std::uint16_t WriteFromBootloader(std::uint32_t id);
  std::optional<std::uint16_t> WriteIfInBootloader();
  void Sleep(std::uint32_t ms);
  int Family() const;

  std::uint32_t productId_;
  std::unique_ptr<LatchedUpgradeDevice> latchedAttached_;
  std::unique_ptr<LatchedUpgradeDevice> latchedStation_;
  UpgradeDevice* attached_;
  UpgradeDevice* station_;
  FmUnpackager& packages_;
  Sleeper& sleeper_;
  UpgradeRunSink& sink_;
  Settings settings_;
  std::string packagePath_;
  std::vector<FirmwarePackageRecord> entries_;
  FirmwareImageWriter* writer_ = nullptr;  // for the run's length
  bool leftIncomplete_ = false;
};
