#include "model/firmware/family_upgrade.h"

#include <glog/logging.h>

#include <chrono>

#include "model/firmware/firmware_image_writer.h"
#include "model/firmware/own_image_upgrade.h"
#include "model/firmware/upgrade_device.h"
#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_target.h"
#include "model/firmware/upgrade_text.h"
#include "platform/sleeper.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"
#include "protocol/value_codec.h"

namespace ur = upgrade_result;
using namespace upgrade_text;

namespace {

constexpr unsigned kTextSettingsNotRestored = 229;
constexpr unsigned kTextSensorNotRestored = 230;

constexpr std::uint32_t kRelayOffWaitMs = 30;
constexpr std::uint32_t kModuleSwitchWaitMs = 50;
constexpr std::uint32_t kModuleUpgradedWaitMs = 3000;
constexpr std::uint32_t kRestartWaitMs = 3000;
constexpr std::uint8_t kVersionLower = 2;
constexpr std::uint8_t kModePoweredOff = 7;
constexpr std::uint8_t kModeUpgrade = 8;

// The lines that name what the standard procedure did with the instrument's own image: those of
// an image its package lacks, else the line of its result; none for the codes the dialog names
// itself.
std::string ResultLines(const OwnImageUpgrade& own) {
  if (!own.lines.empty()) return own.lines;
  switch (own.result) {
    case ur::kSuccess: return Line(kTextUpgraded);
    case ur::kNoVersion: return Line(kTextNoVersion);
    case ur::kUpToDate: return Line(kTextUpToDate);
    case ur::kWrongVersion: return Line(kTextNotForDevice);
    default: return {};
  }
}

}  // namespace

FamilyUpgrade::FamilyUpgrade(std::uint32_t productId, UpgradeDevice& attached,
                             UpgradeDevice* station, FirmwareImageWriter& writer,
                             Sleeper& sleeper, bool compareVersions)
    : productId_(productId),
      attached_(attached),
      station_(station),
      writer_(writer),
      sleeper_(sleeper),
      compare_(compareVersions) {}

FamilyUpgrade::Outcome FamilyUpgrade::UpgradeMultiGas8() { return Upgrade(Kind::kPlain); }
FamilyUpgrade::Outcome FamilyUpgrade::UpgradeHchoGas() { return Upgrade(Kind::kPlain); }
FamilyUpgrade::Outcome FamilyUpgrade::UpgradeMulDiffuGas() { return Upgrade(Kind::kDiffusion); }
FamilyUpgrade::Outcome FamilyUpgrade::UpgradePidGas() { return Upgrade(Kind::kPid); }
FamilyUpgrade::Outcome FamilyUpgrade::UpgradeFixedGas() { return Upgrade(Kind::kFixed); }

void FamilyUpgrade::Sleep(std::uint32_t ms) {
  sleeper_.SleepFor(std::chrono::milliseconds(ms), nullptr);
}

// ---- the shared shape ----

FamilyUpgrade::Outcome FamilyUpgrade::Upgrade(Kind kind) {
  Run run;
  run.detectorId = attached_.Target().GetAttachedProductId();
  run.parts.SetDetectorName(DetectorName(run.detectorId));
  if (kind == Kind::kDiffusion) run.result = ur::kFailed;
  if (!Reach(kind, run)) return End(kind, run);
  if (attached_.Target().IsInBootloader()) {
    LOG(INFO) << "Device in bootloader. perform upgrade.";
    const std::uint16_t r = WriteFromBootloader(kind);
    run.result = ur::RefusedWithoutImage(r);
    attached_.ClosePort();
    // A fixed detector's rewritten flash holds its settings at their factory values.
    run.upgraded = writer_.RunChangedFlash();
    run.restore = kind == Kind::kFixed && run.upgraded;
    run.parts.SetDetectorWritten(r == ur::kSuccess);
    if (r == ur::kNoImage) {
      run.text = Line(kTextNotSupported);
    } else if (run.restore) {
      // The write-back's lines follow: the write's own reason goes first, as it would alone.
      if (const std::string failure = FailureText(writer_, r); !failure.empty()) run.text = failure + "\n";
    }
  } else {
    UpgradeRunning(kind, run);
    RestoreRunMode(run);
  }
  if (run.restore) {
    RestoreFixedSettings(run);
    attached_.ClosePort();
  }
  if (kind == Kind::kFixed) attached_.EndWriteBack(writer_.RunChangedFlash());
  return End(kind, run);
}

