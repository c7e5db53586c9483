/*
 * Picks the entry of a loaded firmware package that fits the attached instrument or sensor module
 * and writes it into flash through the boot loader. UpgradeProduct refuses on image and version,
 * sends a matching boot loader image first by calling itself, then the application image; both go
 * through WriteFirmwareImage to WriteImage, which parses, enters the boot loader, lays the image
 * against the reported flash, writes sector by sector and starts the result. Checks come before
 * the first erase. Methods answer with a result code and keep the reason in failure_, while
 * changes_ records which flash was touched, so later steps know whether the old application may
 * still be started.
 */
#include "model/firmware/firmware_image_writer.h"

#include <glog/logging.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <string_view>

#include "model/firmware/upgrade_progress_sink.h"
#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_target.h"
#include "model/firmware/upgrade_text.h"
#include "model/product/link_operation.h"
#include "platform/sleeper.h"
#include "protocol/check_valid.h"
#include "protocol/hex_image.h"
#include "protocol/instrument_id.h"
#include "protocol/value_codec.h"
#include "utils/kivrel/settings_store.h"

namespace ur = upgrade_result;
using upgrade_text::Hex32;
using upgrade_text::SkipLeadingV;

namespace {

// The answers of CompareVersionText, telling where its first argument stands against its second.
constexpr std::uint8_t kVersionLower = 2;
constexpr std::uint8_t kVersionEqual = 3;
constexpr std::uint8_t kVersionHigher = 4;
// Clears bits 12 to 15, so ids that differ only there count as the same product: 0x08001234 and
// 0x08005234 both become 0x08000234.
constexpr std::uint32_t kIdMask = 0xFFFF0FFF;
constexpr std::uint32_t kSlowBaudRate = 19200;
constexpr std::uint32_t kEraseWaitMs = 30;
constexpr std::uint32_t kRangeCheckWaitMs = 30;
constexpr std::uint32_t kStartAddressWaitMs = 4000;
constexpr std::uint32_t kBeforeTestWaitMs = 1500;
constexpr std::uint32_t kPollWaitMs = 1000;

std::string_view SkipNonDigits(std::string_view version) {
  while (!version.empty() && (version.front() < '0' || version.front() > '9')) {
    version.remove_prefix(1);
  }
  return version;
}

// A 128-byte buffer serves the single-gas detectors whatever their boot loader says.
bool HasFixedBuffer(std::uint32_t family) {
  return (family >= 1 && family <= 4) || (family >= 17 && family <= 20);
}

// The diffusion multi-gas boot loaders take exactly the image bytes and talk slowly afterwards.
bool IsDiffusionFamily(std::uint32_t family) { return family == 14 || family == 22; }

std::uint32_t FamilyOf(std::uint32_t id) { return InstrumentIdToFamily(id); }

std::uint32_t IdOf(const std::string& text) {
  return static_cast<std::uint32_t>(ValueCodec::HexTextToInt(text));
}

// Compares under the mask of IdMatches, where EntryListsId below wants the whole id to be equal.
bool ListsMatchingId(const FirmwarePackageRecord& entry, std::uint32_t id) {
  for (const std::string& text : entry.supportedIds) {
    if (text.empty()) break;  // the list ends at an empty slot
    if (FirmwareImageWriter::IdMatches(IdOf(text), id)) return true;
  }
  return false;
}

// -1 is no wildcard: it fits just the entries without an MCU id, and such an entry fits no other
// value. A caller that knows the MCU id therefore does not fall back to the general entry.
bool McuMatches(const FirmwarePackageRecord& entry, int mcuId) {
  if (mcuId == -1) return entry.mcuId.empty();
  return !entry.mcuId.empty() && IdOf(entry.mcuId) == static_cast<std::uint32_t>(mcuId);
}

// An entry whose first id is of a family that is no instrument of its own (sensor modules are
// family 23).
bool IsModuleEntry(const FirmwarePackageRecord& entry) {
  // Only the first listed id decides, and an entry that lists none counts as an instrument's.
  if (entry.supportedIds.empty() || entry.supportedIds.front().empty()) return false;
  switch (FamilyOf(IdOf(entry.supportedIds.front()))) {
    case 6: case 13: case 21: case 23: case 25: return true;
    default: return false;
  }
}

}  // namespace

FirmwareImageWriter::FirmwareImageWriter(UpgradeTarget& target, Sleeper& sleeper,
                                         UpgradeProgressSink* sink)
    : target_(target), sleeper_(sleeper), sink_(sink) {}

// A value set on this writer wins over the stored setting, which is otherwise read anew at each
// call.
bool FirmwareImageWriter::CompareVersions() const {
  return compareVersions_ ? *compareVersions_ : GetSettingsStore().GetUpgradeCmpVerFlag();
}

// One missed answer is not a loss. Unless the target itself reports the loss, the last operation
// must have gone unanswered and the silence must have lasted for the longest step's wait plus the
// silence limit, so a slow erase or restart is not mistaken for an unplugged instrument.
bool FirmwareImageWriter::InstrumentLost() const {
  if (target_.Lost() || target_.LinkGone()) return true;
  return target_.LastOperationUnanswered() &&
         target_.SilentFor() >= target_.LongestStepWait() + LinkOperation::kSilenceLimit;
}

bool FirmwareImageWriter::Sleep(std::uint32_t ms) {
  return sleeper_.SleepFor(std::chrono::milliseconds(ms), nullptr);
}

// ---- package queries ----

