/*
 * Runs the firmware writer against a scripted boot loader and checks what it asked for, what ended
 * up in flash and which result it returned. A test sets faults or versions on the fake, calls
 * WriteFirmwareImage for one image or UpgradeProduct for a package, and then reads the fake's
 * journal, the sink and the log. The boot loader pass comes first and the application pass second,
 * and the writer carries state from one to the other, so several tests use one writer for two
 * calls. Fault numbers are 1-based counts of requests, so they depend on the exact order of erases
 * and writes.
 */
#include "model/firmware/firmware_image_writer.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/firmware/own_image_upgrade.h"
#include "model/firmware/upgrade_progress_sink.h"
#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_text.h"
#include "model/log_lines.h"
#include "protocol/hex_image.h"
#include "support/fake_boot_loader.h"
#include "support/fake_sleeper.h"
#include "support/intel_hex_text.h"
#include "support/upgrade_end_texts.h"

namespace {

using Op = FakeBootLoader::Op;
using Image = std::map<std::uint32_t, std::vector<std::uint8_t>>;
namespace ur = upgrade_result;
using upgrade_text::Hex32;

constexpr std::uint32_t kMultiGas = 0x00130001;  // family 8

// Keeps what the writer reports in the order it arrives, so that a test can check the first and
// last entry as well as the contents. Writers built with a null sink in these tests run the same
// procedure without this record.
class RecordingSink final : public UpgradeProgressSink {
 public:
  void ProgressChanged(int position) override { progress.push_back(position); }
  void ShowProductName(std::uint32_t id) override { names.push_back(id); }
  void ShowVersionStep(const char* from, const char* to) override {
    // A null "from" is turned into text, because building a std::string from a null pointer is
    // undefined; "to" is taken as non-null.
    steps.emplace_back(from ? from : "(null)", to);
  }
  std::vector<int> progress;
  std::vector<std::uint32_t> names;
  std::vector<std::pair<std::string, std::string>> steps;
};

// Takes the fake as a parameter so that tests with a second or third instrument can use it too.
// Bytes outside the image are not looked at, so padding and erased neighbours go unnoticed here.
// ASSERT_EQ returns from this function alone: after the first wrong byte the calling test carries
// on with its next line.
void ExpectFlashOf(const FakeBootLoader& boot, const Image& image) {
  for (const auto& [start, bytes] : image) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      ASSERT_EQ(boot.At(start + static_cast<std::uint32_t>(i)), bytes[i])
          << "at " << std::hex << start + i;
    }
  }
}

// Byte i is seed + 7 * i, cut to eight bits: Pattern(3, 1) gives 1, 8, 15. As 7 is odd, the values
// repeat only after 256 bytes, so a block written a few bytes off its place does not match by
// chance.
std::vector<std::uint8_t> Pattern(std::size_t count, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// Two pieces with a gap: inside the first 1 KiB sector and at the start of the second block.
Image TwoPieces() { return {{0x0100, Pattern(0x200, 1)}, {0x1000, Pattern(0x100, 9)}}; }

// The defaults describe an application that is due: version 2.0.0 is above the 1.0.0 the fake
// reports, and 1.0.0 lies inside the range 0.0.1~9.9.9. The content is the image as Intel HEX
// text, so each test also goes through the parser.
FirmwarePackageRecord Entry(const Image& image, std::string version = "2.0.0",
                            std::string ids = "0x00130001") {
  FirmwarePackageRecord e;
  e.firmwareVersion = std::move(version);
  e.latestVersions = "0.0.1~9.9.9";
  e.supportedIds = {std::move(ids)};
  e.content = IntelHexText(image);
  return e;
}

FirmwarePackageRecord SpecialEntry(const Image& image, std::string bootloader = "9.0.0.0") {
  FirmwarePackageRecord e = Entry(image);
  e.special = true;
  e.address = "00000200";
  e.bootloaderVersions = std::move(bootloader);
  return e;
}

class FirmwareImageWriterTest : public ::testing::Test {
 protected:
  // Reaches the fixture's own writer and no other. Tests that build further writers call
  // SetCompareVersions themselves, because the version rules they check depend on it.
  void SetUp() override {
    writer.SetCompareVersions(true);
    writer.SetProductId(boot.productId);
    writer.SetPackagePath("test.kfw");
  }

  void ExpectFlashHolds(const Image& image) { ExpectFlashOf(boot, image); }
  // Looks at the fixture's boot loader alone. Requests that change no flash, such as entering the
  // boot loader or starting the application, are allowed here; tests that forbid them check the
  // journal as well.
  void ExpectNothingChanged() {
    EXPECT_EQ(boot.Count(Op::kErase), 0u);
    EXPECT_EQ(boot.Count(Op::kWrite), 0u);
    EXPECT_TRUE(boot.flash.empty());
  }
  // The run requests after the last write, up to the first poll.
  std::vector<Op> StartRequests() {
    // Clearing the list at each write or erase leaves what followed the last one. Stopping at the
    // first poll keeps out the requests of a later step. Where nothing is polled, as for the
    // diffusion families, the loop runs to the end of the journal and the baud request is
    // included.
    std::vector<Op> ops;
    for (const auto& r : boot.journal) {
      if (r.op == Op::kWrite || r.op == Op::kErase) ops.clear();
      if (r.op == Op::kPoll) break;
      if (r.op == Op::kRunApp || r.op == Op::kRunAtStart || r.op == Op::kBaud) ops.push_back(r.op);
    }
    return ops;
  }

  FakeBootLoader boot;
  FakeSleeper sleeper;
  RecordingSink sink;
  // Holds references to boot and sleeper and a pointer to sink, so those must be declared above
  // it: members are built in this order and destroyed in reverse. A test may assign a new value to
  // boot, but must not replace the object itself.
  FirmwareImageWriter writer{boot, sleeper, &sink};
  // Collects the lines of every writer in the test, not just the fixture's. Counts in tests with
  // several writers are therefore sums.
  LogLines log;
};

TEST_F(FirmwareImageWriterTest, WritesTheImageErasingOnlyWhatItNeedsPlusOneSectorPastEachRun) {
  boot.initialByte = 0x00;  // flash full of old bits: unerased bytes would show
  EXPECT_EQ(writer.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kSuccess);
  ExpectFlashHolds(TwoPieces());
  // The piece at 0x0100 to 0x02FF lies in the sector at 0x0000, so 0x0400 is the extra one. The
  // piece at 0x1000 lies in the second block, whose sectors are 0x800 long, so its extra sector
  // starts at 0x1800. The order matters too: a piece's extra sector is erased before the next
  // piece's sector.
  std::vector<std::uint32_t> erased;
  for (const auto& r : boot.Of(Op::kErase)) erased.push_back(r.address);
  // Each erased sector is followed by one untouched sector erased anyway.
  EXPECT_EQ(erased, (std::vector<std::uint32_t>{0x0000, 0x0400, 0x1000, 0x1800}));
  EXPECT_FALSE(boot.outsideSector);
  EXPECT_FALSE(boot.writeOverUnerased);
  EXPECT_EQ(boot.journal.back().op, Op::kRunApp);
  // The buffer size comes from the boot loader for this family: 256-byte blocks.
  ASSERT_EQ(boot.Count(Op::kBufferSize), 1u);
  EXPECT_EQ(boot.Of(Op::kBufferSize)[0].length, 0x400u);
  // Both pieces are multiples of 256 bytes, 0x200 and 0x100, so this length needs no padding. The
  // padded and the cut block have their own test further down.
  for (const auto& w : boot.Of(Op::kWrite)) EXPECT_EQ(w.length, 256u);
  EXPECT_EQ(sink.steps, (std::vector<std::pair<std::string, std::string>>{{"1.0.0", "2.0.0"}}));
}

TEST_F(FirmwareImageWriterTest, ProgressRunsFromFiveToOneHundredAndFive) {
  // One block of four 1 KiB sectors, which the image fills completely. No sector past the image
  // exists, so the final position has to be reached without that extra erase.
  boot.blocks = {{0x0000, 0x0FFF, 0x400}};
  ASSERT_EQ(writer.WriteFirmwareImage(Entry({{0x0000, Pattern(0x1000, 3)}}), false),
            ur::kSuccess);
  // Stops the test here if nothing was reported, since front() and back() on an empty vector are
  // undefined.
  ASSERT_FALSE(sink.progress.empty());
  EXPECT_GE(sink.progress.front(), 5);
  EXPECT_EQ(sink.progress.back(), 105);
  for (int position : sink.progress) {
    EXPECT_GE(position, 5);
    EXPECT_LE(position, 105);
  }
}

// One row of the table: the device's version, the package's list of versions it may be upgraded
// from, and the end this must lead to. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct VersionCase {
  const char* name;
  bool compare;
  const char* deviceVersion;  // null: not readable
  const char* latest;
  std::uint16_t result;
  bool written;
};