// A docked diffusion detector is switched onto the station's line first; a relay that does not
// switch would leave the station itself answering in its place.
bool FamilyUpgrade::Reach(Kind kind, Run& run) {
  if (kind != Kind::kDiffusion) {
    attached_.OpenPort();
    return true;
  }
  if (station_ == nullptr) return true;  // its boot loader probe opens the link itself
  station_->OpenPort();
  station_->SetRelayOff();
  if (!station_->SetRelayOn(static_cast<std::uint16_t>(productId_ & 0xFFFF))) {
    LOG(ERROR) << "can't relay to " << productId_;
    station_->ClosePort();
    run.result = ur::kRelayFailed;
    return false;
  }
  return true;
}

// An instrument waiting in its boot loader is written without version checks.
std::uint16_t FamilyUpgrade::WriteFromBootloader(Kind kind) {
  UpgradeTarget& target = attached_.Target();
  if (kind == Kind::kPid || kind == Kind::kFixed) {
    // Answering in its boot loader, a fixed detector cannot show who it is: whose held settings
    // it gets back is settled before anything changes it.
    if (attached_.ReadProductId() && kind == Kind::kFixed) attached_.ChooseHeldSettings();
    const std::uint32_t id = target.GetAttachedProductId();
    const bool hasMcu = writer_.HasMcuEntry(id);
    const int mcuId = McuIdFor(hasMcu, false);
    const int specialMcu = hasMcu ? mcuId : -1;
    // Its boot loader image is not written before an image the package does not hold.
    if (!writer_.HasImage(id, mcuId)) return ur::kNoImage;
    if (writer_.HasSpecialEntry(id, specialMcu)) {
      if (!compare_ || BootloaderOlderThan(id, specialMcu)) {
        const std::uint16_t r = WriteSpecialImage(mcuId);
        if (writer_.RunEndsAfterBootloaderPass(r)) return r;
      }
    } else {
      target.RunApp();
    }
    return WriteNormalImage(mcuId);
  }
  if (kind == Kind::kDiffusion) {
    target.QueryAttachedProductId();
  } else {
    attached_.ReadProductId();
  }
  target.ReadVersionInBootloader();
  return writer_.WriteFirmwareImage(writer_.FindPackageEntry(target.GetAttachedProductId(), false, -1),
                                    false);
}

void FamilyUpgrade::UpgradeRunning(Kind kind, Run& run) {
  switch (kind) {
    case Kind::kPlain: UpgradePlain(run); break;
    case Kind::kDiffusion: UpgradeDiffusion(run); break;
    case Kind::kPid:
    case Kind::kFixed: UpgradeWithModules(kind, run); break;
  }
}

std::uint16_t FamilyUpgrade::MapEnd(Kind kind, std::uint16_t result) {
  const std::uint16_t failed =
      kind == Kind::kPlain ? ur::kWrongVersion : ur::kWrongVersion | ur::kSensorWrongVersion;
  return (result & failed) != 0 ? ur::kFailed : result;
}

FamilyUpgrade::Outcome FamilyUpgrade::End(Kind kind, Run& run) {
  if (run.result != ur::kSuccess) {
    if (kind == Kind::kFixed) {
      LOG(ERROR) << "There are some issues with upgrade: " << run.text;
    } else {
      LOG(ERROR) << "There are some issues with upgrade.";
    }
  }
  return {MapEnd(kind, run.result), std::move(run.text)};
}