bool FirmwareImageWriter::IdMatches(std::uint32_t a, std::uint32_t b) {
  return (a & kIdMask) == (b & kIdMask);
}

// Looks at the listed ids alone; neither the MCU id nor the presence of image content is checked
// here.
bool FirmwareImageWriter::IsProductSupported(std::uint32_t id, bool special) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const FirmwarePackageRecord& e) {
    return e.special == special && ListsMatchingId(e, id);
  });
}

// Tries the image without an MCU id first. With byMcu, each MCU id named by a matching application
// entry is then tried in turn, so the answer needs no MCU id from the instrument.
bool FirmwareImageWriter::HoldsImageFor(std::uint32_t id, bool byMcu) const {
  if (HasImage(id, -1)) return true;
  return byMcu && std::any_of(entries_.begin(), entries_.end(), [&](const FirmwarePackageRecord& e) {
           return !e.special && !e.mcuId.empty() && ListsMatchingId(e, id) &&
                  HasImage(id, static_cast<int>(IdOf(e.mcuId)));
         });
}

bool FirmwareImageWriter::HasSpecialEntry(std::uint32_t id, int mcuId) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const FirmwarePackageRecord& e) {
    return e.special && ListsMatchingId(e, id) && McuMatches(e, mcuId);
  });
}

// The first match in package order wins and is returned as a copy. No match gives a default
// record, which callers recognise by its empty content.
FirmwarePackageRecord FirmwareImageWriter::FindPackageEntry(std::uint32_t id, bool special,
                                                            int mcuId) const {
  for (const FirmwarePackageRecord& e : entries_) {
    if (e.special == special && McuMatches(e, mcuId) && ListsMatchingId(e, id)) return e;
  }
  return {};
}

bool FirmwareImageWriter::EntryListsId(const FirmwarePackageRecord& entry, std::uint32_t id) {
  for (const std::string& text : entry.supportedIds) {
    if (text.empty()) break;
    if (IdOf(text) == id) return true;
  }
  return false;
}

// Leaves module entries out, as HasSensorMcuEntry takes nothing but them; together they tell whose
// MCU id the package depends on. Both compare whole ids, without the mask.
bool FirmwareImageWriter::HasMcuEntry(std::uint32_t id) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const FirmwarePackageRecord& e) {
    return !IsModuleEntry(e) && EntryListsId(e, id) && !e.mcuId.empty();
  });
}

bool FirmwareImageWriter::HasSensorMcuEntry(std::uint32_t id) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const FirmwarePackageRecord& e) {
    return IsModuleEntry(e) && EntryListsId(e, id) && !e.mcuId.empty();
  });
}

// Counts boot loader and application entries alike, for instruments and modules.
bool FirmwareImageWriter::HasEntryForMcu(std::uint32_t id, int mcuId) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const FirmwarePackageRecord& e) {
    return ListsMatchingId(e, id) && McuMatches(e, mcuId);
  });
}

// ---- the standard procedure ----

namespace {

// A value held while a procedure runs (the standard procedure for an instrument found running its
// application, a boot loader image's pass) and cleared after it.
template <class T>
class ValueScope {
 public:
  ValueScope(T& at, T value) : at_(at) { at_ = value; }
  // Sets the default value, not the one held before, so two scopes on the same variable must not
  // be nested.
  ~ValueScope() { at_ = T{}; }
  ValueScope(const ValueScope&) = delete;
  ValueScope& operator=(const ValueScope&) = delete;

 private:
  T& at_;
};

}  // namespace

// Expects the instrument to be attached already. With special set it handles the boot loader image
// alone; otherwise it handles the application image and, ahead of it, the boot loader image for
// the same MCU id. An application refused as up to date ends the call before the boot loader entry
// is even looked for.
std::uint16_t FirmwareImageWriter::UpgradeProduct(bool special, int mcuId) {
  // Engaged in the outer call only. If the nested boot loader call had a scope too, its end would
  // clear applicationRuns_ before the application image is written.
  std::optional<ValueScope<bool>> running;
  if (!special) {
    running.emplace(applicationRuns_, true);
    changes_.BeginPart();
  }
  ForgetLastFailure();
  const std::uint32_t id = target_.GetAttachedProductId();
  const FirmwarePackageRecord entry = FindPackageEntry(id, special, mcuId);
  // Without the image the upgrade could not finish: nothing is written, a boot loader image
  // for it neither.
  if (entry.content.empty()) return ur::kNoImage;
  if (special) {
    // Has to be set before the write, because StartNewBootloader consults this address when it
    // picks the start command for family 10.
    target_.SetAttachedStartAddress(IdOf(entry.address));
  } else if (const auto refused = RefuseVersion(entry)) {
    return *refused;
  }
  // A boot loader update goes first. A new boot loader that stays silent stops the rest, and so
  // do a package whose images it found could not all be written and a lost instrument; the
  // application pass after any other failure of it still ends as a failure.
  if (!special && HasSpecialEntry(id, mcuId)) {
    const std::uint16_t r = UpgradeProduct(true, mcuId);
    if (RunEndsAfterBootloaderPass(r)) return r;
  }
  ShowProductName(target_.GetAttachedProductId());
  return WriteFirmwareImage(entry, special);
}

