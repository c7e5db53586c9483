#include "model/firmware/upgrade_thread.h"

#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <exception>

#include "model/firmware/family_upgrade.h"
#include "model/firmware/firmware_image_writer.h"
#include "model/firmware/latched_upgrade_device.h"
#include "model/firmware/own_image_upgrade.h"
#include "model/firmware/upgrade_device.h"
#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_run_sink.h"
#include "model/firmware/upgrade_target.h"
#include "model/firmware/upgrade_text.h"
#include "platform/sleeper.h"
#include "protocol/check_valid.h"
#include "protocol/fmunpackager.h"
#include "protocol/instrument_id.h"
#include "protocol/value_codec.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"

namespace ur = upgrade_result;

namespace {

using namespace upgrade_text;
constexpr unsigned kTextCannotOpen = 202;
constexpr unsigned kTextSelectFile = 210;
constexpr unsigned kTextPowerOn = 224;
constexpr unsigned kTextCannotUpgrade = 683;

constexpr std::uint32_t kOwnLineBaudRate = 9600;
constexpr std::uint32_t kRelayUpgradeWaitMs = 3000;
constexpr std::uint32_t kSensorUpgradeWaitMs = 3000;
constexpr std::uint32_t kSlotWaitMs = 4000;
constexpr std::uint32_t kRelayOffWaitMs = 30;
constexpr std::uint32_t kSensorIdWaitMs = 100;
constexpr int kSensorIdTries = 3;
constexpr int kMultiGasFamily = 11;
constexpr int kGatewayFamily = 24;
constexpr std::uint8_t kModePoweredOff = 7;
constexpr std::uint8_t kModeCharging = 2;
constexpr std::uint8_t kModeUpgrade = 8;
constexpr char kLastLockedVersion[] = "0.0.7.5";

bool Has(std::uint16_t result, std::uint16_t bits) { return (result & bits) != 0; }

// The two whole values are not sets of bits.
bool IsWholeFailure(std::uint16_t result) {
  return result == ur::kFailed || result == ur::kNewBootloaderSilent;
}

bool IsSingleGasFamily(int f) { return (f >= 1 && f <= 4) || (f >= 17 && f <= 20); }
bool IsStationFamily(int f) { return f == 5 || f == 7 || f == 12 || f == 15 || f == 16; }
bool HasFamilyProcedure(int f) { return f == 8 || f == 9 || f == 10 || f == 14 || f == 22 || f == 26; }
// The photo-ionisation and fixed detectors choose their own image by the MCU id they report.
bool ChoosesImageByMcu(int f) { return f == 10 || f == 26; }

}  // namespace

UpgradeThread::UpgradeThread(std::uint32_t productId, UpgradeDevice* attached,
                             UpgradeDevice* station, FmUnpackager& packages, Sleeper& sleeper,
                             UpgradeRunSink& sink)
    : productId_(productId),
      latchedAttached_(attached != nullptr ? std::make_unique<LatchedUpgradeDevice>(*attached) : nullptr),
      latchedStation_(station != nullptr ? std::make_unique<LatchedUpgradeDevice>(*station) : nullptr),
      attached_(latchedAttached_.get()),
      station_(latchedStation_.get()),
      packages_(packages),
      sleeper_(sleeper),
      sink_(sink) {}

UpgradeThread::~UpgradeThread() = default;

UpgradeThread::Settings UpgradeThread::UserSettings() {
  const SettingsStore& store = GetSettingsStore();
  return {store.GetUpgradeCmpVerFlag(), store.GetGx900V76RecordFlag()};
}

std::uint16_t UpgradeThread::CommonEnd(std::uint16_t result) {
  return Has(result, ur::kWrongVersion | ur::kSensorWrongVersion) ? ur::kFailed : result;
}

int UpgradeThread::Family() const { return InstrumentIdToFamily(productId_); }

void UpgradeThread::Sleep(std::uint32_t ms) {
  sleeper_.SleepFor(std::chrono::milliseconds(ms), nullptr);
}

void UpgradeThread::Run(const std::string& packagePath) {
  Outcome outcome{ur::kFailed, {}};
  try {
    outcome = Dispatch(packagePath);
  } catch (const std::exception& e) {
    LOG(ERROR) << "firmware upgrade stopped: " << e.what();
    outcome = {ur::kFailed, {}};
  }
  sink_.UpgradeEnded(outcome.code, std::move(outcome.text));
}