// ---- families 8 and 9 ----

void FamilyUpgrade::UpgradePlain(Run& run) {
  UpgradeTarget& target = attached_.Target();
  attached_.SetRelayOff();
  attached_.Identify();
  const std::uint32_t id = target.GetAttachedProductId();
  if (!writer_.IsProductSupported(id, false)) {
    LOG(ERROR) << "firmware is not for product " << Hex32(id);
    attached_.ClosePort();
    run.result = ur::kNotListed;
    run.text = Text(kTextNotForDevice);
    return;
  }
  attached_.SetRelayOff();
  Sleep(kRelayOffWaitMs);
  target.ReadAttachedVersion();
  const OwnImageUpgrade own = UpgradeOwnImage(writer_, -1);
  run.text = own.result == ur::kNewBootloaderSilent ? FailureText(writer_, own.result) : own.lines;
  run.result = own.result;
  attached_.ClosePort();
}

// ---- families 14 and 22 ----

void FamilyUpgrade::UpgradeDiffusion(Run& run) {
  UpgradeTarget& target = attached_.Target();
  attached_.ClosePort();
  if (station_ == nullptr && !attached_.SwitchRunningMode()) return;  // 0xFFFF, no text
  if (!target.QueryAttachedProductId()) {
    LOG(ERROR) << "failed to read id of " << Hex32(productId_);
    attached_.ClosePort();
    run.result = ur::kNoProductId;
    return;
  }
  attached_.ClearCommandResult();
  attached_.Identify();
  if (!writer_.IsProductSupported(target.GetAttachedProductId(), false)) {
    attached_.ClosePort();
    run.result |= ur::kNotListed;
    run.text = Text(kTextNotForDevice);
    return;
  }
  target.ReadAttachedVersion();
  const OwnImageUpgrade own = UpgradeOwnImage(writer_, -1);
  attached_.ClosePort();
  run.result = own.result;
  if (own.result == ur::kNewBootloaderSilent) {
    run.text = FailureText(writer_, own.result);
  } else {
    run.text = ResultLines(own);
  }
}

// ---- families 10 and 26 ----

void FamilyUpgrade::UpgradeWithModules(Kind kind, Run& run) {
  attached_.SetRelayOff();
  if (!attached_.Target().QueryAttachedProductId()) {
    LOG(ERROR) << (kind == Kind::kPid ? "failed to read id of " : "failed to read configurations of ")
               << Hex32(productId_);
    attached_.ClosePort();
    run.result = ur::kNoProductId;
    return;
  }
  std::uint16_t slots = 0;
  if (kind == Kind::kPid) {
    const std::optional<std::uint8_t> mode = PrepareRunMode(run);
    if (!mode) return;
    // Powered off, the modules do not answer: only the detector itself is written.
    if (*mode != kModePoweredOff) {
      attached_.Identify();
      slots = attached_.GetSubDeviceCount();
    }
  } else if (attached_.GetSubDeviceCount() == 1) {
    // Two or more sensor units share the relay: none is upgraded.
    slots = 1;
  }
  if (slots != 0) attached_.ClearCommandResult();
  for (std::uint16_t slot = 0; slot < slots && !run.parts.Stopped(); ++slot) {
    // A module that failed with the instrument answering leaves the others to be tried.
    if (UpgradeModule(slot, run)) StopAtLostModule(slot, slots, run);
  }
  // A detector its package does not list, or whose new boot loader is silent, is left alone; so
  // is one whose flash the run did not change: its settings are still its own.
  const bool detectorEnded = run.parts.Stopped() || UpgradeInstrument(run);
  run.restore = detectorEnded && kind == Kind::kFixed && writer_.RunChangedFlash();
}