class VersionChecks : public FirmwareImageWriterTest,
                      public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionChecks, DecideWhetherTheImageIsWritten) {
  const VersionCase& c = GetParam();
  writer.SetCompareVersions(c.compare);
  // A null version makes the fake fail the read and leaves its stored text alone, as a null
  // pointer cannot be assigned to the string.
  boot.versionReadable = c.deviceVersion != nullptr;
  if (c.deviceVersion) boot.version = c.deviceVersion;
  FirmwarePackageRecord entry = Entry(TwoPieces(), "2.0.0");
  entry.latestVersions = c.latest;
  writer.SetPackageEntries({entry});
  EXPECT_EQ(writer.UpgradeProduct(false, -1), c.result);
  EXPECT_EQ(boot.Count(Op::kWrite) > 0, c.written);
  // The decision falls before the boot loader is entered. The journal stays completely empty,
  // which also shows that reading the version is not recorded there. A check moved behind the
  // entry would restart a running instrument for nothing and fail here.
  if (!c.written) {
    EXPECT_EQ(boot.journal.size(), 0u);
  }
}

// With comparing on, the image is written when the device is below 2.0.0 and inside the listed
// range: 1.9.9 passes, 2.0.0 and 2.1.0 are up to date, and 1.0.0 is refused by 1.2.0~1.3.0. An
// empty list refuses as well. A leading V or v does not count as part of the number. With
// comparing off, an equal or unreadable version no longer stops the write.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionChecks,
    ::testing::Values(
        VersionCase{"EqualIsUpToDate", true, "2.0.0", "0.0.1~9.9.9", ur::kUpToDate, false},
        VersionCase{"EqualWrittenWithoutCompare", false, "2.0.0", "0.0.1~9.9.9", 0, true},
        VersionCase{"HigherIsUpToDate", true, "2.1.0", "0.0.1~9.9.9", ur::kUpToDate, false},
        VersionCase{"LowerIsWritten", true, "1.9.9", "0.0.1~9.9.9", 0, true},
        VersionCase{"LeadingUpperV", true, "V1.9.9", "0.0.1~9.9.9", 0, true},
        VersionCase{"LeadingLowerVEqual", true, "v2.0.0", "0.0.1~9.9.9", ur::kUpToDate, false},
        VersionCase{"NotInLatestList", true, "1.0.0", "1.2.0~1.3.0", ur::kWrongVersion, false},
        VersionCase{"NoLatestList", true, "1.0.0", "", ur::kWrongVersion, false},
        VersionCase{"NoVersion", true, nullptr, "0.0.1~9.9.9", ur::kNoVersion, false},
        VersionCase{"NoVersionWithoutCompare", false, nullptr, "0.0.1~9.9.9", 0, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FirmwareImageWriterTest, PackageQueriesIgnoreIdBits12To15AndHonourMcuId) {
  // 0x00131001 and 0x0013F001 differ in bits 12 to 15 alone, so they match. A difference below
  // those bits (1 against 2) or above them (0x0013 against 0x0014) does not.
  EXPECT_TRUE(FirmwareImageWriter::IdMatches(0x00131001, 0x0013F001));
  EXPECT_FALSE(FirmwareImageWriter::IdMatches(0x00131001, 0x00131002));
  EXPECT_FALSE(FirmwareImageWriter::IdMatches(0x00131001, 0x00141001));

  FirmwarePackageRecord withMcu = Entry(TwoPieces(), "3.0.0", "0x0013F001");
  withMcu.mcuId = "0000ABCD";
  FirmwarePackageRecord plain = Entry(TwoPieces(), "2.0.0", "0x00139001");
  FirmwarePackageRecord special = SpecialEntry(TwoPieces());
  special.supportedIds = {"0x00130001"};
  // The entry with an MCU id stands first on purpose: a search that ignored the MCU id would
  // return 3.0.0 for the first query below.
  writer.SetPackageEntries({withMcu, plain, special});

  // An MCU id of -1 means none is known, and then entries that name one are passed over. A known
  // id must match exactly: 0xABCD finds the text "0000ABCD", while 0x1234 finds nothing and does
  // not fall back on the plain entry. A search without a hit returns an entry with empty content,
  // not an error.
  EXPECT_EQ(writer.FindPackageEntry(0x00130001, false, -1).firmwareVersion, "2.0.0");
  EXPECT_EQ(writer.FindPackageEntry(0x00130001, false, 0xABCD).firmwareVersion, "3.0.0");
  EXPECT_TRUE(writer.FindPackageEntry(0x00130001, false, 0x1234).content.empty());
  EXPECT_TRUE(writer.FindPackageEntry(0x00140001, false, -1).content.empty());
  EXPECT_TRUE(writer.IsProductSupported(0x00135001, false));
  EXPECT_TRUE(writer.IsProductSupported(0x00135001, true));
  EXPECT_FALSE(writer.IsProductSupported(0x00140001, false));
  // Special entries follow the same MCU rule. This one names no MCU, so it is found for -1 and not
  // for 0xABCD.
  EXPECT_TRUE(writer.HasSpecialEntry(0x00130001, -1));
  EXPECT_FALSE(writer.HasSpecialEntry(0x00130001, 0xABCD));

  // Nothing listed for this id: no image, and the instrument is not touched.
  boot.productId = 0x00140001;
  // The id given to the writer in SetUp is still the old one, which the package does list. Getting
  // no image therefore shows that UpgradeProduct goes by the id the instrument reports.
  EXPECT_EQ(writer.UpgradeProduct(false, -1), ur::kNoImage);
  EXPECT_TRUE(boot.journal.empty());
}

TEST_F(FirmwareImageWriterTest, SpecialEntryIsWrittenFirstAtItsAddressThenTheNormalImage) {
  const Image loader = {{0x2000, Pattern(0x80, 5)}};
  // The application entry is listed first here, so the order of the passes cannot come from the
  // order of the package.
  writer.SetPackageEntries({Entry(TwoPieces()), SpecialEntry(loader, "0.2.0.0")});
  EXPECT_EQ(writer.UpgradeProduct(false, -1), ur::kSuccess);
  // The entry's address text "00000200" was read as hexadecimal and passed on to the instrument.
  EXPECT_EQ(boot.startAddress, 0x200u);
  const auto writes = boot.Of(Op::kWrite);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.front().address, 0x2000u);  // the boot loader image first
  // The new boot loader was started and polled before the normal image was entered.
  std::size_t poll = 0, lastEntry = 0;
  // Keeps the index of the first poll and of the last entry. The last entry is the application
  // pass's, so the comparison below puts the new boot loader's answer before it.
  for (std::size_t i = 0; i < boot.journal.size(); ++i) {
    if (boot.journal[i].op == Op::kPoll && poll == 0) poll = i;
    if (boot.journal[i].op == Op::kEnter) lastEntry = i;
  }
  EXPECT_LT(poll, lastEntry);
  ExpectFlashHolds(TwoPieces());
  // The first step shown is the boot loader's, from its present version to the offered one, not
  // the application's.
  EXPECT_EQ(sink.steps.front(), (std::pair<std::string, std::string>{"0.1.0.0", "0.2.0.0"}));
}