UpgradeThread::Outcome UpgradeThread::Dispatch(const std::string& packagePath) {
  if (packagePath.empty()) return {ur::kFailed, Text(kTextSelectFile)};
  const int family = Family();
  const bool hasPath = IsSingleGasFamily(family) || IsStationFamily(family) ||
                       family == kMultiGasFamily || family == kGatewayFamily || HasFamilyProcedure(family);
  if (!hasPath) {
    LOG(WARNING) << "no firmware upgrade for model family " << family;
    return {ur::kFailed, Text(kTextNotSupported)};
  }
  if (attached_ == nullptr) {
    LOG(ERROR) << "no instrument to upgrade for product " << Hex32(productId_);
    return {ur::kFailed, Text(kTextNotSupported)};
  }
  if (auto refused = LoadPackage(packagePath)) return *refused;
  FirmwareImageWriter writer(attached_->Target(), sleeper_, &sink_);
  writer.SetProductId(productId_);
  writer.SetPackagePath(packagePath);
  writer.SetCompareVersions(settings_.compareVersions);
  writer.SetPackageEntries(entries_);
  if (auto refused = RefuseWithoutOwnImage(writer)) return *refused;
  if (auto refused = RefuseUnwritableImages(writer)) return *refused;
  if (IsSingleGasFamily(family) && !OnOwnLine() && station_ == nullptr) {
    LOG(ERROR) << "can't relay to " << productId_ << ": no station";
    return {ur::kRelayFailed, {}};
  }

  writer_ = &writer;
  Outcome outcome{ur::kFailed, {}};
  if (IsSingleGasFamily(family)) {
    outcome = UpgradeSingleGas();
  } else if (IsStationFamily(family)) {
    outcome = UpgradeStation();
  } else if (family == kMultiGasFamily) {
    outcome = UpgradeMultiGas();
  } else if (HasFamilyProcedure(family)) {
    outcome = UpgradeFamily(family, writer);
  } else {
    outcome = UpgradeGateway();
  }
  writer_ = nullptr;
  leftIncomplete_ = writer.LeftIncomplete();
  // A failed write the procedure did not name is named by its reason.
  if (outcome.text.empty()) {
    const std::string failure = FailureText(writer, outcome.code);
    if (!failure.empty()) outcome.text = failure + "\n";
  }
  return outcome;
}

// The run cannot finish without the product's own image: refused before any link opens, so that
// nothing reaches the instrument, a boot loader image for it neither. Each family's end names
// such a package as it names an entry without an image.
std::optional<UpgradeThread::Outcome> UpgradeThread::RefuseWithoutOwnImage(const FirmwareImageWriter& writer) const {
  const std::uint32_t id = attached_->Target().GetAttachedProductId();
  if (writer.HoldsImageFor(id, ChoosesImageByMcu(Family()))) return std::nullopt;
  LOG(ERROR) << "the firmware package holds no image for product " << Hex32(id);
  const std::uint16_t refused = ur::RefusedWithoutImage(ur::kNoImage);
  return Outcome{Family() == kGatewayFamily ? refused : CommonEnd(refused), Line(kTextNotSupported)};
}

// Every image the run may write is read before anything reaches the instrument: a package that
// could not finish changes nothing, and the end names why.
std::optional<UpgradeThread::Outcome> UpgradeThread::RefuseUnwritableImages(FirmwareImageWriter& writer) const {
  const std::optional<std::uint16_t> refused = writer.RefuseUnwritableImages(attached_->Target().GetAttachedProductId());
  if (!refused) return std::nullopt;
  return Outcome{Family() == kGatewayFamily ? *refused : CommonEnd(*refused), FailureText(writer, *refused) + "\n"};
}