std::optional<std::uint8_t> FamilyUpgrade::PrepareRunMode(Run& run) {
  std::uint8_t mode = 0;
  if (!attached_.ReadRunMode(mode)) {
    LOG(ERROR) << "Read run mode error of " << Hex32(productId_);
    attached_.ClosePort();
    run.result = ur::kFailed;
    return std::nullopt;
  }
  if (mode != kModePoweredOff && mode != kModeUpgrade) {
    if (!attached_.WriteRunMode(kModeUpgrade)) {
      LOG(ERROR) << "Failed to set run mode of " << Hex32(productId_);
      attached_.ClosePort();
      run.result = ur::kFailed;
      return std::nullopt;
    }
    run.modeBefore = mode;
  }
  return mode;
}

// A run that did not rewrite the detector's own flash leaves its running mode as it found it:
// new firmware in a module does not reset the detector's.
void FamilyUpgrade::RestoreRunMode(Run& run) {
  if (!run.modeBefore || writer_.ChangedFlashOf(run.detectorId)) return;
  if (writer_.InstrumentGone()) return;
  attached_.OpenPort();
  if (!attached_.WriteRunMode(*run.modeBefore)) {
    LOG(WARNING) << "Failed to set run mode of " << Hex32(productId_) << " back to " << int{*run.modeBefore};
  }
  attached_.ClosePort();
}

bool FamilyUpgrade::UpgradeModule(std::uint16_t slot, Run& run) {
  LOG(INFO) << "Check sensor at slot " << slot + 1;
  const bool selected = attached_.SelectSensorModule(slot);
  if (selected) UpgradeSelectedModule(slot, run);
  // Judged before the relay off that an instrument answering again would answer: any request of
  // the pass whose tries all went unanswered lost the instrument; a refusal did not.
  const bool lost = writer_.InstrumentGone();
  if (selected) attached_.SetRelayOff();
  return lost;
}

void FamilyUpgrade::UpgradeSelectedModule(std::uint16_t slot, Run& run) {
  UpgradeTarget& target = attached_.Target();
  Sleep(kModuleSwitchWaitMs);
  // Each module has its own MCU; one read for the module before must not choose this one's image.
  attached_.SetMcuId(-1);
  // Without its own id the module could only be matched by the id of whatever answered before.
  const bool identified = attached_.ReadProductId();
  std::optional<std::uint16_t> r;
  if (identified && target.IsInBootloader()) {
    LOG(INFO) << "Sensor in bootloader. perform upgrade.";
    const int mcuId = McuIdFor(writer_.HasSensorMcuEntry(target.GetAttachedProductId()), true);
    r = UpgradeSensorInBootloader(mcuId);
  } else if (identified && target.QueryAttachedProductId()) {
    const std::uint32_t id = target.GetAttachedProductId();
    const int mcuId = McuIdFor(writer_.HasSensorMcuEntry(id), false);
    if (writer_.HasEntryForMcu(id, mcuId)) {
      r = writer_.UpgradeProduct(false, mcuId);
    } else {
      LOG(ERROR) << "firmware is not for product " << Hex32(id);
      run.result |= ur::kNotListed;
    }
  } else {
    LOG(ERROR) << "failed to get sensor id of " << Hex32(productId_);
    run.result |= ur::kNoProductId;
    run.parts.LeaveModule(slot, kTextNoProductId);
    return;
  }
  if (r) AddModuleResult(slot, *r, run);
}

// Nothing after the module's pass is erased, written or started: the detector and the later
// modules are named not tried.
void FamilyUpgrade::StopAtLostModule(std::uint16_t slot, std::uint16_t slots, Run& run) {
  run.result |= run.parts.NameLost(slot);
  run.parts.StopAt(slot);
  for (std::uint16_t later = slot + 1; later < slots; ++later) run.parts.LeaveUntried(later);
  run.text += run.parts.After(run.parts.UntriedLine() + "\n");
  attached_.ClosePort();
}

void FamilyUpgrade::AddModuleResult(std::uint16_t slot, std::uint16_t r, Run& run) {
  run.result |= run.parts.AddModule(slot, r, FailureText(writer_, r));
  if (UpgradedParts::ImageTaken(r)) Sleep(kModuleUpgradedWaitMs);
}