// Nothing returned means the write may go ahead. The version is read even when versions are not
// compared, so that a lost instrument is noticed here; a version missing for another reason
// matters only to the comparison.
std::optional<std::uint16_t> FirmwareImageWriter::RefuseVersion(const FirmwarePackageRecord& entry) {
  const char* version = target_.ReadAttachedVersion();
  if (version == nullptr && target_.Lost()) return Fail(Failure::kLost, ur::kFailed);
  if (!CompareVersions()) return std::nullopt;
  if (version == nullptr) return ur::kNoVersion;
  const std::string current(SkipLeadingV(version));
  // Only an older instrument goes on: 1.2.0 against a package with 1.3.0 passes, while 1.3.0 or
  // 1.4.0 ends as up to date.
  if (CompareVersionText(current, entry.firmwareVersion) != kVersionLower) return ur::kUpToDate;
  // An absent list accepts no version.
  const char* accepted = entry.latestVersions.empty() ? nullptr : entry.latestVersions.c_str();
  if (IsVersionInList(current.c_str(), accepted)) return ur::kWrongVersion;
  return std::nullopt;
}

// Asks what UpgradeProduct asks before an application image, without writing or clearing the last
// failure. Nothing returned means that neither the image nor the version stands in the way.
std::optional<std::uint16_t> FirmwareImageWriter::ResultBeforeWriting(int mcuId) {
  const std::uint32_t id = target_.GetAttachedProductId();
  const FirmwarePackageRecord entry = FindPackageEntry(id, false, mcuId);
  if (entry.content.empty()) return ur::kNoImage;
  return RefuseVersion(entry);
}

void FirmwareImageWriter::ShowProductName(std::uint32_t id) {
  if (sink_ != nullptr) sink_->ShowProductName(id);
}

// ---- the image writer ----

std::optional<std::uint16_t> FirmwareImageWriter::RefuseUnwritableImages(std::uint32_t id) {
  ForgetLastFailure();
  for (const FirmwarePackageRecord& e : entries_) {
    // Module entries are parsed whichever ids they list, since the id passed in is the
    // instrument's and not a module's. The first image that cannot be read ends the loop with its
    // result.
    if (e.content.empty() || !(ListsMatchingId(e, id) || IsModuleEntry(e))) continue;
    HexImage image;
    if (const std::uint16_t r = ReadImage(e, image); r != ur::kSuccess) return r;
  }
  return std::nullopt;
}

// A refused erase, for example, gives kFailed with kEraseRefused and lets the application pass go
// on; AfterFailedBootloader then keeps that pass from ending as a success.
bool FirmwareImageWriter::RunEndsAfterBootloaderPass(std::uint16_t result) const {
  return result == ur::kNewBootloaderSilent || imagesRefused_ ||
         (result != ur::kSuccess && failure_ == Failure::kLost);
}

std::uint16_t FirmwareImageWriter::WriteFirmwareImage(FirmwarePackageRecord entry, bool special) {
  ForgetLastFailure();
  // Cleared first, so that a refusal while the image is being parsed does not send a start command
  // to an instrument whose boot loader was not entered for this image.
  inBootloader_ = false;
  // The failure of a boot loader pass has to survive until the application image that belongs to
  // it. It is dropped only when changes_ answers true for this kind of image, masked id and
  // selected module.
  if (changes_.BeginImage(special, target_.GetAttachedProductId() & kIdMask, target_.SelectedModule())) {
    bootloaderFailure_.reset();
  }
  if (entry.content.empty()) return ur::kWrongVersion;
  if (!special && sink_ != nullptr) {
    sink_->ShowVersionStep(target_.GetAttachedVersion(), entry.firmwareVersion.c_str());
  }
  const std::uint16_t r = WriteImage(entry, special);
  if (special) {
    // What counts later is that the optional holds something. The stored reason may be kNone, as
    // when the boot loader gave no version or the new one stayed silent.
    if (r != ur::kSuccess) bootloaderFailure_ = failure_;
    return r;
  }
  return AfterFailedBootloader(r);
}

// Merges the outcome of an application write with an earlier boot loader failure. An application
// that failed as well keeps its own result and reason, with only besideFailedBootloader_ noting
// the pair; one that was written takes over the boot loader's reason.
std::uint16_t FirmwareImageWriter::AfterFailedBootloader(std::uint16_t result) {
  if (!bootloaderFailure_) return result;
  if (result != ur::kSuccess) {
    besideFailedBootloader_ = Beside::kFailed;
    return result;
  }
  // Never a success beside a boot loader the package meant to replace and could not.
  besideFailedBootloader_ = Beside::kWritten;
  failure_ = *bootloaderFailure_;
  failedInBootloader_ = true;
  return ur::kFailed;
}

// Fills image and leaves it ready to be laid against the flash. Both refusals are marked as
// refused images, which makes RunEndsAfterBootloaderPass stop the run.
std::uint16_t FirmwareImageWriter::ReadImage(const FirmwarePackageRecord& entry, HexImage& image) {
  // The parse must end at the end record, so a file that was cut short is refused instead of being
  // written in part.
  if (image.ParseText(entry.content.data(), entry.content.size()) != HexImage::kEndRecord) {
    LOG(ERROR) << "the firmware file length of '" << packagePath_ << "' is "
               << entry.content.size() << " too small";
    return Refuse(Failure::kImageUnreadable, ur::kFailed, true);
  }
  image.MergeSegments();
  if (image.SegmentsBegin() == image.SegmentsEnd()) {
    LOG(ERROR) << "the firmware image of '" << packagePath_ << "' holds no data";
    return Refuse(Failure::kImageEmpty, ur::kWrongVersion, true);
  }
  return ur::kSuccess;
}