// The dialog checked the file when it was chosen; the path box stays editable, so the file
// loaded now is checked again before anything is sent.
std::optional<UpgradeThread::Outcome> UpgradeThread::LoadPackage(const std::string& packagePath) {
  packagePath_ = packagePath;
  const FmUnpackager::Status status = packages_.LoadPackages(packagePath, entries_);
  if (status != FmUnpackager::Status::kOk || entries_.empty()) {
    LOG(ERROR) << "firmware package '" << packagePath << "' not loaded: "
               << FmUnpackager::StatusText(status);
    return Outcome{ur::kFailed, Text(kTextCannotOpen)};
  }
  const std::uint32_t id = attached_->Target().GetAttachedProductId();
  const bool listed = std::any_of(entries_.begin(), entries_.end(), [&](const FirmwarePackageRecord& e) {
    return std::any_of(e.supportedIds.begin(), e.supportedIds.end(), [&](const std::string& text) {
      return !text.empty() && FirmwareImageWriter::IdMatches(static_cast<std::uint32_t>(ValueCodec::HexTextToInt(text)), id);
    });
  });
  if (!listed) {
    LOG(ERROR) << "firmware is not for product " << Hex32(id);
    return Outcome{ur::kNotListed, Text(kTextNotForDevice)};
  }
  return std::nullopt;
}

// A docked instrument shares its station's link, which may be a serial port too: the station
// reference the main window passes tells it apart.
bool UpgradeThread::OnOwnLine() const { return attached_->IsSerialLink() && station_ == nullptr; }

bool UpgradeThread::IsSupported(std::uint32_t id) const {
  return writer_->IsProductSupported(id, false);
}

UpgradeThread::Outcome UpgradeThread::NotListed(UpgradeDevice& portOwner, std::uint32_t id) {
  LOG(ERROR) << "firmware is not for product " << Hex32(id);
  portOwner.ClosePort();
  return {ur::kNotListed, Text(kTextNotForDevice)};
}

// The id read before the standard procedure: the code when it is unreadable, 0x800 when the
// package does not list it. The port owner's link is closed then.
std::optional<UpgradeThread::Outcome> UpgradeThread::RefuseUnknownProduct(UpgradeDevice& portOwner,
                                                                          const char* unreadable,
                                                                          std::uint16_t code) {
  UpgradeTarget& target = attached_->Target();
  if (!target.QueryAttachedProductId()) {
    LOG(ERROR) << unreadable << Hex32(productId_);
    portOwner.ClosePort();
    return Outcome{code, {}};
  }
  const std::uint32_t id = target.GetAttachedProductId();
  if (!IsSupported(id)) return NotListed(portOwner, id);
  return std::nullopt;
}

// An instrument waiting in its boot loader is written without version checks.
std::uint16_t UpgradeThread::WriteFromBootloader(std::uint32_t id) {
  attached_->Target().ReadVersionInBootloader();
  return writer_->WriteFirmwareImage(writer_->FindPackageEntry(id, false, -1), false);
}

// A multi-gas detector or gateway waiting in its boot loader is written at once and its link
// closed; nothing when it answers as itself.
std::optional<std::uint16_t> UpgradeThread::WriteIfInBootloader() {
  if (!attached_->Target().IsInBootloader()) return std::nullopt;
  LOG(INFO) << "Device in bootloader. perform upgrade.";
  attached_->ReadProductId();
  const std::uint16_t result = WriteFromBootloader(attached_->Target().GetAttachedProductId());
  attached_->ClosePort();
  return result;
}

// ---- families with procedures of their own ----

UpgradeThread::Outcome UpgradeThread::UpgradeFamily(int family, FirmwareImageWriter& writer) {
  FamilyUpgrade upgrade(productId_, *attached_, station_, writer, sleeper_, settings_.compareVersions);
  FamilyUpgrade::Outcome outcome{ur::kFailed, {}};
  switch (family) {
    case 8: outcome = upgrade.UpgradeMultiGas8(); break;
    case 9: outcome = upgrade.UpgradeHchoGas(); break;
    case 10: outcome = upgrade.UpgradePidGas(); break;
    case 26: outcome = upgrade.UpgradeFixedGas(); break;
    default: outcome = upgrade.UpgradeMulDiffuGas(); break;
  }
  return {outcome.code, std::move(outcome.text)};
}

// ---- B: single-gas instrument ----

UpgradeThread::Outcome UpgradeThread::UpgradeSingleGas() {
  return OnOwnLine() ? UpgradeSingleGasOwnLine() : UpgradeSingleGasDocked();
}