bool FamilyUpgrade::UpgradeInstrument(Run& run) {
  UpgradeTarget& target = attached_.Target();
  attached_.ClearCommandResult();
  attached_.Identify();
  const std::uint32_t id = target.GetAttachedProductId();
  // An id left from the last module would choose the module's image for the detector.
  if (InstrumentIdToFamily(id) != InstrumentIdToFamily(productId_)) {
    LOG(ERROR) << "failed to read id of " << Hex32(productId_);
    run.result |= ur::kNoProductId;
    if (!run.parts.Lines().empty()) run.text += run.parts.After(Text(kTextNoProductId));
    attached_.ClosePort();
    return true;
  }
  const bool hasMcu = writer_.HasMcuEntry(id);
  attached_.SetMcuId(-1);
  const int mcuId = McuIdFor(hasMcu, false);
  if (!writer_.HasEntryForMcu(id, mcuId)) {
    LOG(ERROR) << "firmware is not for product " << Hex32(id);
    attached_.ClosePort();
    run.result |= ur::kNotListed;
    run.text += run.parts.After(Text(kTextNotForDevice));
    return false;
  }
  target.ReadAttachedVersion();
  const OwnImageUpgrade own = UpgradeOwnImage(writer_, mcuId);
  const std::uint16_t r = own.result;
  attached_.ClosePort();
  if (r == ur::kNewBootloaderSilent) {
    run.result = r;
    run.text += run.parts.After(FailureText(writer_, r) + "\n");
    return false;
  }
  run.result |= r;
  run.upgraded = true;
  // The dialog would name only one result: say what was written and what was not.
  run.parts.SetDetectorWritten(r == ur::kSuccess);
  if (run.parts.Lines().empty()) {
    // A module its package does not list is no failure of an upgraded detector; without a text
    // the dialog would name the code as a refused package.
    if (r == ur::kSuccess && (run.result & ur::kNotListed) != 0) run.text += Line(kTextUpgraded);
    run.text += own.lines;
    return true;
  }
  std::string reason;
  if (r != ur::kSuccess) {
    reason = ResultLines(own);
    if (reason.empty()) reason = Line(kTextFailed);
  }
  run.text += run.parts.After(reason);
  return true;
}

// The controller's settings and the sensor unit's identity go back to their factory values
// when its flash is rewritten; they are written back whether the upgrade succeeded or not, unless
// the detector was lost on the way (the user is told that they were not).
void FamilyUpgrade::RestoreFixedSettings(Run& run) {
  if (writer_.InstrumentGone()) {
    LOG(WARNING) << "the detector does not answer; its settings are not written back";
    NameNotRestored(kTextSettingsNotRestored, run);
    return;
  }
  if (run.upgraded) Sleep(kRestartWaitMs);
  attached_.ResetInstrumentBaudRate();
  if (!attached_.RestoreSettings()) {
    LOG(WARNING) << "Failed to restore device settings";
    NameNotRestored(kTextSettingsNotRestored, run);
  }
  if (attached_.SelectSensorModule(0) && !attached_.RestoreIdentity()) {
    LOG(WARNING) << "Failed to restore sensor settings";
    NameNotRestored(kTextSensorNotRestored, run);
  }
  attached_.SetRelayOff();
}

// An end that says nothing yet of a written detector would be the dialog's success sentence
// alone: with a text the dialog shows only the text, so the sentence goes first.
void FamilyUpgrade::NameNotRestored(unsigned textId, Run& run) {
  if (run.text.empty() && run.parts.DetectorWritten()) run.text = Line(kTextUpgraded);
  run.text += Line(textId);
}

int FamilyUpgrade::McuIdFor(bool needed, bool inBootloader) {
  if (needed && attached_.GetMcuId() == -1) attached_.ReadMcuId(inBootloader);
  return attached_.GetMcuId();
}