// Looks for the application entry with the same MCU id as the boot loader entry; an entry without
// one asks for -1, the general image.
FirmwarePackageRecord FirmwareImageWriter::FollowingEntry(const FirmwarePackageRecord& special) const {
  const int mcuId = special.mcuId.empty() ? -1 : static_cast<int>(IdOf(special.mcuId));
  return FindPackageEntry(target_.GetAttachedProductId(), false, mcuId);
}

// Nothing is erased before WriteSectors, so each refusal above it leaves the flash as it was. Keep
// new checks above that call, and let them end through Refuse so that the application gets started
// again.
std::uint16_t FirmwareImageWriter::WriteImage(const FirmwarePackageRecord& entry, bool special) {
  // A boot loader image is written only where the application image after it can be: both are
  // checked before anything is sent, and laid against the flash before the first erase. (The
  // procedures refuse a package without that application image before they get here.)
  HexImage image;
  if (const std::uint16_t r = ReadImage(entry, image); r != ur::kSuccess) return r;
  HexImage following;
  // For an application image, or when no application entry exists, following stays without
  // segments and its later coverage check passes by itself.
  if (const FirmwarePackageRecord next = special ? FollowingEntry(entry) : FirmwarePackageRecord{};
      !next.content.empty()) {
    if (const std::uint16_t r = ReadImage(next, following); r != ur::kSuccess) return r;
  }
  const bool knowsApplication = special && following.SegmentsBegin() != following.SegmentsEnd();
  // Both members point at locals of this call. The scopes are declared after the images, so on
  // every return the pointers are cleared before the images go away.
  const ValueScope<const HexImage*> followed(followingImage_, knowsApplication ? &following : nullptr);
  const ValueScope<const HexImage*> written(bootloaderImage_, knowsApplication ? &image : nullptr);

  if (const std::uint16_t r = EnterBootloader(special); r != ur::kSuccess) {
    return Fail(Unanswered(Failure::kBootloaderUnreached), r);
  }
  inBootloader_ = true;

  const std::uint32_t family = FamilyOf(target_.GetAttachedProductId());
  std::string oldBootloader;
  if (special) {
    const std::optional<bool> update = BootloaderNeedsUpdate(entry, oldBootloader);
    if (!update) return ur::kNoVersion;
    if (!*update) {
      // The boot loader is recent enough, so the application is started again. This counts as
      // success but not in bootloadersWritten_.
      RunApplication(family);
      return ur::kSuccess;
    }
    LOG(INFO) << "the bootloader version is " << oldBootloader;
    if (sink_ != nullptr) {
      sink_->ShowVersionStep(oldBootloader.c_str(), entry.bootloaderVersions.c_str());
    }
  } else {
    LOG(INFO) << "the firmware version is " << target_.GetAttachedVersion();
  }

  if (const std::uint16_t r = CheckFlashRange(special); r != ur::kSuccess) {
    return Refuse(Failure::kLayoutUnusable, r);
  }

  // Emptied before the layout check, so a refused layout does not leave the sectors of an earlier
  // image behind.
  sectors_.clear();
  if (!LayoutIsSane()) return Refuse(Failure::kLayoutUnusable, ur::kBadLayout);
  for (std::size_t i = 0; i < target_.GetFlashBlockCount(); ++i) {
    const FlashBlockNode block = target_.GetFlashBlock(i);
    AddSector(block.start, block.end, block.segmentSize);
  }
  // A block shorter than its own sector size passes LayoutIsSane yet yields no sector: 0x0000 to
  // 0x01FF with size 0x400 is one.
  if (sectors_.empty()) {
    LOG(ERROR) << "no whole flash sector in the layout from bootloader";
    return Refuse(Failure::kLayoutUnusable, ur::kBadLayout);
  }
  // For a boot loader image the application that follows must fit as well; otherwise the
  // instrument could end up with a new boot loader and an application that cannot be written.
  if (!ImageIsCovered(image) || !ImageIsCovered(following)) {
    return Refuse(Failure::kOutsideFlash, ur::kBadLayout, true);
  }

  if (const std::uint16_t r = WriteSectors(image, family); r != ur::kSuccess) return r;
  changes_.Written();

  if (!special) {
    // Written is not yet upgraded: an instrument that does not start its new application may
    // have lost the image's end.
    if (!target_.RunApp()) {
      LOG(ERROR) << "failed to run the application after the upgrade"
                 << (InstrumentLost() ? ": the instrument does not answer" : "");
      return Fail(Unanswered(Failure::kNotStarted), ur::kFailed);
    }
    return ur::kSuccess;
  }
  const std::uint16_t started = StartNewBootloader(family, oldBootloader);
  // Counted only once the new boot loader has been started, not when its bytes are merely written.
  if (started == ur::kSuccess) ++bootloadersWritten_;
  return started;
}

// Leaves lost_ and bootloaderFailure_ alone: a loss holds for the writer's whole run, and the boot
// loader's failure is still needed by the application pass.
void FirmwareImageWriter::ForgetLastFailure() {
  failure_ = Failure::kNone;
  failedInBootloader_ = false;
  besideFailedBootloader_ = Beside::kNone;
  imagesRefused_ = false;
}

// Records the reason and hands the result back, so that a caller can do both in its return
// statement. lost_ is only ever raised here.
std::uint16_t FirmwareImageWriter::Fail(Failure failure, std::uint16_t result) {
  failure_ = failure;
  lost_ = lost_ || failure == Failure::kLost;
  failedInBootloader_ = changes_.InBootloaderImage();
  return result;
}

