#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/firmware/flash_changes.h"
#include "protocol/firmware_package_record.h"
#include "protocol/packet.h"

class HexImage;
class Sleeper;
class UpgradeProgressSink;
class UpgradeTarget;

// Writes firmware package entries into the attached instrument's flash through its boot
// loader: the standard procedure with its version checks, the image writer (boot loader
// entry, flash layout, sector erase, block writes, restart, new boot loader test) and the
// queries on the package entries. Runs headless on the upgrade worker's thread; the upgrade
// dialog owns one and forwards to it.
//
// Nothing reaches the flash before the image has parsed, holds data, and lies wholly inside
// a sane flash layout that the boot loader reported; a boot loader image not before the
// application image that follows it has too. Results are the upgrade_result codes.
class FirmwareImageWriter {
 public:
  struct Sector {
    std::uint32_t start;
    std::uint32_t end;  // inclusive
  };

  // Why the last image failed once its boot loader was asked for; kNone where the result alone
  // tells it (a version, a missing or damaged image) or where it did not fail.
  enum class Failure {
    kNone,
    kImageUnreadable,      // its Intel HEX text does not parse
    kImageEmpty,           // it holds no data
    kBootloaderUnreached,  // its boot loader was not entered
    kLayoutUnusable,       // the flash layout it reported cannot be written
    kOutsideFlash,         // the image lies outside that flash
    kEraseRefused,
    kWriteRefused,
    kNotStarted,  // written whole, the instrument did not start it
    kLost,        // the instrument stopped answering
  };

  // Tries and waits of the procedure.
  static constexpr int kBootloaderEntryTries = 9;
  static constexpr int kFlashRangeChecks = 9;
  static constexpr int kEraseTries = 9;
  static constexpr int kEraseFailuresAllowed = 3;  // per image
  static constexpr int kSectorRetries = 8;         // rewrites of one sector after a write failure
  static constexpr int kNewBootloaderPolls = 21;
  static constexpr std::uint32_t kDefaultBufferSize = 128;
  // The most image bytes one write request carries: the payload less code, sub-command,
  // address and length.
  static constexpr std::uint32_t kLargestBufferSize = Packet::kMaxPayload - 9;
  // A sector's length travels as 16 bits; more sectors than this is no real flash.
  static constexpr std::uint32_t kLargestSectorSize = 0xFFFF;
  static constexpr std::size_t kMostSectors = 1u << 16;
  static constexpr int kProgressStart = 5;

  FirmwareImageWriter(UpgradeTarget& target, Sleeper& sleeper, UpgradeProgressSink* sink);
  FirmwareImageWriter(const FirmwareImageWriter&) = delete;
  FirmwareImageWriter& operator=(const FirmwareImageWriter&) = delete;

  // ---- upgrade context ----
  // The id the main window passed; its family picks a boot loader's start for sensor modules.
  void SetProductId(std::uint32_t id) { productId_ = id; }
  std::uint32_t GetProductId() const { return productId_; }
  void SetPackagePath(std::string path) { packagePath_ = std::move(path); }
  void SetPackageEntries(std::vector<FirmwarePackageRecord> entries) {
    entries_ = std::move(entries);
  }
  const std::vector<FirmwarePackageRecord>& GetPackageEntries() const { return entries_; }
  // The version comparison flag; the user's setting unless given.
  void SetCompareVersions(bool compare) { compareVersions_ = compare; }
  const std::vector<Sector>& GetSectors() const { return sectors_; }
  int GetProgressPosition() const { return progress_; }