// present is what the instrument's boot loader reports and offered is what the package brings.
// compare is the writer's version switch, and written tells whether the offered one must reach the
// flash.
struct BootloaderSkipCase {
  const char* name;
  std::uint32_t productId;
  const char* present;
  const char* offered;
  bool compare;
  bool written;
};

class BootloaderUpdateChoice : public FirmwareImageWriterTest,
                               public ::testing::WithParamInterface<BootloaderSkipCase> {};

TEST_P(BootloaderUpdateChoice, WritesOnlyAnOlderBootloaderUnlessTold) {
  const auto& c = GetParam();
  boot.productId = c.productId;
  boot.bootloaderVersion = c.present;
  writer.SetCompareVersions(c.compare);
  const Image loader = {{0x2000, Pattern(0x80, 5)}};
  // Leaving a current boot loader alone counts as success, so the result is the same in every row.
  // What tells the rows apart is the write count and BootloadersWritten.
  EXPECT_EQ(writer.WriteFirmwareImage(SpecialEntry(loader, c.offered), true), ur::kSuccess);
  EXPECT_EQ(boot.Count(Op::kWrite) > 0, c.written);
  EXPECT_EQ(writer.BootloadersWritten(), c.written ? 1 : 0);
  // Unlike the application's version check, this one comes after the boot loader was entered. The
  // instrument must therefore be sent back to its application, which is the last request.
  if (!c.written) {
    EXPECT_EQ(boot.journal.back().op, Op::kRunApp);
    EXPECT_EQ(boot.Count(Op::kErase), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BootloaderUpdateChoice,
    ::testing::Values(
        BootloaderSkipCase{"Older", kMultiGas, "0.1.0.0", "0.2.0.0", true, true},
        BootloaderSkipCase{"Same", kMultiGas, "V0.2.0.0", "0.2.0.0", true, false},
        BootloaderSkipCase{"Newer", kMultiGas, "0.3.0.0", "0.2.0.0", true, false},
        BootloaderSkipCase{"NewerWithoutCompare", kMultiGas, "0.3.0.0", "0.2.0.0", false, true},
        BootloaderSkipCase{"Family11Always0070", 0x00040001, "0.0.8.0", "0.0.7.0", true, true},
        BootloaderSkipCase{"Family11Other", 0x00040001, "0.0.8.0", "0.0.7.1", true, false}),
    [](const auto& p) { return std::string(p.param.name); });

// What the standard procedure ends with when it writes nothing is told beforehand without
// anything reaching the flash; where it would write, nothing is told.
TEST_F(FirmwareImageWriterTest, TheResultBeforeWritingIsThatOfTheStandardProcedure) {
  const Image loader = {{0x2000, Pattern(0x80, 5)}};
  FirmwarePackageRecord empty = Entry(TwoPieces());
  empty.content.clear();
  const struct {
    const char* name;
    std::vector<FirmwarePackageRecord> entries;
    std::string version;  // empty: unreadable
    std::optional<std::uint16_t> result;
  } cases[] = {
      {"older", {Entry(TwoPieces())}, "1.0.0", std::nullopt},
      {"version unread", {Entry(TwoPieces())}, "", ur::kNoVersion},
      {"up to date", {Entry(TwoPieces())}, "2.0.0", ur::kUpToDate},
      {"version refused", {Entry(TwoPieces())}, "0.0.0.1", ur::kWrongVersion},
      {"no image", {empty}, "1.0.0", ur::kNoImage},
      {"not listed", {Entry(TwoPieces(), "2.0.0", "0x00140001")}, "1.0.0", ur::kNoImage},
      // The boot loader image is not written before an application image that is not there.
      {"a boot loader image only", {SpecialEntry(loader), empty}, "1.0.0", ur::kNoImage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two instruments alike: one only looked at, the other upgraded.
    FakeBootLoader told;
    FakeBootLoader upgraded;
    for (FakeBootLoader* b : {&told, &upgraded}) {
      b->productId = boot.productId;
      b->version = c.version;
      b->versionReadable = !c.version.empty();
    }
    FirmwareImageWriter looking(told, sleeper, nullptr);
    FirmwareImageWriter writing(upgraded, sleeper, nullptr);
    // Neither writer is given a product id, so both have to take it from their instrument.
    for (FirmwareImageWriter* w : {&looking, &writing}) {
      w->SetCompareVersions(true);
      w->SetPackageEntries(c.entries);
    }
    EXPECT_EQ(looking.ResultBeforeWriting(-1), c.result);
    EXPECT_EQ(told.Count(Op::kErase) + told.Count(Op::kWrite), 0u);
    // The prediction is compared with a real run on an identical instrument. If a check is added
    // to UpgradeProduct without its twin in ResultBeforeWriting, a row for it fails here.
    const std::uint16_t r = writing.UpgradeProduct(false, -1);
    if (c.result) {
      EXPECT_EQ(r, *c.result);
      // Refused before its boot loader was entered.
      EXPECT_TRUE(upgraded.journal.empty());
    } else {
      EXPECT_GT(upgraded.Count(Op::kWrite), 0u);
    }
  }
}

// A package whose images cannot all be written changes nothing, its boot loader image neither:
// an image that does not parse or holds no data is refused before anything is sent; one past the
// flash once the boot loader has told its layout, before the first erase, and an instrument that
// ran its application runs it again (a diffusion detector's at its slow speed).
TEST_F(FirmwareImageWriterTest, APackageWhoseImagesCannotAllBeWrittenChangesNothing) {
  const Image loader = {{0x2000, Pattern(0x80, 5)}};
  // The piece runs from 0x3F80 to 0x407F, so it starts low enough to look harmless while its end
  // lies past the fake's last sector.
  const Image pastTheFlash = {{0x3F80, Pattern(0x100, 2)}};
  FirmwarePackageRecord damaged = Entry(TwoPieces());
  // Flipping the lowest bit turns the last digit into another digit or into no digit at all ('4'
  // becomes '5', 'F' becomes 'G'). Either way the record cannot be accepted.
  damaged.content[damaged.content.find('\n') - 1] ^= 1;  // the first record's checksum
  const struct {
    const char* name;
    std::vector<FirmwarePackageRecord> entries;
    std::uint16_t result;
    bool entered;
  } cases[] = {
      {"a damaged image", {damaged}, ur::kFailed, false},
      {"a damaged image after a boot loader image", {SpecialEntry(loader), damaged}, ur::kFailed, false},
      {"an image without data", {Entry({})}, ur::kWrongVersion, false},
      {"an image without data after a boot loader image", {SpecialEntry(loader), Entry({})}, ur::kWrongVersion, false},
      {"an image past the flash", {Entry(pastTheFlash)}, ur::kBadLayout, true},
      {"an image past the flash after a boot loader image", {SpecialEntry(loader), Entry(pastTheFlash)}, ur::kBadLayout, true},
      {"a boot loader image past the flash", {SpecialEntry(pastTheFlash), Entry(TwoPieces())}, ur::kBadLayout, true},
  };
  for (const std::uint32_t id : {kMultiGas, 0x00120001u}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (id == kMultiGas ? "" : ", diffusion detector"));
      FakeBootLoader instrument;
      instrument.productId = id;
      FirmwareImageWriter w(instrument, sleeper, nullptr);
      w.SetCompareVersions(true);
      std::vector<FirmwarePackageRecord> entries = c.entries;
      // The rows are written for the multi-gas id. Giving every entry the current id lets the same
      // rows serve both instruments.
      for (FirmwarePackageRecord& e : entries) e.supportedIds = {id == kMultiGas ? "0x00130001" : "0x00120001"};
      w.SetPackageEntries(entries);
      EXPECT_EQ(w.UpgradeProduct(false, -1), c.result);
      EXPECT_TRUE(w.RefusedImages());
      EXPECT_EQ(instrument.Count(Op::kErase) + instrument.Count(Op::kWrite), 0u);
      // One entry is enough even with two images in the package: both are held against the layout
      // during the boot loader pass. A check left to the application pass would come after the
      // boot loader had been written.
      EXPECT_EQ(instrument.Count(Op::kEnter), c.entered ? 1u : 0u);
      // Everything besides the entry must be exactly the way back to the application. A buffer
      // size request, a poll or a second run request would show up as a difference.
      std::vector<Op> back;
      for (const auto& r : instrument.journal) {
        if (r.op != Op::kEnter) back.push_back(r.op);
      }
      std::vector<Op> expected;
      if (c.entered) expected = id == kMultiGas ? std::vector<Op>{Op::kRunApp} : std::vector<Op>{Op::kRunApp, Op::kBaud};
      EXPECT_EQ(back, expected);
    }
  }
}

// Found in its boot loader, the instrument has no application to start: a refusal leaves it there.
TEST_F(FirmwareImageWriterTest, AnImageRefusedInTheBootloaderLeavesTheInstrumentThere) {
  EXPECT_EQ(writer.WriteFirmwareImage(Entry({{0x3F80, Pattern(0x100, 2)}}), false), ur::kBadLayout);
  EXPECT_TRUE(writer.RefusedImages());
  EXPECT_EQ(boot.Count(Op::kRunApp), 0u);
  ExpectNothingChanged();
}

// The image is written; the end is still a failure, as the boot loader was not.
TEST_F(FirmwareImageWriterTest, BootloaderUpdateWithoutStoredVersionIsNotWrittenButTheImageIs) {
  boot.bootloaderVersion = "";
  const Image loader = {{0x2000, Pattern(0x80, 5)}};
  // A pass called on its own returns its own reason. In the whole upgrade below the application is
  // still written, so the end is the general failure, and WroteBesideFailedBootloader tells the
  // two situations apart.
  EXPECT_EQ(writer.WriteFirmwareImage(SpecialEntry(loader), true), ur::kNoVersion);
  EXPECT_EQ(boot.Count(Op::kWrite), 0u);
  writer.SetPackageEntries({Entry(TwoPieces()), SpecialEntry(loader)});
  EXPECT_EQ(writer.UpgradeProduct(false, -1), ur::kFailed);
  EXPECT_TRUE(writer.WroteBesideFailedBootloader());
  // The boot loader pass stopped before its first erase and the application was written whole, so
  // no part of the flash is left half done.
  EXPECT_FALSE(writer.LeftIncomplete());
  ExpectFlashHolds(TwoPieces());
}

// The 1-based request counts from one to the other.
std::set<int> Range(int from, int to) {
  std::set<int> counts;
  for (int i = from; i <= to; ++i) counts.insert(i);
  return counts;
}

// The boot loader pass of a part ends the run when it loses the instrument: the application pass
// would run an application whose flash it erased. Any other failure of it goes on to the
// application, and the end is a failure that names the boot loader beside the application.
struct BootloaderPassCase {
  const char* name;
  void (*set)(FakeBootLoader&);
  bool applicationTried;
  bool applicationWritten;
  std::string text;
};

class BootloaderPassFailures : public FirmwareImageWriterTest,
                               public ::testing::WithParamInterface<BootloaderPassCase> {};

TEST_P(BootloaderPassFailures, AreNamedAndNeverEndAsSuccess) {
  const auto& c = GetParam();
  c.set(boot);
  // The new boot loader answers its first poll, so these failures come from the erases and writes
  // and not from its start.
  boot.pollsBeforeAnswer = 0;
  // Its erases: the flash's first sector, the image's own at 0x2000, the sector past it.
  writer.SetPackageEntries({Entry(TwoPieces()), SpecialEntry({{0x2000, Pattern(0x80, 5)}})});
  EXPECT_EQ(writer.UpgradeProduct(false, -1), ur::kFailed);
  EXPECT_EQ(FailureText(writer, ur::kFailed), c.text);
  // One byte stands for the whole application: 0x0100 is its first address and holds 1 once it was
  // written.
  EXPECT_EQ(boot.At(0x0100) == Pattern(1, 1)[0], c.applicationWritten);
  if (!c.applicationTried) {
    // The single entry is the boot loader pass's own. Starting the application is ruled out as
    // well, because its first sector may already be erased.
    EXPECT_EQ(boot.Count(Op::kEnter), 1u) << "an application pass";
    EXPECT_EQ(boot.Count(Op::kRunApp) + boot.Count(Op::kRunAtStart), 0u);
  }
}

// Erases 3 to 11 are the nine tries of the sector past the boot loader image, so the image is
// already in flash when the instrument falls silent; erases 1 to 9 lose it at the very start.
// Writes 1 to 9 use up the tries of the boot loader's one block, and from write 10 on the
// application's blocks succeed.
INSTANTIATE_TEST_SUITE_P(
    Table, BootloaderPassFailures,
    ::testing::Values(
        BootloaderPassCase{"LostAfterItsImage",
                           [](FakeBootLoader& b) { b.unansweredErases = Range(3, 11); },
                           false, false, UpgradeEndTexts({7878, 7875})},
        BootloaderPassCase{"LostAtItsFirstErase",
                           [](FakeBootLoader& b) { b.unansweredErases = Range(1, 9); },
                           false, false, UpgradeEndTexts({7878, 7875})},
        BootloaderPassCase{"ItsWritesRefused",
                           [](FakeBootLoader& b) { b.failingWrites = Range(1, 9); },
                           true, true, UpgradeEndTexts({7879, 7868, 7875})},
        BootloaderPassCase{"EveryWriteRefused", [](FakeBootLoader& b) { b.writesFail = true; }, true, false,
                           UpgradeEndTexts({7868, 7875, 7883})},
        // Only the application's first sector was erased, and the application was written whole:
        // nothing is left incomplete.
        BootloaderPassCase{"ItsOwnSectorsEraseRefused", [](FakeBootLoader& b) { b.refusedErasesAt = {0x2000}; },
                           true, true, UpgradeEndTexts({7879, 7867})}),
    [](const auto& p) { return std::string(p.param.name); });

// A new boot loader that reports a layout the application cannot be written to: the application
// pass refuses it, and does not start an application whose first sector the boot loader pass
// erased.
TEST_F(FirmwareImageWriterTest, AnApplicationRefusedAfterItsBootloaderWasWrittenIsNotStarted) {
  boot.pollsBeforeAnswer = 0;
  // The changed layout appears once the new boot loader runs, so the check before the first erase
  // still sees the good one and lets the boot loader be written. A sector size of 0 yields no
  // usable sectors.
  boot.blocksOnceStarted = std::vector<FlashBlockNode>{{0x0000, 0x0FFF, 0}};
  writer.SetPackageEntries({Entry(TwoPieces()), SpecialEntry({{0x2000, Pattern(0x80, 5)}})});
  EXPECT_EQ(writer.UpgradeProduct(false, -1), ur::kBadLayout);
  EXPECT_EQ(writer.BootloadersWritten(), 1);
  std::size_t lastPoll = 0;
  for (std::size_t i = 0; i < boot.journal.size(); ++i) {
    if (boot.journal[i].op == Op::kPoll) lastPoll = i;
  }
  // Starts at the last poll, the point where the new boot loader has answered and the application
  // pass takes over.
  for (std::size_t i = lastPoll; i < boot.journal.size(); ++i) {
    EXPECT_NE(boot.journal[i].op, Op::kRunApp) << "request " << i;
  }
  // The application pass itself erased nothing. The flag comes from the boot loader pass, which
  // erased the application's first sector, and it has to survive the change of passes.
  EXPECT_TRUE(writer.LeftIncomplete());
  EXPECT_EQ(FailureText(writer, ur::kBadLayout), UpgradeEndTexts({7871, 7875}));
}

// After the boot loader pass changed the part's flash, a boot loader entry of the application pass
// that fails is asked again without starting the application, which may be erased; with the
// part's flash as it was, the application is started between the tries as before.
struct EntryRetryCase {
  const char* name;
  std::string bootloader;  // the present boot loader's version; the package's is 9.0.0.0
  std::set<int> unanswered;
  std::uint16_t result;
  bool runBetweenTries;
  std::string text;
};

class EntryRetriesOfTheApplicationPass : public FirmwareImageWriterTest,
                                         public ::testing::WithParamInterface<EntryRetryCase> {};

TEST_P(EntryRetriesOfTheApplicationPass, StartNoApplicationOnceThePartChanged) {
  const auto& c = GetParam();
  boot.pollsBeforeAnswer = 0;
  boot.bootloaderVersion = c.bootloader;
  boot.unansweredEntries = c.unanswered;
  writer.SetPackageEntries({Entry(TwoPieces()), SpecialEntry({{0x2000, Pattern(0x80, 5)}})});
  EXPECT_EQ(writer.UpgradeProduct(false, -1), c.result);
  EXPECT_EQ(FailureText(writer, c.result), c.text);
  // From the application pass's first entry (the second) to its last.
  std::vector<std::size_t> entries;
  for (std::size_t i = 0; i < boot.journal.size(); ++i) {
    if (boot.journal[i].op == Op::kEnter) entries.push_back(i);
  }
  // Besides the unanswered entries there is the boot loader pass's own and, on success, the one
  // finally answered. For {2} that makes 1 + 2 = 3; for 2 to 10, which fails, 9 + 2 - 1 = 10.
  // Being an ASSERT, it also protects the index entries[1] below.
  ASSERT_EQ(entries.size(), c.unanswered.size() + 2 - (c.result == ur::kSuccess ? 0 : 1));
  std::size_t runs = 0;
  // Counting starts at the application pass's first entry. A current boot loader ends its own pass
  // by starting the application, and that run request comes earlier and must not count.
  for (std::size_t i = entries[1]; i < entries.back(); ++i) runs += boot.journal[i].op == Op::kRunApp ? 1 : 0;
  EXPECT_EQ(runs > 0, c.runBetweenTries);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryRetriesOfTheApplicationPass,
    ::testing::Values(EntryRetryCase{"OneUnansweredAfterTheBootloaderWasWritten", "0.1.0.0", {2}, ur::kSuccess, false, ""},
                      EntryRetryCase{"EveryOneUnansweredAfterTheBootloaderWasWritten", "0.1.0.0", Range(2, 10),
                                     ur::kNotReady, false, UpgradeEndTexts({7869, 7875})},
                      EntryRetryCase{"OneUnansweredBesideACurrentBootloader", "9.0.0.0", {2}, ur::kSuccess, true, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// A part is one product's: an application of another product after a boot loader pass continues
// nothing, and is no application written beside that pass's failure.
TEST_F(FirmwareImageWriterTest, AnApplicationContinuesOnlyTheBootloaderPassOfItsOwnProduct) {
  constexpr std::uint32_t kOther = 0x00110001;
  const struct {
    const char* name;
    std::uint32_t application;
    std::uint16_t result;
    std::string text;
  } cases[] = {
      {"the same product", kMultiGas, ur::kFailed, UpgradeEndTexts({7879})},
      {"another product", kOther, ur::kSuccess, ""},
  };
  for (const auto& c : cases) {
    FakeBootLoader target;
    // A silent new boot loader makes the first pass fail after its image was written, which is the
    // state the writer carries into the next call.
    target.pollsBeforeAnswer = -1;  // its new boot loader stays silent
    FirmwareImageWriter w(target, sleeper, nullptr);
    w.SetCompareVersions(true);
    ASSERT_EQ(w.WriteFirmwareImage(SpecialEntry({{0x2000, Pattern(0x80, 5)}}), true), ur::kNewBootloaderSilent) << c.name;
    // The same fake now reports the row's product, as if another instrument had been connected to
    // the same writer.
    target.productId = c.application;
    const std::uint16_t r = w.WriteFirmwareImage(Entry(TwoPieces(), "2.0.0", Hex32(c.application)), false);
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(FailureText(w, r), c.text) << c.name;
    // The application reaches the flash in both rows. Just the verdict differs: a failure beside
    // the same product's boot loader, a success for another product.
    ExpectFlashOf(target, TwoPieces());
  }
}

// productId is what the instrument reports and dialogId is what the writer was told. They differ
// for the sensors at 0xFFFE0001, where the told id picks the rule. start lists the requests
// expected between the last write and the first poll, and atStartFails makes the run-at-start
// request fail.
struct StartCase {
  const char* name;
  std::uint32_t productId;
  std::uint32_t dialogId;
  const char* present;
  std::uint32_t startAddress;
  bool atStartFails;
  std::vector<Op> start;
  bool polled;
};

class NewBootloaderStart : public FirmwareImageWriterTest,
                           public ::testing::WithParamInterface<StartCase> {};

TEST_P(NewBootloaderStart, FollowsTheFamily) {
  const auto& c = GetParam();
  boot.productId = c.productId;
  // Replaces the id from SetUp, which the sensor rows need to differ from the instrument's own.
  writer.SetProductId(c.dialogId);
  boot.bootloaderVersion = c.present;
  boot.startAddress = c.startAddress;
  boot.runAtStartFails = c.atStartFails;
  FirmwarePackageRecord entry = SpecialEntry({{0x2000, Pattern(0x80, 5)}});
  EXPECT_EQ(writer.WriteFirmwareImage(entry, true), ur::kSuccess);
  EXPECT_EQ(StartRequests(), c.start);
  EXPECT_EQ(boot.Count(Op::kPoll) > 0, c.polled);
  // The waits go through the fake sleeper, so the test sees that the writer paused without
  // spending the time.
  ASSERT_FALSE(sleeper.Sleeps().empty());
}

const auto kStart = Op::kRunAtStart;
const auto kApp = Op::kRunApp;
const auto kBaud = Op::kBaud;

INSTANTIATE_TEST_SUITE_P(
    Table, NewBootloaderStart,
    ::testing::Values(
        StartCase{"Pid_NoStartAddress", 0x000A0001, 0x000A0001, "0.0.0.9", 0, false, {kApp}, true},
        StartCase{"Pid_Above006", 0x000A0001, 0x000A0001, "0.0.0.7", 0x200, false, {kStart}, true},
        StartCase{"Pid_At006", 0x000A0001, 0x000A0001, "V0.0.0.6", 0x200, false, {kApp}, true},
        StartCase{"Family11_At004", 0x00040001, 0x00040001, "0.0.0.4", 0, false,
                  {kStart, kStart, kStart}, true},
        StartCase{"Family11_Below004", 0x00040001, 0x00040001, "0.0.0.3", 0, false,
                  {kApp, kApp, kApp}, true},
        StartCase{"Diffusion14", 0x00120001, 0x00120001, "0.1", 0, false, {kStart, kBaud}, false},
        StartCase{"Diffusion22_Fallback", 0x00170001, 0x00170001, "0.1", 0, true,
                  {kStart, kApp, kBaud}, false},
        StartCase{"SingleGas_Above020", 0x00010001, 0x00010001, "0.2.0.1", 0, false, {kStart}, true},
        StartCase{"SingleGas_At020", 0x000B0001, 0x000B0001, "0.2.0.0", 0, false, {kApp}, true},
        StartCase{"Family17", 0x00140001, 0x00140001, "0.1", 0, true, {kStart}, true},
        StartCase{"SensorOfPid_Above010", 0xFFFE0001, 0x000A0001, "V0.0.1.1", 0, false, {kStart},
                  true},
        StartCase{"SensorOfPid_At010", 0xFFFE0001, 0x000A0001, "0.0.1.0", 0, false, {kApp}, true},
        StartCase{"SensorOfFixed", 0xFFFE0001, 0x00080001, "0.0.1.0", 0, true, {kStart, kApp},
                  true},
        StartCase{"Gateway", 0x00020001, 0x00020001, "0.1", 0, false, {kStart}, true},
        StartCase{"Gateway_Fallback", 0x00020001, 0x00020001, "0.1", 0, true, {kStart, kApp},
                  true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FirmwareImageWriterTest, SilentNewBootloaderAfterTwentyOnePollsStopsTheUpgrade) {
  boot.pollsBeforeAnswer = -1;
  const Image loader = {{0x2000, Pattern(0x80, 5)}};
  writer.SetPackageEntries({Entry(TwoPieces()), SpecialEntry(loader)});
  EXPECT_EQ(writer.UpgradeProduct(false, -1), ur::kNewBootloaderSilent);
  EXPECT_EQ(boot.Count(Op::kPoll), 21u);
  EXPECT_TRUE(log.Contains("failed to test new bootloader after update"));
  // The normal image was never started.
  for (const auto& w : boot.Of(Op::kWrite)) EXPECT_GE(w.address, 0x2000u);
  // Twenty waits of one second lie between the 21 polls. Other pauses of the procedure have other
  // lengths and are left out of the sum.
  std::size_t seconds = 0;
  for (auto d : sleeper.Sleeps()) seconds += d == std::chrono::milliseconds(1000) ? 1 : 0;
  EXPECT_EQ(seconds, 20u);

  FakeBootLoader late;
  // Twenty silent polls and an answer to the 21st, the last one made. Together with the run above
  // this fixes the limit from both sides.
  late.pollsBeforeAnswer = 20;
  FirmwareImageWriter second(late, sleeper, nullptr);
  second.SetCompareVersions(true);
  EXPECT_EQ(second.WriteFirmwareImage(SpecialEntry(loader), true), ur::kSuccess);
  EXPECT_EQ(late.Count(Op::kPoll), 21u);
}

TEST_F(FirmwareImageWriterTest, DiffusionFamiliesSendExactlyTheImageBytes) {
  for (std::uint32_t id : {0x00120001u, 0x00170001u}) {
    FakeBootLoader diffusion;
    diffusion.productId = id;
    FirmwareImageWriter w(diffusion, sleeper, nullptr);
    w.SetCompareVersions(true);
    // The first piece starts at an odd address and is 10 bytes long; it goes out as it is, neither
    // aligned nor filled up. The 300 bytes split into 256 and 44, and the rest stays 44 where
    // other families would pad it.
    const Image image = {{0x0105, Pattern(10, 1)}, {0x0300, Pattern(300, 2)}};
    ASSERT_EQ(w.WriteFirmwareImage(Entry(image), false), ur::kSuccess);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    for (const auto& r : diffusion.Of(Op::kWrite)) writes.emplace_back(r.address, r.length);
    EXPECT_EQ(writes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                          {0x105, 10}, {0x300, 256}, {0x400, 44}}));
    EXPECT_EQ(diffusion.Count(Op::kPoll), 0u);
  }
}

TEST_F(FirmwareImageWriterTest, BlocksArePaddedButNeverCrossASectorEnd) {
  // The first piece ends at 0x03FF, the last byte of its sector, so padding would run into the
  // next one and the block stays at 10 bytes. The second piece splits into 256 and 44, and the 44
  // are padded to 256 because 0x0600 to 0x06FF still lies inside the sector 0x0400 to 0x07FF.
  const Image image = {{0x03F6, Pattern(10, 1)}, {0x0500, Pattern(300, 2)}};
  ASSERT_EQ(writer.WriteFirmwareImage(Entry(image), false), ur::kSuccess);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
  for (const auto& r : boot.Of(Op::kWrite)) writes.emplace_back(r.address, r.length);
  EXPECT_EQ(writes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                        {0x3F6, 10}, {0x500, 256}, {0x600, 256}}));
  EXPECT_FALSE(boot.outsideSector);
  ExpectFlashHolds(image);
}

TEST_F(FirmwareImageWriterTest, BufferSizeIs128ForSingleGasFamiliesAndWhenTheBootloaderIsUnsound) {
  // These ids get 128 bytes without the boot loader being asked, hence no buffer size request. One
  // log line per id makes the count of eight below.
  for (std::uint32_t id : {0x00010001u, 0x000B0001u, 0x000C0001u, 0x000D0001u, 0x00140001u,
                           0x000E0001u, 0x000F0001u, 0x00100001u}) {
    FakeBootLoader single;
    single.productId = id;
    FirmwareImageWriter w(single, sleeper, nullptr);
    w.SetCompareVersions(true);
    ASSERT_EQ(w.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kSuccess) << std::hex << id;
    EXPECT_EQ(single.Count(Op::kBufferSize), 0u);
    for (const auto& r : single.Of(Op::kWrite)) EXPECT_EQ(r.length, 128u);
  }
  EXPECT_EQ(log.Count("GX600 serials, data buffer size set to 128"), 8u);

  // No answer, 0 and 4088 are not used as a size. Each leads to the default of 128 bytes and one
  // log line, and the image is still written correctly.
  for (std::optional<std::uint32_t> reported :
       {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(0),
        std::optional<std::uint32_t>(4088)}) {
    FakeBootLoader multi;
    multi.bufferSize = reported;
    FirmwareImageWriter w(multi, sleeper, nullptr);
    w.SetCompareVersions(true);
    ASSERT_EQ(w.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kSuccess);
    for (const auto& r : multi.Of(Op::kWrite)) EXPECT_EQ(r.length, 128u);
    ExpectFlashOf(multi, TwoPieces());
  }
  EXPECT_EQ(log.Count("data buffer size set to default (128 bytes)"), 3u);
}

TEST_F(FirmwareImageWriterTest, BootloaderEntryIsTriedNineTimes) {
  // Nine failures use up all the tries. The application is started between them, which makes eight
  // run requests, and not once more after the ninth.
  boot.entryFailures = 9;
  EXPECT_EQ(writer.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kNotReady);
  EXPECT_EQ(boot.Count(Op::kEnter), 9u);
  EXPECT_EQ(boot.Count(Op::kRunApp), 8u);  // between the tries of a normal image
  EXPECT_TRUE(log.Contains("failed to read information of 0x00130001"));
  ExpectNothingChanged();

  FakeBootLoader special;
  // Eight failures leave the ninth and last try to succeed. For a boot loader image no application
  // is started between the tries.
  special.entryFailures = 8;
  FirmwareImageWriter w(special, sleeper, nullptr);
  w.SetCompareVersions(true);
  EXPECT_EQ(w.WriteFirmwareImage(SpecialEntry({{0x2000, Pattern(4, 1)}}), true), ur::kSuccess);
  EXPECT_EQ(special.Count(Op::kEnter), 9u);
  EXPECT_EQ(special.Of(Op::kRunApp).size(), 0u);
}

TEST_F(FirmwareImageWriterTest, FlashRangeIsCheckedNineTimes) {
  // Without blocks the lowest and highest address keep their starting values, 0xffffffff and 0,
  // which is how the log line shows an empty layout. Each of the nine checks is followed by a run
  // request.
  boot.blocks.clear();
  EXPECT_EQ(writer.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kBadLayout);
  EXPECT_EQ(boot.Count(Op::kRunApp), 9u);
  EXPECT_TRUE(log.Contains("block min address 0xffffffff more than max address 0x00000000"));
  ExpectNothingChanged();

  // A boot loader update carries on after starting the old one, and still writes nothing.
  FakeBootLoader special;
  special.blocks.clear();
  FirmwareImageWriter w(special, sleeper, &sink);
  w.SetCompareVersions(true);
  EXPECT_EQ(w.WriteFirmwareImage(SpecialEntry({{0x2000, Pattern(4, 1)}}), true), ur::kBadLayout);
  EXPECT_EQ(special.Count(Op::kRunAtStart), 2u);
  EXPECT_EQ(special.Count(Op::kErase), 0u);
  EXPECT_EQ(special.Count(Op::kWrite), 0u);
}

TEST_F(FirmwareImageWriterTest, TheFourthFailedEraseEndsTheImage) {
  // Each failed erase is nine refused requests.
  for (int i = 1; i <= 27; ++i) boot.failingErases.insert(i);
  EXPECT_EQ(writer.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kSuccess);
  ExpectFlashHolds(TwoPieces());

  FakeBootLoader failing;
  for (int i = 1; i <= 36; ++i) failing.failingErases.insert(i);
  FirmwareImageWriter w(failing, sleeper, nullptr);
  w.SetCompareVersions(true);
  EXPECT_EQ(w.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kFailed);
  EXPECT_EQ(failing.Count(Op::kErase), 36u);
  EXPECT_EQ(failing.Count(Op::kWrite), 0u);
  // The log covers both writers: three failed rounds from the first and four from the second, at
  // the same sector address.
  EXPECT_EQ(log.Count("failed to erase sector address 0x00000000"), 4u + 3u);
}

TEST_F(FirmwareImageWriterTest, AFailedWriteRewritesItsSectorAndTheNinthFails) {
  // The second write is the block at 0x0200. Repeating just that block could hit flash that is
  // already partly programmed, so the sector is erased and written again from its first block.
  boot.failingWrites = {2};
  EXPECT_EQ(writer.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kSuccess);
  // Erase, write, failing write, then the sector again from its start.
  std::vector<std::pair<Op, std::uint32_t>> head;
  for (const auto& r : boot.journal) {
    if ((r.op == Op::kErase || r.op == Op::kWrite) && head.size() < 6) {
      head.emplace_back(r.op, r.address);
    }
  }
  EXPECT_EQ(head, (std::vector<std::pair<Op, std::uint32_t>>{{Op::kErase, 0x000},
                                                             {Op::kWrite, 0x100},
                                                             {Op::kWrite, 0x200},
                                                             {Op::kErase, 0x000},
                                                             {Op::kWrite, 0x100},
                                                             {Op::kWrite, 0x200}}));
  ExpectFlashHolds(TwoPieces());

  FakeBootLoader failing;
  // The first write of the second sector fails every time.
  for (int i = 0; i < 9; ++i) failing.failingWrites.insert(3 + i);
  FirmwareImageWriter w(failing, sleeper, nullptr);
  w.SetCompareVersions(true);
  EXPECT_EQ(w.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kFailed);
  // Two writes fill the first piece, and then the block at 0x1000 is tried nine times: 2 + 9 = 11.
  EXPECT_EQ(failing.Count(Op::kWrite), 11u);

  FakeBootLoader recovering;
  // One failure fewer, writes 3 to 10, so the ninth try of that block gets through and the image
  // succeeds.
  for (int i = 0; i < 8; ++i) recovering.failingWrites.insert(3 + i);
  FirmwareImageWriter r(recovering, sleeper, nullptr);
  r.SetCompareVersions(true);
  EXPECT_EQ(r.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kSuccess);
}

// Written is not upgraded until the application starts. The erase of the first sector past an
// image's piece may be refused (the boot loader guards that sector, or the flash ends there);
// only an instrument that leaves it unanswered fails the upgrade.
TEST_F(FirmwareImageWriterTest, AfterTheLastWriteOnlyAnUnansweredStepFailsTheUpgrade) {
  // The image is complete in flash here; the run request at the end is what fails, and this alone
  // turns the result into a failure.
  boot.runAppFails = true;
  EXPECT_EQ(writer.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kFailed);
  EXPECT_TRUE(log.Contains("failed to run the application after the upgrade"));

  // The second sector is the first past the image's first piece: its nine erases are refused.
  FakeBootLoader refusing;
  // Erase 1 is the sector at 0x0000, so 2 to 10 are the tries of 0x0400, which holds no image
  // data. One round of nine is enough here: the writer then moves on to the second piece instead
  // of starting further rounds.
  for (int i = 2; i <= 10; ++i) refusing.failingErases.insert(i);
  FirmwareImageWriter w(refusing, sleeper, nullptr);
  w.SetCompareVersions(true);
  EXPECT_EQ(w.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kSuccess);
  ExpectFlashOf(refusing, TwoPieces());
  EXPECT_EQ(refusing.Count(Op::kRunApp), 1u);

  // The same nine erases left unanswered.
  FakeBootLoader silent;
  for (int i = 2; i <= 10; ++i) silent.unansweredErases.insert(i);
  FirmwareImageWriter u(silent, sleeper, nullptr);
  u.SetCompareVersions(true);
  EXPECT_EQ(u.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kFailed);
  EXPECT_TRUE(log.Contains("failed to erase sector address 0x00000400"));
  // An instrument that stopped answering gets no run request, as the second piece was not written
  // yet.
  EXPECT_EQ(silent.Count(Op::kRunApp), 0u);
}

using Failure = FirmwareImageWriter::Failure;

// Empty blocks keep the fake's usual layout. entered tells whether the fault can be seen in the
// text alone or needs the layout, which is known only after the boot loader was entered.
struct RefusalCase {
  const char* name;
  std::vector<FlashBlockNode> blocks;
  Image image;
  std::string content;  // replaces the image's text when set
  std::uint16_t result;
  bool entered;
  Failure failure = Failure::kNone;
};

class RefusedBeforeFlash : public FirmwareImageWriterTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedBeforeFlash, ErasesAndWritesNothing) {
  const auto& c = GetParam();
  if (!c.blocks.empty()) boot.blocks = c.blocks;
  FirmwarePackageRecord entry = Entry(c.image);
  // An empty content in the row means "use the image's text", so an entry that is really empty
  // needs a mark of its own, "-".
  if (!c.content.empty()) entry.content = c.content == "-" ? "" : c.content;
  EXPECT_EQ(writer.WriteFirmwareImage(entry, false), c.result);
  EXPECT_EQ(boot.Count(Op::kEnter) > 0, c.entered);
  ExpectNothingChanged();
  // An entry with empty content is refused without a reason of its own, hence kNone in that row.
  EXPECT_EQ(writer.LastFailure(), c.failure);
  EXPECT_FALSE(writer.LeftIncomplete());
}

// The bytes 04 00 00 00 01 02 03 04 add up to 0x0E, so the right checksum is 0x100 - 0x0E = 0xF2,
// as in the NoEndRecord row. F1 is one off, while the end record is correct.
const std::string kBadChecksum = ":0400000001020304F1\n:00000001FF\n";

// The layout rows fail whatever the image holds: blocks sharing 0x1000 to 0x1FFF, blocks in
// falling order, or 0x10000000 / 0x10 = 16,777,216 sectors. In the partial tail, two sectors of
// 0x600 end at 0x0BFF, so 0x0D00 belongs to no sector although it lies inside the block. In the
// row with two pieces the first would fit, yet the whole image is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedBeforeFlash,
    ::testing::Values(
        RefusalCase{"EmptyEntry", {}, TwoPieces(), "-", ur::kWrongVersion, false},
        RefusalCase{"BrokenHex", {}, TwoPieces(), kBadChecksum, ur::kFailed, false, Failure::kImageUnreadable},
        RefusalCase{"NoEndRecord", {}, TwoPieces(), ":0400000001020304F2\n", ur::kFailed, false,
                    Failure::kImageUnreadable},
        RefusalCase{"ImageWithoutData", {}, {}, "", ur::kWrongVersion, false, Failure::kImageEmpty},
        RefusalCase{"SectorOf64KiB", {{0x0, 0x1FFFF, 0x10000}}, TwoPieces(), "", ur::kBadLayout,
                    true, Failure::kLayoutUnusable},
        RefusalCase{"OverlappingBlocks", {{0x0, 0x1FFF, 0x400}, {0x1000, 0x2FFF, 0x400}},
                    TwoPieces(), "", ur::kBadLayout, true, Failure::kLayoutUnusable},
        RefusalCase{"DescendingBlocks", {{0x1000, 0x1FFF, 0x400}, {0x0, 0xFFF, 0x400}},
                    TwoPieces(), "", ur::kBadLayout, true, Failure::kLayoutUnusable},
        RefusalCase{"TooManySectors", {{0x0, 0xFFFFFFF, 0x10}}, TwoPieces(), "", ur::kBadLayout,
                    true, Failure::kLayoutUnusable},
        RefusalCase{"ImagePastTheFlash", {}, {{0x0100, Pattern(4, 1)}, {0x5000, Pattern(4, 2)}},
                    "", ur::kBadLayout, true, Failure::kOutsideFlash},
        RefusalCase{"ImageInAPartialTail", {{0x0, 0xFFF, 0x600}}, {{0x0D00, Pattern(4, 1)}}, "",
                    ur::kBadLayout, true, Failure::kOutsideFlash},
        RefusalCase{"ImageInAGapBetweenBlocks", {{0x0, 0xFFF, 0x400}, {0x2000, 0x2FFF, 0x400}},
                    {{0x1800, Pattern(4, 1)}}, "", ur::kBadLayout, true, Failure::kOutsideFlash}),
    [](const auto& p) { return std::string(p.param.name); });