// Ends an image before any of it is written. The application is started again only if the boot
// loader was entered for this image and applicationRuns_ still holds; MarkTouched clears that flag
// at the first erase or write, after which the application may be damaged.
std::uint16_t FirmwareImageWriter::Refuse(Failure failure, std::uint16_t result, bool refusedImages) {
  imagesRefused_ = imagesRefused_ || refusedImages;
  // Entered for this run, the boot loader would otherwise keep an intact application from
  // answering.
  if (inBootloader_ && applicationRuns_) {
    RunApplication(FamilyOf(target_.GetAttachedProductId()));
  }
  return Fail(failure, result);
}

// Remembers a loss once recorded, whereas InstrumentLost judges the link as it is now.
bool FirmwareImageWriter::InstrumentGone() const { return lost_ || target_.Lost(); }

bool FirmwareImageWriter::ChangedFlashOf(std::uint32_t id) const { return changes_.ProductChanged(id & kIdMask); }

// imageSector tells a sector that carries image data from the one cleared past its end. Must be
// called for each erase or write that may have happened, since Refuse and EnterBootloader rely on
// what it records.
void FirmwareImageWriter::MarkTouched(bool imageSector, std::uint32_t sectorStart) {
  changes_.Touched(imageSector, OnTheApplicationsSide(sectorStart));
  applicationRuns_ = false;
}

void FirmwareImageWriter::RunApplication(std::uint32_t family) {
  target_.RunApp();
  // The rate changes after the start command, which still has to reach the boot loader at the
  // current rate.
  if (IsDiffusionFamily(family)) target_.SwitchBaudRate(kSlowBaudRate);
}

// The application does not reach across the boot loader: the flash on the far side of the boot
// loader image from the application image that follows it holds none of it.
bool FirmwareImageWriter::OnTheApplicationsSide(std::uint32_t sectorStart) const {
  // Without both images the side is unknown, and the sector is taken to concern the application.
  if (followingImage_ == nullptr || bootloaderImage_ == nullptr) return true;
  const std::uint32_t bootloaderStart = bootloaderImage_->SegmentsBegin()->first;
  const bool applicationBelow = followingImage_->SegmentsBegin()->first < bootloaderStart;
  // With the application at 0x0000 and the boot loader at 0xF000, a sector at 0xF800 gives false
  // and one at 0xE000 gives true.
  return applicationBelow == (sectorStart < bootloaderStart);
}

// Turns a silent last step into kLost; an instrument that did answer keeps the reason passed in.
FirmwareImageWriter::Failure FirmwareImageWriter::Unanswered(Failure answered) const {
  return target_.LastStepUnanswered() ? Failure::kLost : answered;
}

std::uint16_t FirmwareImageWriter::EnterBootloader(bool special) {
  // Once the part's flash changed, the application it would start may be erased: the boot loader
  // is only asked again.
  const bool runAppBetweenTries = !special && !changes_.PartChanged();
  const UpgradeTarget::Tries tries(target_, UpgradeTarget::Tries::kOfOneStep);
  for (int attempt = 1; attempt <= kBootloaderEntryTries; ++attempt) {
    if (target_.ReadBootloaderInfo()) return ur::kSuccess;
    if (InstrumentLost()) break;
    // No start command after the last try, as no further read would follow it.
    if (attempt < kBootloaderEntryTries && runAppBetweenTries) target_.RunApp();
  }
  LOG(ERROR) << "failed to read information of " << Hex32(target_.GetAttachedProductId());
  return ur::kNotReady;
}

// Nothing means the boot loader gave no version, which stops the update even when versions are not
// compared. Otherwise oldVersion is filled, and StartNewBootloader later picks its command by it.
std::optional<bool> FirmwareImageWriter::BootloaderNeedsUpdate(
    const FirmwarePackageRecord& entry, std::string& oldVersion) {
  const char* stored = target_.GetBootloaderVersionText();
  if (stored == nullptr || *stored == '\0') return std::nullopt;
  oldVersion = std::string(SkipLeadingV(stored));
  if (!CompareVersions()) return true;
  const std::string& newVersion = entry.bootloaderVersions;
  // This one version for family 11 is written over any old one, even an equal or newer one.
  const bool alwaysWritten =
      FamilyOf(target_.GetAttachedProductId()) == 11 && newVersion == "0.0.7.0";
  return alwaysWritten || CompareVersionText(oldVersion, newVersion) == kVersionLower;
}

// Only a start strictly below the end passes. The two bounds are kept for SetProgress, which
// scales by them.
std::uint16_t FirmwareImageWriter::CheckFlashRange(bool special) {
  // The instrument restarts under these requests; the erase that follows tells whether it is lost.
  const UpgradeTarget::Tries restarts(target_, UpgradeTarget::Tries::kSilenceExpected);
  for (int check = 1; check <= kFlashRangeChecks; ++check) {
    if (target_.GetFlashStartAddress() < target_.GetFlashEndAddress()) break;
    if (special) {
      target_.RunAtStartAddress();
      Sleep(kStartAddressWaitMs);
      break;
    }
    target_.RunApp();
    Sleep(kRangeCheckWaitMs);
  }
  flashLow_ = target_.GetFlashStartAddress();
  flashHigh_ = target_.GetFlashEndAddress();
  if (flashLow_ < flashHigh_) return ur::kSuccess;
  LOG(ERROR) << "block min address " << Hex32(flashLow_) << " more than max address "
             << Hex32(flashHigh_) << " from bootloader";
  if (!special) return ur::kBadLayout;
  target_.RunAtStartAddress();
  Sleep(kStartAddressWaitMs);
  return ur::kSuccess;  // the layout check that follows still refuses it
}