// The boot loader image is written only over an older boot loader.
bool FamilyUpgrade::BootloaderOlderThan(std::uint32_t id, int mcuId) {
  const char* stored = attached_.Target().GetBootloaderVersionText();
  const FirmwarePackageRecord entry = writer_.FindPackageEntry(id, true, mcuId);
  return CompareVersionText(SkipLeadingV(stored != nullptr ? stored : ""), entry.firmwareVersion) ==
         kVersionLower;
}

// ---- images ----

std::uint16_t FamilyUpgrade::WriteSpecialImage(int mcuId) {
  UpgradeTarget& target = attached_.Target();
  const FirmwarePackageRecord entry = writer_.FindPackageEntry(target.GetAttachedProductId(), true, mcuId);
  target.SetAttachedStartAddress(static_cast<std::uint32_t>(ValueCodec::HexTextToInt(entry.address)));
  writer_.ShowProductName(target.GetAttachedProductId());
  return writer_.WriteFirmwareImage(entry, true);
}

std::uint16_t FamilyUpgrade::WriteNormalImage(int mcuId) {
  UpgradeTarget& target = attached_.Target();
  const FirmwarePackageRecord entry = writer_.FindPackageEntry(target.GetAttachedProductId(), false, mcuId);
  writer_.ShowProductName(target.GetAttachedProductId());
  return writer_.WriteFirmwareImage(entry, false);
}

std::uint16_t FamilyUpgrade::UpgradeSensorInBootloader(int mcuId) {
  UpgradeTarget& target = attached_.Target();
  // Nothing is written, its boot loader image neither, for an image the package does not hold.
  if (!writer_.HasImage(target.GetAttachedProductId(), mcuId)) return ur::kNoImage;
  bool written = false;
  if (mcuId != 0) {
    target.ReadBootloaderInfo();
    const char* stored = target.GetBootloaderVersionText();
    const FirmwarePackageRecord special = writer_.FindPackageEntry(target.GetAttachedProductId(), true, mcuId);
    target.SetAttachedStartAddress(static_cast<std::uint32_t>(ValueCodec::HexTextToInt(special.address)));
    // Only an image that is there can be written over the boot loader.
    if (compare_ && !special.content.empty()) {
      if (stored == nullptr || *stored == '\0') return ur::kNoVersion;
      const std::string blv(SkipLeadingV(stored));
      const char* accepted = special.latestVersions.empty() ? nullptr : special.latestVersions.c_str();
      if (!IsVersionInList(blv.c_str(), accepted) &&
          CompareVersionText(blv, special.firmwareVersion) == kVersionLower) {
        const std::uint16_t r = writer_.WriteFirmwareImage(special, true);
        if (writer_.RunEndsAfterBootloaderPass(r)) return r;
        // A pass that failed is no boot loader written; its failure is named beside the
        // application's end.
        written = r == ur::kSuccess;
      }
    }
  }
  if (written) target.QueryAttachedProductId();
  const FirmwarePackageRecord entry = writer_.FindPackageEntry(target.GetAttachedProductId(), false, mcuId);
  // An application whose flash the boot loader pass erased is written whatever its version reads.
  if (written && compare_ && !writer_.PartChanged()) {
    const char* version = target.ReadAttachedVersion();
    if (version == nullptr) return ur::kNoVersion;
    const std::string current(SkipLeadingV(version));
    const char* accepted = entry.latestVersions.empty() ? nullptr : entry.latestVersions.c_str();
    // A version the package does not accept is written over; an accepted one only when older.
    if (!IsVersionInList(current.c_str(), accepted) &&
        CompareVersionText(current, entry.firmwareVersion) != kVersionLower) {
      return ur::kUpToDate;
    }
  }
  if (entry.content.empty()) return ur::kNoImage;
  writer_.ShowProductName(target.GetAttachedProductId());
  return writer_.WriteFirmwareImage(entry, false);
}