  // ---- procedures ----
  // Tells the dialog which product's image is written next.
  void ShowProductName(std::uint32_t id);
  // The standard procedure for the attached product (mcuId -1 for any).
  std::uint16_t UpgradeProduct(bool special, int mcuId);
  // What the standard procedure would end with before it writes anything: an unread, current or
  // refused version, or an entry without an image; nothing when it would write an image (a boot
  // loader image counts).
  std::optional<std::uint16_t> ResultBeforeWriting(int mcuId);
  // Boot loader images written so far, each started and answering.
  int BootloadersWritten() const { return bootloadersWritten_; }
  // Why the last image (or the standard procedure's last call) failed.
  Failure LastFailure() const { return failure_; }
  // That failure was a boot loader image's.
  bool FailedInBootloader() const { return failedInBootloader_; }
  // The last part's flash took an erase or a write, or left one unanswered, and it did not end
  // with its images written: the instrument holds part of one.
  bool LeftIncomplete() const { return changes_.PartLeftIncomplete(); }
  // The last part's flash was erased or written: its application is to be written whatever its
  // version reads.
  bool PartChanged() const { return changes_.PartChanged(); }
  // Some flash was erased or written since the writer was made: what the instrument held before
  // the run is gone.
  bool RunChangedFlash() const { return changes_.RunChanged(); }
  // The flash of the product with this id (bits 12 to 15 ignored) was erased or written in the run.
  bool ChangedFlashOf(std::uint32_t id) const;
  // Nothing more is asked of the instrument but to let it go: an image of the run failed because
  // it stopped answering, or a request of the run went unanswered on all its tries (the target's
  // loss latch, whatever step sent it). The run writes and starts nothing more, whatever part it
  // was at.
  bool InstrumentGone() const;
  // The last application image was written after its boot loader image failed (the result is
  // then a failure named by the boot loader's reason), or failed after it.
  bool WroteBesideFailedBootloader() const { return besideFailedBootloader_ == Beside::kWritten; }
  bool FailedBesideFailedBootloader() const { return besideFailedBootloader_ == Beside::kFailed; }
  // A boot loader pass that ended with this result ends the run: its new boot loader is silent,
  // the package's images were refused, or the instrument was lost (an application pass would only
  // run an application whose flash the pass may have erased).
  bool RunEndsAfterBootloaderPass(std::uint16_t result) const;
  // The last call refused the package's images before it changed anything: one cannot be read,
  // holds no data, or lies outside the flash. A run stops there: the rest of the package could
  // not be finished either.
  bool RefusedImages() const { return imagesRefused_; }
  // Reads every image a run for the product may write (its own entries and the sensor modules'),
  // before the run sends anything: the result of the first that cannot be written.
  std::optional<std::uint16_t> RefuseUnwritableImages(std::uint32_t id);
  // Writes one entry's image. An application image right after a boot loader image belongs to
  // its part: when the boot loader pass failed, a written application still ends as a failure.
  std::uint16_t WriteFirmwareImage(FirmwarePackageRecord entry, bool special);
  // 0 or 0xFFFF. imageSector: the image lies in the sector (else it is one the image leaves empty).
  std::uint16_t EraseSector(std::uint32_t address, std::uint16_t length, bool imageSector);
  // Whether some image segment shares an address with [start, end].
  static bool SectorNeedsErase(const HexImage& image, std::uint32_t start, std::uint32_t end);
  // Consecutive whole sectors of sectorSize from start up to end; a partial tail is left out.
  void AddSector(std::uint32_t start, std::uint32_t end, std::uint32_t sectorSize);

  // ---- package queries ----
  // Bits 12 to 15 of an id are ignored.
  static bool IdMatches(std::uint32_t a, std::uint32_t b);
  bool IsProductSupported(std::uint32_t id, bool special) const;
  // Whether the package holds the application image the standard procedure would write for the
  // product: that of the entry without an Mcu_id, or with byMcu (the run reads the MCU id first)
  // that of an entry naming one.
  bool HoldsImageFor(std::uint32_t id, bool byMcu) const;
  // Whether the application entry for the id and Mcu_id (-1: any) has an image to write.
  bool HasImage(std::uint32_t id, int mcuId) const { return !FindPackageEntry(id, false, mcuId).content.empty(); }
  bool HasSpecialEntry(std::uint32_t id, int mcuId) const;
  // The first entry that lists the id with that special flag and Mcu_id; an entry without
  // content when none does.
  FirmwarePackageRecord FindPackageEntry(std::uint32_t id, bool special, int mcuId) const;
  // Whether one of the entry's ids is exactly this one (no bits ignored).
  static bool EntryListsId(const FirmwarePackageRecord& entry, std::uint32_t id);
  // An entry of an instrument (of a sensor module) that lists exactly this id and names an
  // Mcu_id: the MCU id is then to be read before an entry is chosen.
  bool HasMcuEntry(std::uint32_t id) const;
  bool HasSensorMcuEntry(std::uint32_t id) const;
  // An entry, special or not, for this id and MCU id (-1: one without an Mcu_id).
  bool HasEntryForMcu(std::uint32_t id, int mcuId) const;