UpgradeThread::Outcome UpgradeThread::UpgradeSingleGasOwnLine() {
  UpgradeDevice& device = *attached_;
  UpgradeTarget& target = device.Target();
  device.SetBaudRate(kOwnLineBaudRate);
  device.OpenPort();
  std::uint16_t result = ur::kFailed;
  if (target.IsInBootloader()) {
    LOG(INFO) << "Device in bootloader. perform upgrade.";
    device.ReadProductId();
    const std::uint32_t id = target.GetAttachedProductId();
    if (!IsSupported(id)) return NotListed(device, id);
    device.ClearCommandResult();
    result = WriteFromBootloader(id);
  } else {
    device.Identify();
    if (auto refused = RefuseUnknownProduct(device, "failed to read product id of ", ur::kNoProductId)) {
      return *refused;
    }
    const OwnImageUpgrade own = UpgradeOwnImage(*writer_, -1);
    if (own.result != ur::kSuccess) {
      LOG(ERROR) << "failed to wake up";
      device.ClosePort();
      return {CommonEnd(own.result), own.lines};
    }
    result = own.result;
  }
  device.ClosePort();
  return {CommonEnd(result), {}};
}

// The instrument sits in a station and is reached through the station's relay; the station's
// link stays open afterwards for the main window.
UpgradeThread::Outcome UpgradeThread::UpgradeSingleGasDocked() {
  UpgradeDevice& station = *station_;
  UpgradeDevice& device = *attached_;
  UpgradeTarget& target = device.Target();
  station.OpenPort();
  station.SetRelayOff();
  station.ClearCommandResult();
  if (!station.SetRelayOn(static_cast<std::uint16_t>(productId_ & 0xFFFF))) {
    LOG(ERROR) << "can't relay to " << productId_;
    station.ClosePort();
    return {ur::kRelayFailed, {}};
  }
  OwnImageUpgrade end{ur::kFailed, {}};
  device.ReadProductId();
  if (target.IsInBootloader()) {
    const std::uint32_t id = target.GetAttachedProductId();
    if (!IsSupported(id)) return NotListed(station, id);
    end.result = WriteFromBootloader(id);
  } else {
    if (auto refused = RefuseUnknownProduct(station, "failed to read id of ", ur::kNoProductId)) {
      return *refused;
    }
    end = UpgradeOwnImage(*writer_, -1);
  }
  Sleep(kRelayUpgradeWaitMs);
  if (!station.SetRelayOff()) LOG(WARNING) << "stop relay failed";
  return {end.result, end.lines};
}

// ---- C: docking and calibration station ----

UpgradeThread::Outcome UpgradeThread::UpgradeStation() {
  UpgradeDevice& station = *attached_;
  UpgradeTarget& target = station.Target();
  station.OpenPort();
  OwnImageUpgrade end{ur::kFailed, {}};
  if (target.IsInBootloader()) {
    LOG(INFO) << "Device in bootloader. perform upgrade.";
    station.ReadProductId();
    const std::uint32_t id = target.GetAttachedProductId();
    if (!IsSupported(id)) return NotListed(station, id);
    end.result = WriteFromBootloader(id);
  } else {
    // Bit 0x40 set into 0xFFFF leaves 0xFFFF.
    if (auto refused = RefuseUnknownProduct(station, "failed to read configurations of ", ur::kFailed)) {
      return *refused;
    }
    station.SetRelayOff();
    end = UpgradeOwnImage(*writer_, -1);
  }
  station.ClosePort();
  if (end.result != ur::kSuccess) LOG(ERROR) << "There are some issues with upgrade.";
  return {CommonEnd(end.result), end.lines};
}

// ---- D: multi-gas detector with sensor modules ----

UpgradeThread::Outcome UpgradeThread::UpgradeMultiGas() {
  MultiGasRun run;
  const Outcome outcome = UpgradeMultiGas(run);
  RestoreRunningMode(run);
  return outcome;
}

// A run that did not rewrite the detector's own flash leaves its running mode as it found it:
// new firmware in a sensor module does not reset the detector's.
void UpgradeThread::RestoreRunningMode(const MultiGasRun& run) {
  if (!run.modeBefore || writer_->ChangedFlashOf(run.detectorId) || writer_->InstrumentGone()) return;
  UpgradeDevice& device = *attached_;
  device.OpenPort();
  if (!device.WriteRunningMode(*run.modeBefore)) {
    LOG(WARNING) << "failed to set the running mode of " << Hex32(productId_) << " back to " << int{*run.modeBefore};
  }
  device.ClosePort();
}