// The layout comes from the instrument: checked whole before a single sector is listed.
bool FirmwareImageWriter::LayoutIsSane() const {
  const std::size_t count = target_.GetFlashBlockCount();
  std::uint64_t sectors = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const FlashBlockNode b = target_.GetFlashBlock(i);
    if (b.segmentSize == 0 || b.segmentSize > kLargestSectorSize || b.start >= b.end) {
      LOG(ERROR) << "flash block " << i << " [" << Hex32(b.start) << ", " << Hex32(b.end)
                 << "] with sector size " << b.segmentSize << " is not usable";
      return false;
    }
    // Block ends are inclusive: after a block ending at 0x0FFF the next may start at 0x1000, but
    // not at 0x0FFF.
    if (i > 0 && b.start <= target_.GetFlashBlock(i - 1).end) {
      LOG(ERROR) << "flash block " << i << " at " << Hex32(b.start)
                 << " does not follow the block before it";
      return false;
    }
    // In 64 bits, since a block from 0 to 0xFFFFFFFF has a length that would wrap to 0 in 32.
    sectors += (std::uint64_t{b.end} - b.start + 1) / b.segmentSize;
    if (sectors > kMostSectors) {
      LOG(ERROR) << "the flash layout from bootloader has more than " << kMostSectors
                 << " sectors";
      return false;
    }
  }
  return true;
}

// Reports each gap rather than stopping at the first. With sectors 0x1000 to 0x13FF and 0x1800 to
// 0x1BFF, a segment from 0x1200 to 0x18FF logs 0x1400 to 0x17FF and returns false. The sector
// position is not reset between segments, so both must come in ascending order.
bool FirmwareImageWriter::ImageIsCovered(const HexImage& image) const {
  bool covered = true;
  auto uncovered = [&](std::uint64_t from, std::uint64_t to) {
    LOG(ERROR) << "firmware bytes " << Hex32(static_cast<std::uint32_t>(from)) << " to "
               << Hex32(static_cast<std::uint32_t>(to)) << " lie in no flash sector";
    covered = false;
  };
  auto sector = sectors_.begin();
  for (auto segment = image.SegmentsBegin(); segment != image.SegmentsEnd(); ++segment) {
    std::uint64_t at = segment->first;
    const std::uint64_t last = at + segment->second.size() - 1;
    while (at <= last) {
      while (sector != sectors_.end() && sector->end < at) ++sector;
      if (sector == sectors_.end()) {
        uncovered(at, last);
        break;
      }
      if (sector->start > at) {
        const std::uint64_t gapEnd = std::min<std::uint64_t>(last, sector->start - 1);
        uncovered(at, gapEnd);
        at = gapEnd + 1;
        continue;
      }
      // Past a sector ending at 0xFFFFFFFF this is 0x100000000; in 32 bits it would wrap to 0 and
      // the loop would not end.
      at = std::uint64_t{sector->end} + 1;
    }
  }
  return covered;
}

bool FirmwareImageWriter::SectorNeedsErase(const HexImage& image, std::uint32_t start,
                                           std::uint32_t end) {
  for (auto segment = image.SegmentsBegin(); segment != image.SegmentsEnd(); ++segment) {
    const std::uint64_t first = segment->first;
    const std::uint64_t last = first + segment->second.size() - 1;
    if (segment->second.empty()) continue;
    // Both ranges include their ends, so one shared byte is enough.
    if (first <= end && start <= last) return true;
  }
  return false;
}

void FirmwareImageWriter::AddSector(std::uint32_t start, std::uint32_t end,
                                    std::uint32_t sectorSize) {
  if (sectorSize == 0) return;
  // Keeps whole sectors only. A block from 0x0000 to 0x09FF with size 0x400 gives 0x0000 to 0x03FF
  // and 0x0400 to 0x07FF; the tail is left out, and image bytes there fail the coverage check.
  for (std::uint64_t s = start; s + sectorSize - 1 <= end; s += sectorSize) {
    sectors_.push_back({static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(s + sectorSize - 1)});
  }
}

// A boot loader that refuses the request or names an unusable size is no error: the write goes on
// with the default.
std::uint32_t FirmwareImageWriter::DataBufferSize(std::uint32_t family, const Sector& first) {
  if (HasFixedBuffer(family)) {
    LOG(INFO) << "GX600 serials, data buffer size set to 128";
    return kDefaultBufferSize;
  }
  const auto length = static_cast<std::uint16_t>(first.end - first.start + 1);
  if (target_.RequestBufferSize(first.start, length)) {
    const std::uint32_t size = target_.GetDataBufferSize();
    // 0 would never move the write on; more than a request holds would never be sent.
    if (size > 0 && size <= kLargestBufferSize) {
      LOG(INFO) << "data buffer size is " << size;
      return size;
    }
  }
  LOG(INFO) << "data buffer size set to default (128 bytes)";
  return kDefaultBufferSize;
}