// Once the boot loader is entered, a failure names why, and whether the flash was left part
// rewritten: an erase that took or went unanswered, or a block written, before the image ended.
struct FailureCase {
  const char* name;
  void (*set)(FakeBootLoader&);
  std::uint16_t result;
  Failure failure;
  bool incomplete;
};

class FailuresAfterEntry : public FirmwareImageWriterTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailuresAfterEntry, NameTheirReason) {
  const auto& c = GetParam();
  c.set(boot);
  EXPECT_EQ(writer.WriteFirmwareImage(Entry(TwoPieces()), false), c.result);
  EXPECT_EQ(writer.LastFailure(), c.failure);
  EXPECT_EQ(writer.LeftIncomplete(), c.incomplete);
  // The next image starts afresh, on an instrument without the fault.
  boot = FakeBootLoader();
  EXPECT_EQ(writer.WriteFirmwareImage(Entry(TwoPieces()), false), ur::kSuccess);
  EXPECT_EQ(writer.LastFailure(), Failure::kNone);
  EXPECT_FALSE(writer.LeftIncomplete());
}

// For the second piece, erases 1 and 2 (0x0000 and 0x0400) succeed, and the sector at 0x1000 takes
// four rounds of nine, requests 3 to 38, all inside the failing range up to 40. Unanswered erases
// count as incomplete because they may have taken effect. An application that was written whole
// but did not start does not.
INSTANTIATE_TEST_SUITE_P(
    Table, FailuresAfterEntry,
    ::testing::Values(
        FailureCase{"BootloaderNeverEntered", [](FakeBootLoader& b) { b.entryFailures = 100; }, ur::kNotReady,
                    Failure::kBootloaderUnreached, false},
        FailureCase{"EveryEraseRefused", [](FakeBootLoader& b) { b.erasesRefused = true; }, ur::kFailed,
                    Failure::kEraseRefused, false},
        // The first piece's sector and the one past it are erased, the second piece's never.
        FailureCase{"TheSecondPiecesEraseRefused",
                    [](FakeBootLoader& b) { b.failingErases = Range(3, 40); },
                    ur::kFailed, Failure::kEraseRefused, true},
        FailureCase{"EveryWriteRefused", [](FakeBootLoader& b) { b.writesFail = true; }, ur::kFailed,
                    Failure::kWriteRefused, true},
        FailureCase{"ErasesUnanswered", [](FakeBootLoader& b) { b.erasesUnanswered = true; }, ur::kFailed,
                    Failure::kLost, true},
        // Written whole, the application does not start.
        FailureCase{"NotStarted", [](FakeBootLoader& b) { b.runAppFails = true; }, ur::kFailed,
                    Failure::kNotStarted, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Works on the sector list directly, without an instrument run. 0x1000 / 0x600 gives two whole
// sectors, the second ending at 0x0BFF, and the remaining 0x400 bytes are dropped. The second
// block ends at the top of the address space, where the next start address would wrap round to 0
// in 32 bits; it must still yield exactly two sectors.
TEST(FirmwareImageWriterSectors, PartialTailIsNotAddedAndOverlapIsInclusive) {
  FakeBootLoader boot;
  FakeSleeper sleeper;
  FirmwareImageWriter writer(boot, sleeper, nullptr);
  writer.AddSector(0x0, 0xFFF, 0x600);
  writer.AddSector(0xFFFFF000, 0xFFFFFFFF, 0x800);
  ASSERT_EQ(writer.GetSectors().size(), 4u);
  EXPECT_EQ(writer.GetSectors()[1].end, 0xBFFu);
  EXPECT_EQ(writer.GetSectors()[3].end, 0xFFFFFFFFu);

  HexImage image;
  const std::string text = IntelHexText({{0x100, Pattern(0x100, 1)}});
  ASSERT_EQ(image.ParseText(text.data(), text.size()), HexImage::kEndRecord);
  image.MergeSegments();
  // The data covers 0x0100 to 0x01FF and both ends of a sector are inclusive. A sector ending at
  // 0x00FF or starting at 0x0200 does not touch it, while one sharing just the byte at 0x0100 or
  // at 0x01FF has to be erased.
  EXPECT_FALSE(FirmwareImageWriter::SectorNeedsErase(image, 0x000, 0x0FF));
  EXPECT_TRUE(FirmwareImageWriter::SectorNeedsErase(image, 0x000, 0x100));
  EXPECT_TRUE(FirmwareImageWriter::SectorNeedsErase(image, 0x1FF, 0x2FF));
  EXPECT_FALSE(FirmwareImageWriter::SectorNeedsErase(image, 0x200, 0x2FF));
}

}  // namespace