UpgradeThread::Outcome UpgradeThread::UpgradeMultiGas(MultiGasRun& run) {
  UpgradeDevice& device = *attached_;
  UpgradeTarget& target = device.Target();
  run.detectorId = target.GetAttachedProductId();
  run.parts.SetDetectorName(DetectorName(run.detectorId));
  if (!device.SetEncryption(false)) LOG(WARNING) << "upgrade GX900";
  device.OpenPort();
  if (const auto written = WriteIfInBootloader()) {
    run.result = run.detector = *written;
    run.parts.SetDetectorWritten(*written == ur::kSuccess);
    return EndMultiGas(run);
  }
  device.SetRelayOff();
  const char* version = target.ReadAttachedVersion();
  if (settings_.gx900RecordFlag &&
      CompareDottedVersions(version != nullptr ? version : "", kLastLockedVersion)) {
    LOG(ERROR) << "failed to read id of " << Hex32(productId_);
    device.ClosePort();
    return {CommonEnd(ur::kWrongVersion), Text(kTextCannotUpgrade)};
  }
  if (!UpgradeSensorModules(run)) return EndMultiGas(run);

  // The detector itself.
  if (!device.SetEncryption(false)) LOG(WARNING) << "upgrade gx900";
  device.Identify();
  const std::uint32_t id = target.GetAttachedProductId();
  if (!IsSupported(id)) {
    const Outcome listed = NotListed(device, id);
    return {CommonEnd(static_cast<std::uint16_t>(run.result | listed.code)), run.text + run.parts.After(listed.text)};
  }
  device.SetRelayOff();
  Sleep(kRelayOffWaitMs);
  target.ReadAttachedVersion();
  const OwnImageUpgrade own = UpgradeOwnImage(*writer_, -1);
  if (own.result == ur::kNewBootloaderSilent) {
    device.ClosePort();
    return {CommonEnd(own.result), run.parts.After(FailureText(*writer_, own.result))};
  }
  run.result |= own.result;
  run.detector = own.result;
  run.ownLines = own.lines;
  run.parts.SetDetectorWritten(own.result == ur::kSuccess);
  device.ClosePort();
  return EndMultiGas(run);
}

// Only a detector written beside every sensor module the run meant to write is told upgraded.
// Otherwise the end says why the detector was not written (or that the run stopped before it),
// names each module a failure left on its old firmware or the stop left untried, and which part
// was upgraded when only one was.
UpgradeThread::Outcome UpgradeThread::EndMultiGas(MultiGasRun& run) {
  ClearUnreadSensorIds(run.result);
  const UpgradedParts& parts = run.parts;
  // A silent boot loader or an unusable layout is a failure with or without a wireless module.
  const bool failed = Has(run.result, ur::kNotReady | ur::kBadLayout | ur::kRelayFailed) || parts.ModuleLeft();
  const bool partsNamed = !parts.Lines().empty();
  std::uint16_t own = run.detector;
  if (!IsWholeFailure(run.result)) {
    // The modules' own failures are named by their lines; beside those the detector's lines
    // carry its name, and a module's up-to-date bit is not the detector's.
    std::uint16_t modules = ur::kNoSensorVersion | ur::kSensorWrongVersion;
    if (partsNamed) modules |= ur::kSensorUpToDate;
    own = static_cast<std::uint16_t>(run.result & ~modules);
  }
  // A failed write is named by the detector's own lines.
  std::string detector = run.ownLines.empty() ? CompareTexts(own) : run.ownLines;
  if (parts.Stopped()) detector = parts.UntriedLine() + "\n";
  if (parts.DetectorWritten() && !failed) return {CommonEnd(run.result), run.text + detector + Text(kTextUpgraded)};
  if (partsNamed && !parts.Stopped() && run.ownLines.empty() && !parts.DetectorWritten() &&
      run.detector != ur::kSuccess && CompareTexts(run.detector).empty()) {
    // The dialog names a failure from its code only when no text comes with it.
    const std::string failure = FailureText(*writer_, run.detector);
    detector += (failure.empty() ? Text(kTextFailed) : failure) + "\n";
  }
  return {CommonEnd(run.result), run.text + parts.After(detector)};
}