// Walks the sectors in ascending order, erasing and then filling those that hold image data. k
// moves on only when a sector is finished; each continue takes the same sector again from its
// erase. eraseFailures adds up over the whole image, while retries starts afresh with each sector.
std::uint16_t FirmwareImageWriter::WriteSectors(const HexImage& image, std::uint32_t family) {
  // A write left unanswered is erased and written again: its sector's requests are its tries.
  const UpgradeTarget::Tries tries(target_, UpgradeTarget::Tries::kOfOneStep);
  int eraseFailures = 0;
  int retries = 0;
  int extraErase = 0;
  std::uint32_t lastErased = 0;
  std::uint32_t bufferSize = kDefaultBufferSize;
  for (std::size_t k = 0; k < sectors_.size();) {
    const Sector sector = sectors_[k];
    const auto length = static_cast<std::uint16_t>(sector.end - sector.start + 1);
    // Asked once, with the first sector; the answer serves the whole image.
    if (k == 0) {
      bufferSize = DataBufferSize(family, sector);
      if (lastErased == 0) lastErased = sector.start;
    }
    bool ready = false;
    if (sector.start >= lastErased) {
      if (SectorNeedsErase(image, sector.start, sector.end)) {
        if (EraseSector(sector.start, length, true) == ur::kSuccess) {
          lastErased = sector.start;
          ready = true;
          extraErase = 0;
        } else if (InstrumentLost()) {
          return Fail(Failure::kLost, ur::kFailed);
        } else if (eraseFailures < kEraseFailuresAllowed) {
          ++eraseFailures;
          lastErased = sector.start;
          continue;
        } else {
          return Fail(Unanswered(Failure::kEraseRefused), ur::kFailed);
        }
      } else {
        // The first sector past the image is cleared too: left as it was, the application may
        // read its old bytes as its own. A boot loader may refuse it (a sector it guards, or
        // the image ends where the flash it lets be written does); only an instrument lost on
        // the way fails the image here.
        if (extraErase == 0 && EraseSector(sector.start, length, false) != ur::kSuccess) {
          if (target_.LastStepUnanswered()) return Fail(Failure::kLost, ur::kFailed);
          LOG(WARNING) << "the boot loader refused to erase " << Hex32(sector.start)
                       << " past the image; it is left as it was";
        }
        // Counts sectors without data since the last one erased for data, so only the first of
        // such a run is cleared. With data in sectors 0, 1 and 4 of six, 2 and 5 are cleared and 3
        // is left alone.
        ++extraErase;
      }
    }
    if (ready) {
      const std::uint16_t r =
          WriteSectorData(image, sector, bufferSize, family, lastErased, retries);
      if (r == ur::kFailed) return r;
      if (r != ur::kSuccess) continue;  // erased and written again from its start
    }
    SetProgress(sector.end);
    ++k;
    retries = 0;
  }
  return ur::kSuccess;
}

// Sends the bytes of the image that fall into this one sector, which must be erased already.
// retries belongs to the caller and survives the repeated calls for the same sector.
std::uint16_t FirmwareImageWriter::WriteSectorData(const HexImage& image, const Sector& sector,
                                                   std::uint32_t bufferSize, std::uint32_t family,
                                                   std::uint32_t lastErased, int& retries) {
  const bool exact = IsDiffusionFamily(family);
  const std::uint64_t sectorEnd = sector.end;
  for (auto segment = image.SegmentsBegin(); segment != image.SegmentsEnd(); ++segment) {
    if (segment->second.empty()) continue;
    const std::uint64_t first = segment->first;
    const std::uint64_t lastByte = first + segment->second.size() - 1;
    if (first > sectorEnd || lastByte < sector.start) continue;
    // Clips the segment to the sector: 0x1200 to 0x17FF against a sector 0x1000 to 0x13FF leaves
    // 0x1200 to 0x13FF.
    std::uint64_t w = std::max<std::uint64_t>(sector.start, first);
    const std::uint64_t last = std::min(sectorEnd, lastByte);
    std::vector<std::uint8_t> buffer;
    try {
      buffer.resize(exact ? static_cast<std::size_t>(last - w + 1) : bufferSize);
    } catch (const std::bad_alloc&) {
      LOG(ERROR) << "failed to allocate buffer";
      return ur::kFailed;
    }
    while (w <= last) {
      const auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(last - w + 1, bufferSize));
      // Refilled for every chunk, or the bytes of the chunk before would go out as padding.
      std::fill_n(buffer.begin(), exact ? chunk : buffer.size(), std::uint8_t{0xFF});
      image.ReadRange(static_cast<std::uint32_t>(w), buffer.data(), chunk);
      // Padded with 0xFF up to the buffer size, never past the sector end.
      std::uint64_t send = exact ? chunk : bufferSize;
      // With a 128-byte buffer, 20 bytes left at 0x1000 go out with 108 bytes of 0xFF behind them;
      // at 0x13C0 in a sector ending at 0x13FF only 64 bytes are sent.
      if (w + send > sectorEnd + 1) send = sectorEnd + 1 - w;
      if (w >= lastErased) {
        const bool ok = target_.WriteBlock(static_cast<std::uint32_t>(w),
                                           static_cast<std::uint16_t>(send), buffer.data());
        Sleep(2 * target_.GetWriteDelay());
        // A write left unanswered may have been done.
        if (ok || target_.LastStepUnanswered()) MarkTouched(true, sector.start);
        if (!ok) {
          if (InstrumentLost()) {
            LOG(ERROR) << "no answer to the write at " << Hex32(static_cast<std::uint32_t>(w));
            return Fail(Failure::kLost, ur::kFailed);
          }
          if (retries >= kSectorRetries) return Fail(Unanswered(Failure::kWriteRefused), ur::kFailed);
          ++retries;
          return 1;
        }
      }
      // Advances by the image bytes, not by the padded length that was sent.
      w += chunk;
      SetProgress(static_cast<std::uint32_t>(std::min<std::uint64_t>(w, 0xFFFFFFFF)));
    }
  }
  return ur::kSuccess;
}