 private:
  bool CompareVersions() const;
  // Step 3 of the standard procedure: the result that refuses the entry for the version the
  // attached product runs; nothing when its image is to be written.
  std::optional<std::uint16_t> RefuseVersion(const FirmwarePackageRecord& entry);
  std::uint16_t WriteImage(const FirmwarePackageRecord& entry, bool special);
  // Parses the entry's image and checks that it holds data.
  std::uint16_t ReadImage(const FirmwarePackageRecord& entry, HexImage& image);
  // The application entry written after this boot loader entry.
  FirmwarePackageRecord FollowingEntry(const FirmwarePackageRecord& special) const;
  // The application pass's result beside the boot loader pass of its part.
  std::uint16_t AfterFailedBootloader(std::uint16_t result);
  // Each call names only its own failure.
  void ForgetLastFailure();
  // Notes why the image fails, and returns the result.
  std::uint16_t Fail(Failure failure, std::uint16_t result);
  // Fails the image before its first erase, leaving an instrument whose application ran when
  // the run began running it again; refusedImages marks a refusal of the package itself.
  std::uint16_t Refuse(Failure failure, std::uint16_t result, bool refusedImages = false);
  // The application step, and the slow speed a diffusion detector's application talks at.
  void RunApplication(std::uint32_t family);
  // An erase or write of this pass took effect or may have, in the sector starting there, of its
  // image or not.
  void MarkTouched(bool imageSector, std::uint32_t sectorStart);
  // Whether the sector starting there, changed by a boot loader pass, may hold the application.
  bool OnTheApplicationsSide(std::uint32_t sectorStart) const;
  // A failure the instrument left unanswered is that of a lost instrument.
  Failure Unanswered(Failure answered) const;
  std::uint16_t EnterBootloader(bool special);
  // Step 5 of a boot loader update: whether the present boot loader is older (and so the image
  // is to be written); nothing when its version is unreadable.
  std::optional<bool> BootloaderNeedsUpdate(const FirmwarePackageRecord& entry,
                                            std::string& oldVersion);
  std::uint16_t CheckFlashRange(bool special);
  bool LayoutIsSane() const;
  bool ImageIsCovered(const HexImage& image) const;
  std::uint16_t WriteSectors(const HexImage& image, std::uint32_t family);
  std::uint32_t DataBufferSize(std::uint32_t family, const Sector& first);
  // 0 written, 1 to rewrite the sector, 0xFFFF failed.
  std::uint16_t WriteSectorData(const HexImage& image, const Sector& sector,
                                std::uint32_t bufferSize, std::uint32_t family,
                                std::uint32_t lastErased, int& retries);
  std::uint16_t StartNewBootloader(std::uint32_t family, const std::string& oldVersion);
  void SetProgress(std::uint32_t address);
  bool Sleep(std::uint32_t ms);
  // The instrument is lost: its link is gone, or it did not answer and has sent nothing for the
  // longest wait its steps may ask for plus LinkOperation::kSilenceLimit. The steps' tries stop then, as another
  // would only wait out its limit; a missed, damaged or refused reply is still tried again.
  bool InstrumentLost() const;

  UpgradeTarget& target_;
  Sleeper& sleeper_;
  UpgradeProgressSink* sink_;
  std::uint32_t productId_ = 0xEEEEEEEE;
  std::string packagePath_;
  std::vector<FirmwarePackageRecord> entries_;
  std::optional<bool> compareVersions_;
  std::vector<Sector> sectors_;
  int progress_ = 0;
  std::uint32_t flashLow_ = 0;
  std::uint32_t flashHigh_ = 0;
  int bootloadersWritten_ = 0;
  Failure failure_ = Failure::kNone;
  bool failedInBootloader_ = false;
  enum class Beside { kNone, kWritten, kFailed };
  Beside besideFailedBootloader_ = Beside::kNone;
  // The failure of the boot loader pass the application pass continues; nothing when it had
  // none, or when there was none.
  std::optional<Failure> bootloaderFailure_;
  FlashChanges changes_;
  bool imagesRefused_ = false;
  bool lost_ = false;  // kept for the whole run
  bool inBootloader_ = false;  // this image's pass entered the boot loader
  // While a boot loader image is written: that image and the application image that follows it,
  // by which a sector outside the boot loader image tells whether it is the application's (null:
  // take it so).
  const HexImage* bootloaderImage_ = nullptr;
  const HexImage* followingImage_ = nullptr;
  // The standard procedure runs for an instrument that ran its application, and nothing has
  // been erased or written since: a refusal before the first erase starts it again.
  bool applicationRuns_ = false;
};