void UpgradeThread::MultiGasRun::AddModule(std::uint16_t slot, std::uint16_t r, const FirmwareImageWriter& writer) {
  result |= parts.AddModule(slot, r, FailureText(writer, r));
}

bool UpgradeThread::UpgradeSensorModules(MultiGasRun& run) {
  if (!packages_.HasSensorFirmware()) return true;
  UpgradeDevice& device = *attached_;
  std::uint8_t mode = device.ReadRunningMode();
  if (mode == kModePoweredOff) {
    run.text = Text(kTextPowerOn) + "\n";
    return true;
  }
  if (mode == kModeCharging && device.WriteRunningMode(kModeUpgrade)) run.modeBefore = mode;
  const std::uint16_t count = device.ReadSensorModuleCount().value_or(0);
  for (std::uint16_t slot = 0; slot < count; ++slot) {
    bool failed = false;
    UpgradeSensorSlot(slot, run, failed);
    if (failed) {
      StopAtModule(slot, count, run);
      return false;
    }
  }
  return true;
}

// Nothing after this module is written: the detector and the later modules keep their old
// firmware. The later slots are looked at as the run takes them: the next module is selected
// only the slot's wait after a relay off, before which its relay may not have switched.
void UpgradeThread::StopAtModule(std::uint16_t slot, std::uint16_t count, MultiGasRun& run) {
  run.parts.StopAt(slot);
  run.detector = ur::kFailed;
  Sleep(kSensorUpgradeWaitMs);
  attached_->SetRelayOff();
  bool relayLetGo = true;
  for (std::uint16_t later = slot + 1; later < count; ++later) {
    // Lost, the instrument tells nothing more of its modules.
    if (writer_->InstrumentGone()) {
      run.parts.LeaveUntried(later);
      continue;
    }
    if (relayLetGo) Sleep(kSlotWaitMs);
    relayLetGo = LookAtUntriedSlot(later, run);
  }
  attached_->ClosePort();
}

// A module after the stop is named as the run would have left it, found out without writing:
// a slot the run would have skipped keeps no line, a module it would have refused keeps its
// refusal, and one it would have written was not tried. Returns whether the relay was switched
// off from the slot.
bool UpgradeThread::LookAtUntriedSlot(std::uint16_t slot, MultiGasRun& run) {
  UpgradeTarget& target = attached_->Target();
  std::optional<std::uint16_t> left;  // the result the run would have left the module with
  bool untried = false;
  const SlotFound found = FindSensorSlot(slot);
  if (found == SlotFound::kInBootloader) {
    // The writer refuses an entry without an image before it enters the boot loader.
    if (!writer_->HasImage(target.GetAttachedProductId(), -1)) {
      left = ur::kWrongVersion;
    } else {
      untried = true;
    }
  } else if (found == SlotFound::kRunning) {
    left = writer_->ResultBeforeWriting(-1);
    untried = !left;
  }
  const bool selected = found != SlotFound::kNotSelected;
  if (selected) attached_->SetRelayOff();
  // Lost on the way, the instrument did not tell what the slot holds.
  if (untried || writer_->InstrumentGone()) {
    run.parts.LeaveUntried(slot);
  } else if (left) {
    run.AddModule(slot, *left);
  }
  return selected;
}

// Selects the module in this slot and reads its id: what the run does with it. The reason a
// listed-module check skips it is set into bits.
UpgradeThread::SlotFound UpgradeThread::FindSensorSlot(std::uint16_t slot, std::uint16_t* bits) {
  UpgradeDevice& device = *attached_;
  UpgradeTarget& target = device.Target();
  LOG(INFO) << "Check sensor at slot " << slot + 1;
  if (!device.SelectSensorModule(slot)) return SlotFound::kNotSelected;

  bool found = false;
  const UpgradeTarget::Tries tries(target, UpgradeTarget::Tries::kOfOneStep);
  for (int attempt = 0; attempt < kSensorIdTries && !found; ++attempt) {
    if (!device.ReadProductId()) {
      Sleep(kSensorIdWaitMs);
      continue;
    }
    const std::uint32_t id = target.GetAttachedProductId();
    // The detector's own id: the relay has not switched over to the sensor yet.
    if (InstrumentIdToFamily(id) == kMultiGasFamily) continue;
    LOG(INFO) << "Found sensor id = " << Hex32(id);
    found = true;
  }

  if (target.IsInBootloader()) {
    LOG(INFO) << "Sensor in bootloader. perform upgrade.";
    return SlotFound::kInBootloader;
  }
  if (!found) return SlotFound::kSkipped;
  const std::uint32_t id = target.GetAttachedProductId();
  std::uint16_t ignored = 0;
  std::uint16_t& reason = bits != nullptr ? *bits : ignored;
  if (!target.QueryAttachedProductId()) {
    LOG(ERROR) << "failed to read configurations of " << Hex32(id);
    reason |= ur::kNoProductId;
    return SlotFound::kSkipped;
  }
  if (!IsSupported(id)) {
    LOG(ERROR) << "firmware is not for product " << Hex32(id);
    reason |= ur::kNotListed;
    return SlotFound::kSkipped;
  }
  return SlotFound::kRunning;
}