// Each try waits, asks whether the instrument is ready and only then erases; not being ready uses
// up a try. Failure is returned without calling Fail, because the caller decides whether it ends
// the image or, past the image, is just logged.
std::uint16_t FirmwareImageWriter::EraseSector(std::uint32_t address, std::uint16_t length, bool imageSector) {
  const UpgradeTarget::Tries tries(target_, UpgradeTarget::Tries::kOfOneStep);
  for (int attempt = 0; attempt < kEraseTries; ++attempt) {
    Sleep(kEraseWaitMs);
    if (!target_.ProductIsReady()) {
      if (InstrumentLost()) break;
      continue;
    }
    const bool erased = target_.ProductEraseData(address, length);
    // An erase left unanswered may have been done.
    if (erased || target_.LastStepUnanswered()) MarkTouched(imageSector, address);
    if (!erased && InstrumentLost()) break;
    Sleep(2 * target_.GetWriteDelay());
    if (erased) return ur::kSuccess;
  }
  LOG(ERROR) << "failed to erase sector address " << Hex32(address)
             << (InstrumentLost() ? ": the instrument does not answer" : "");
  return ur::kFailed;
}

void FirmwareImageWriter::SetProgress(std::uint32_t address) {
  // A boot loader update may carry on over a range that is empty or reversed.
  if (flashHigh_ <= flashLow_) {
    progress_ = kProgressStart;
  } else {
    // Signed and 64 bits wide: an address below the range turns negative and is clamped to 0, and
    // the product with 100 cannot overflow. From 0x1000 to 0x5000, address 0x3000 gives 50, to
    // which kProgressStart is added.
    const std::int64_t done = std::int64_t{address} - flashLow_;
    const std::int64_t percent = done * 100 / (std::int64_t{flashHigh_} - flashLow_);
    // The byte past a sector's end would read a hair beyond the whole.
    progress_ = static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100)) + kProgressStart;
  }
  if (sink_ != nullptr) sink_->ProgressChanged(progress_);
}

// ---- after a boot loader update ----

std::uint16_t FirmwareImageWriter::StartNewBootloader(std::uint32_t family,
                                                      const std::string& oldVersion) {
  // The instrument restarts into its new boot loader: silent for a while, which the test that
  // follows tells apart from a boot loader that does not start.
  const UpgradeTarget::Tries restart(target_, UpgradeTarget::Tries::kSilenceExpected);
  // The start address is tried first; the plain start command is the fallback when that does not
  // succeed.
  auto startOrRun = [&] {
    if (!target_.RunAtStartAddress()) target_.RunApp();
  };
  auto above = [&](std::string_view version, std::string_view than) {
    return CompareVersionText(version, than) == kVersionHigher;
  };
  // The command depends on the version of the boot loader that was replaced, not on the new one.
  // The limits differ by family, and above() is strict, so an old version equal to the limit takes
  // RunApp.
  switch (family) {
    case 10:
      if (target_.GetAttachedStartAddress() != 0 && above(SkipNonDigits(oldVersion), "0.0.0.6")) {
        target_.RunAtStartAddress();
      } else {
        target_.RunApp();
      }
      break;
    case 11: {
      const std::uint8_t cmp = CompareVersionText(oldVersion, "0.0.0.4");
      const bool atStart = cmp == kVersionEqual || cmp == kVersionHigher;
      for (int i = 0; i < 3; ++i) atStart ? target_.RunAtStartAddress() : target_.RunApp();
      break;
    }
    case 14:
    case 22:
      startOrRun();
      target_.SwitchBaudRate(kSlowBaudRate);
      break;
    case 1: case 2: case 3: case 4: case 18: case 19: case 20:
      above(oldVersion, "0.2.0.0") ? target_.RunAtStartAddress() : target_.RunApp();
      break;
    case 17:
      target_.RunAtStartAddress();
      break;
    case 23:
      // For a module the choice follows the family of productId_, not the module's own family,
      // which is what the switch runs on.
      if (FamilyOf(productId_) == 10) {
        above(SkipNonDigits(oldVersion), "0.0.1.0") ? target_.RunAtStartAddress()
                                                    : target_.RunApp();
      } else {
        startOrRun();
      }
      break;
    default:
      startOrRun();
      break;
  }
  Sleep(kBeforeTestWaitMs);
  // These families are not polled after the change of rate; their success says that the start was
  // sent, not that the new boot loader answered.
  if (IsDiffusionFamily(family)) return ur::kSuccess;
  for (int poll = 1; poll <= kNewBootloaderPolls; ++poll) {
    if (target_.IsInBootloader()) return ur::kSuccess;
    // The wait lies between polls, so none follows the last one.
    if (poll < kNewBootloaderPolls) Sleep(kPollWaitMs);
  }
  LOG(ERROR) << "failed to test new bootloader after update";
  // Returned without Fail, so failure_ stays as it was; RunEndsAfterBootloaderPass recognises this
  // case by the result code alone.
  return ur::kNewBootloaderSilent;
}