void UpgradeThread::UpgradeSensorSlot(std::uint16_t slot, MultiGasRun& run, bool& failed) {
  UpgradeDevice& device = *attached_;
  UpgradeTarget& target = device.Target();
  sink_.ShowSensorSlot(slot + 1);
  const SlotFound found = FindSensorSlot(slot, &run.result);
  std::optional<std::uint16_t> r;
  switch (found) {
    case SlotFound::kNotSelected:
    case SlotFound::kSkipped: break;
    case SlotFound::kInBootloader: r = WriteFromBootloader(target.GetAttachedProductId()); break;
    case SlotFound::kRunning: r = writer_->UpgradeProduct(false, -1); break;
  }
  if (r) run.AddModule(slot, *r, *writer_);
  // Its images refused, the package could not finish the rest either; lost in the slot's pass
  // (any of its requests unanswered, judged before a relay off that an instrument answering
  // again would answer), the instrument is written nothing more; a running module's failed write
  // writes nothing after it.
  const bool lost = writer_->InstrumentGone();
  if (lost) run.result |= run.parts.NameLost(slot);
  if (writer_->RefusedImages() || lost || (found == SlotFound::kRunning && *r == ur::kFailed)) {
    failed = true;
    return;
  }
  if (found == SlotFound::kNotSelected) return;
  if (found == SlotFound::kRunning && UpgradedParts::ImageTaken(*r)) Sleep(kSensorUpgradeWaitMs);
  device.SetRelayOff();
  Sleep(kSlotWaitMs);
}

// A sensor whose id could not be read is no failure of the run. The whole failure values keep
// every bit.
void UpgradeThread::ClearUnreadSensorIds(std::uint16_t& result) {
  if (!IsWholeFailure(result)) result &= static_cast<std::uint16_t>(~ur::kNoProductId);
}

// ---- E: wireless gateway ----

UpgradeThread::Outcome UpgradeThread::UpgradeGateway() {
  UpgradeDevice& device = *attached_;
  UpgradeTarget& target = device.Target();
  std::uint16_t result = ur::kSuccess;
  std::string text;
  device.OpenPort();
  if (const auto written = WriteIfInBootloader()) {
    result = *written;
  } else {
    device.SetRelayOff();
    device.Identify();
    const std::uint32_t id = target.GetAttachedProductId();
    if (!IsSupported(id)) {
      const Outcome listed = NotListed(device, id);
      return {CommonEnd(listed.code), listed.text};
    }
    device.SetRelayOff();
    Sleep(kRelayOffWaitMs);
    const OwnImageUpgrade own = UpgradeOwnImage(*writer_, -1);
    result |= own.result;
    text = own.lines;
    device.ClosePort();
  }
  ClearUnreadSensorIds(result);
  // A missing image is named by its own lines.
  if (text.empty()) text = CompareTexts(result);
  if (result == ur::kSuccess) text += Text(kTextUpgraded);
  return {result, text};
}

std::string UpgradeThread::CompareTexts(std::uint16_t result) const {
  // The whole failure values would read as every bit; the dialog names them itself.
  if (IsWholeFailure(result) || !settings_.compareVersions) return {};
  std::string text;
  if (Has(result, ur::kNoVersion)) text += Text(kTextNoVersion) + "\n";
  if (Has(result, ur::kUpToDate | ur::kSensorUpToDate)) text += Text(kTextUpToDate) + "\n";
  if (Has(result, ur::kWrongVersion)) text += Text(kTextNotSupported) + "\n";
  return text;
}
