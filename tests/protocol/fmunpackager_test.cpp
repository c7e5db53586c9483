// FmUnpackager: packages written by the test writer read back field by field, single and multi
// packages, the version flag, both content forms, unreadable packages, the id match, the digest
// and stream checks, sensor firmware, and an objcopy-made image carried through a package.
#include "protocol/fmunpackager.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <random>

#include "hex_test_text.h"
#include "protocol/hex_image.h"
#include "support/firmware_package_writer.h"
#include "support/recording_error_sink.h"
#include "support/scoped_file_password.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace package_writer;
using Status = FmUnpackager::Status;
using Bytes = std::vector<std::uint8_t>;

constexpr char kPassword[] = "F1A3C0DE-2222-4333-8444-555566667777";
// Package{} lists this id unless a test replaces its ids, so a search for kId succeeds on an
// otherwise unchanged package.
constexpr std::uint32_t kId = 0x00120001;

// Members are built in the order they are declared: password_ needs the directory and the cipher,
// and reader_ needs the cipher. They are destroyed in reverse, so the directory goes last. Keep
// this order when adding members.
class FmUnpackagerTest : public ::testing::Test {
 protected:
  // Packages share one file name by default, so each call replaces the file of the call before.
  // Load and Find therefore read the package just written, never an older one.
  fs::path Write(const std::string& manifest, const std::string& name = "p.kfw") {
    const fs::path path = dir_.path() / name;
    EXPECT_TRUE(WritePackage(path, cipher_, manifest));
    return path;
  }
  // The records of a package file; empty when it was refused.
  std::vector<FirmwarePackageRecord> Load(const std::string& manifest, Status want = Status::kOk) {
    std::vector<FirmwarePackageRecord> records;
    // Besides filling records, the load also sets the list behind reader_.Packages(), which
    // several tests check afterwards.
    EXPECT_EQ(reader_.LoadPackages(Write(manifest), records), want);
    return records;
  }
  // Unlike Load, this hands the status back unchecked, so callers can expect a match, a miss or a
  // refusal.
  Status Find(const std::string& manifest, std::uint32_t id, FirmwarePackageSummary& summary) {
    return reader_.FindPackageForProduct(Write(manifest), id, summary);
  }
  // The one record of a single package.
  FirmwarePackageRecord LoadOne(const Package& p) {
    const auto records = Load(Manifest(Single(p)));
    EXPECT_EQ(records.size(), 1U);
    // EXPECT_EQ does not stop the test, so an empty list has to be caught here before records[0]
    // is read.
    return records.empty() ? FirmwarePackageRecord{} : records[0];
  }

  TempDir dir_;
  FileCipher cipher_;
  ScopedFilePassword password_{dir_.path(), kPassword, cipher_};
  RecordingErrorSink sink_;
  FmUnpackager reader_{cipher_};
};

TEST_F(FmUnpackagerTest, SinglePackageGivesEveryField) {
  Package p;
  p.specialFlag = "Special";
  p.address = "08004000";
  p.mcuId = "STM32F1";
  p.bootloader = "B1.0;B1.1";
  p.latest = "V0.9";
  p.latestAttributes = " Enable=\"true\"";
  p.ids = {"0x00120001", "FFFE0012"};
  // Mark, model, version and content are not set above; their expected values are the defaults of
  // the writer's Package.
  const auto r = LoadOne(p);
  EXPECT_TRUE(r.special);
  EXPECT_EQ(r.address, "08004000");
  EXPECT_EQ(r.mark, "Brevanta Inc.");
  EXPECT_EQ(r.productModel, "GX680");
  EXPECT_EQ(r.firmwareVersion, "V1.00");
  EXPECT_EQ(r.bootloaderVersions, "B1.0;B1.1");
  EXPECT_EQ(r.latestVersions, "V0.9");
  EXPECT_TRUE(r.versionFlag);
  EXPECT_EQ(r.supportedIds, (std::vector<std::string>{"0x00120001", "FFFE0012"}));
  EXPECT_EQ(r.mcuId, "STM32F1");
  EXPECT_EQ(r.content, ":00000001FF");
  EXPECT_EQ(reader_.Packages().size(), 1U);

  // An ordinary package keeps no address; a later load replaces the list.
  Package plain;
  plain.address = "1234";
  const auto again = LoadOne(plain);
  EXPECT_FALSE(again.special);
  EXPECT_EQ(again.address, "");
  EXPECT_EQ(reader_.Packages().size(), 1U);
}

TEST_F(FmUnpackagerTest, MultiIsCaseSensitiveAndKeepsDocumentOrder) {
  Package a, b;
  a.model = "GX680";
  b.model = "GX900";
  auto records = Load(Manifest(Multi({a, b})));
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].productModel, "GX680");
  EXPECT_EQ(records[1].productModel, "GX900");
  // Any attribute name counts, only its value "Multi" does.
  EXPECT_EQ(Load(Manifest(Multi({a, b}, " Kind=\"Multi\""))).size(), 2U);
  // "multi" is a single package: the root, which holds no package fields itself.
  records = Load(Manifest(Multi({a, b}, " Type=\"multi\"")));
  ASSERT_EQ(records.size(), 1U);
  EXPECT_TRUE(records[0].IsEmpty());
}

// The first attribute of the latest-version element decides when there is one, and only the exact
// text "true" sets the flag. Without an attribute the bootloader's value stands: boot "
// A=\"true\"" with a bare latest element gives true, boot "false" gives false. If the latest
// element is absent the flag is false, even when the bootloader says true.
TEST_F(FmUnpackagerTest, VersionFlagFollowsTheLatestVersionElement) {
  struct Case {
    const char* name;
    std::optional<std::string> bootAttributes;    // nullopt: element absent
    std::optional<std::string> latestAttributes;  // nullopt: element absent
    bool flag;
  };
  const Case cases[] = {
      {"boot true, latest absent", " A=\"true\"", std::nullopt, false},
      {"boot true, latest without attribute", " A=\"true\"", "", true},
      {"boot true, latest false", " A=\"true\"", " A=\"false\"", false},
      {"boot absent, latest true", std::nullopt, " A=\"true\"", true},
      {"boot false, latest without attribute", " A=\"false\"", "", false},
      {"value compared exactly", std::nullopt, " A=\"TRUE\"", false},
      {"only the first attribute counts", std::nullopt, " A=\"no\" B=\"true\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Package p;
    // An unset optional leaves the field of Package untouched, which is how the element stays out
    // of the manifest. An empty string is different: it writes the element with no attribute.
    if (c.bootAttributes) {
      p.bootloader = "B1";
      p.bootloaderAttributes = *c.bootAttributes;
    }
    if (c.latestAttributes) {
      p.latest = "V1";
      p.latestAttributes = *c.latestAttributes;
    }
    const auto r = LoadOne(p);
    EXPECT_EQ(r.versionFlag, c.flag);
    EXPECT_EQ(r.latestVersions, c.latestAttributes ? "V1" : "");
  }
}

TEST_F(FmUnpackagerTest, ContentFromBlocksOrBase64) {
  Package blocks;
  // Blocks are joined in order with nothing between them, so a block may end at any character of
  // the text.
  blocks.blocks = {"AB", "CD", "EF"};
  EXPECT_EQ(LoadOne(blocks).content, "ABCDEF");

  Package base64;
  base64.content = "OjAwMDAwMDAxRkY=";
  EXPECT_EQ(LoadOne(base64).content, ":00000001FF");

  // The image is text: a zero byte ends it.
  Package zero;
  // The explicit length of 5 is needed because a string built from the literal alone would stop at
  // the zero and hold just "AB".
  zero.content = Base64(std::string("AB\0CD", 5));
  EXPECT_EQ(LoadOne(zero).content, "AB");

  Package empty;
  // An element that is present but empty is a readable package with no content. Leaving the
  // element out makes the whole record empty, as the next test shows.
  empty.content = "";
  const auto r = LoadOne(empty);
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_EQ(r.content, "");
}

// A package is read whole or not at all. A missing element or an overlong field does not fail the
// load: LoadOne still expects kOk and one record, but that record is empty.
TEST_F(FmUnpackagerTest, PackageThatCannotBeReadWholeIsEmpty) {
  auto without = [](const char* name) {
    Package p;
    p.omit = {name};
    return p;
  };
  // Takes any callable that edits a default Package, so each case below states just the field that
  // differs.
  auto with = [](auto change) {
    Package p;
    change(p);
    return p;
  };
  struct Case {
    const char* name;
    Package package;
    bool empty;
  };
  // Limits are tested in pairs, the largest value accepted and the first one refused: Address 9
  // and 10 characters, Mcu_id 8 and 9, model 31 and 32, ids 1023 and 1024. The Base64 case drops
  // the closing "=", which leaves 15 characters, not a multiple of four.
  const std::vector<Case> cases = {
      {"no Special_flag", without("Special_flag"), true},
      {"no Mark", without("Mark"), true},
      {"no Product_model", without("Product_model"), true},
      {"no Firmware_version", without("Firmware_version"), true},
      {"no Support_product_id", without("Support_product_id"), true},
      {"no Firmware_content", without("Firmware_content"), true},
      {"special without Address", with([](Package& p) { p.specialFlag = "Special"; }), true},
      {"Address of 9", with([](Package& p) {
         p.specialFlag = "Special";
         p.address = std::string(9, 'A');
       }), false},
      {"Address of 10", with([](Package& p) {
         p.specialFlag = "Special";
         p.address = std::string(10, 'A');
       }), true},
      {"Mcu_id of 8", with([](Package& p) { p.mcuId = std::string(8, 'M'); }), false},
      {"Mcu_id of 9", with([](Package& p) { p.mcuId = std::string(9, 'M'); }), true},
      {"model of 31", with([](Package& p) { p.model = std::string(31, 'G'); }), false},
      {"model of 32", with([](Package& p) { p.model = std::string(32, 'G'); }), true},
      {"id of 0x and 8 digits", with([](Package& p) { p.ids = {"0xFFFFFFFF"}; }), false},
      {"id of 9 digits", with([](Package& p) { p.ids = {"0x123456789"}; }), true},
      {"1023 ids", with([](Package& p) { p.ids.assign(1023, "00120001"); }), false},
      {"1024 ids", with([](Package& p) { p.ids.assign(1024, "00120001"); }), true},
      {"Base64 of 15 characters", with([](Package& p) { p.content = "OjAwMDAwMDAxRkY"; }), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = LoadOne(c.package);
    EXPECT_EQ(r.IsEmpty(), c.empty);
    // Fields that were readable must be blank too, so that no caller can use half a package.
    if (c.empty) {
      EXPECT_EQ(r.productModel, "");
      EXPECT_EQ(r.content, "");
      EXPECT_EQ(r.mark, "");
    }
  }
}

// The id is compared as text of eight hex digits after an optional 0x or 0X, in either letter
// case. "0x120001" has the same numeric value as kId but lacks the leading zeros, so it does not
// match, and neither does an id with a leading blank.
TEST_F(FmUnpackagerTest, MatchesIdAsEightHexDigitsWithoutPrefix) {
  struct Case {
    const char* text;
    std::uint32_t id;
    bool match;
  };
  const Case cases[] = {
      {"0x00120001", kId, true},  {"0X00120001", kId, true},   {"00120001", kId, true},
      {"0x00ab00cd", 0x00AB00CD, true}, {"0x120001", kId, false},  {" 00120001", kId, false},
      {"00120002", kId, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Package p;
    // The tested id stands second, so the search has to go on past an id that does not match.
    p.ids = {"FFFFFFFF", c.text};
    FirmwarePackageSummary summary;
    EXPECT_EQ(Find(Manifest(Single(p)), c.id, summary),
              c.match ? Status::kOk : Status::kNoMatch);
  }
}

TEST_F(FmUnpackagerTest, FindGivesTheFirstUsablePackage) {
  Package blank, first, second;
  blank.model = "  ";  // lists the id but names no model: passed over
  first.model = " gx680 \t";
  first.version = " v2.0a ";
  second.model = "GX900";
  FirmwarePackageSummary summary;
  ASSERT_EQ(Find(Manifest(Multi({blank, first, second})), kId, summary), Status::kOk);
  // The summary holds the fields trimmed and in upper case: " gx680 \t" becomes "GX680" and "
  // v2.0a " becomes "V2.0A".
  EXPECT_EQ(summary.productModel, "GX680");
  EXPECT_EQ(summary.firmwareVersion, "V2.0A");

  // A single package's root comes first, then later top-level packages.
  Package other;
  other.ids = {"00130000"};
  // The manifest has two top-level packages here. The first lists just 00130000, so the search for
  // kId has to move on to the second.
  ASSERT_EQ(Find(Manifest(Single(other) + "\n" + Single(second)), kId, summary), Status::kOk);
  EXPECT_EQ(summary.productModel, "GX900");
  // The list is not touched by a search.
  EXPECT_TRUE(reader_.Packages().empty());
}

TEST_F(FmUnpackagerTest, ManifestChecks) {
  const std::string root = Single(Package{});
  const std::string good = Manifest(root);
  // The digest covers the XML declaration, its newline and the package root, byte for byte. This
  // repeats what Manifest writes, so that the cases below can find and alter the digest text.
  const std::string digest = Digest("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root);
  // The text in from must occur in the good manifest: if find fails, replace throws
  // std::out_of_range. Only the first occurrence is changed.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  std::string lower = digest;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  // A root that fills the digested text up to 56 modulo 64 bytes.
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string tail = "--></Firmware_package>";
  // SHA-256 ends its input with a marker byte and an 8-byte length. With 55 bytes in the last
  // 64-byte block both still fit; with 56 they do not and one more block is hashed. The filler
  // sits in an XML comment, so the package fields stay as they are.
  std::string padded = "<Firmware_package>" + PackageBody(Package{}) + "<!--";
  while ((declaration.size() + padded.size() + tail.size()) % 64 != 56) padded += 'x';
  padded += tail;
  struct Case {
    const char* name;
    std::string manifest;
    Status status;
  };
  // Each manifest differs from the good one in a single respect. The digest must be upper case,
  // without blanks, and come after the last package. Text that is not XML gives kBadXml although
  // it has no usable digest either, and the manifest without a package root carries a correct
  // digest, so the missing root alone causes its status.
  const std::vector<Case> cases = {
      {"written by the test writer", good, Status::kOk},
      {"digest input of 56 modulo 64 bytes", Manifest(padded), Status::kOk},
      {"changed package byte", replaced("GX680", "GX681"), Status::kDigestMismatch},
      {"lower-case digest", replaced(digest, lower), Status::kDigestMismatch},
      {"digest with blanks", replaced(digest, " " + digest + " "), Status::kDigestMismatch},
      {"empty digest element", replaced("<Sha256>" + digest + "</Sha256>", "<Sha256/>"),
       Status::kNoDigest},
      {"digest element without text", replaced(digest, ""), Status::kNoDigest},
      {"no digest element", root, Status::kNoDigest},
      {"digest element first", "<Sha256>" + digest + "</Sha256>\n" + root, Status::kNoDigest},
      {"package after the digest", good + Single(Package{}), Status::kNoDigest},
      {"digest text in a comment", replaced("<Mark>", "<!--<Sha256>--><Mark>"),
       Status::kNoDigest},
      {"not XML", "<Firmware_package><Sha256>", Status::kBadXml},
      {"no package root", Manifest("<Package>" + PackageBody(Package{}) + "</Package>"),
       Status::kNoPackage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t records = c.status == Status::kOk ? 1 : 0;
    EXPECT_EQ(Load(c.manifest, c.status).size(), records);
    // The same reader_ serves all cases, so a refused manifest must also drop the record left by
    // an accepted one before it.
    EXPECT_EQ(reader_.Packages().size(), records);
    FirmwarePackageSummary summary;
    // A search makes the same checks as a load and must give the same status; in the accepted
    // cases the default package lists kId.
    EXPECT_EQ(Find(c.manifest, kId, summary), c.status);
  }
  EXPECT_EQ(FmUnpackager::UiTextIdOf(Status::kBadXml), 583);
  EXPECT_EQ(FmUnpackager::UiTextIdOf(Status::kDigestMismatch), 0);
}

TEST_F(FmUnpackagerTest, StreamChecks) {
  // These bytes are deflated but not enciphered, since the byte-level calls below take the stream
  // without the cipher step that files go through.
  const Bytes good = Deflate(Manifest(Single(Package{})));
  // A zlib stream ends with a 4-byte checksum, so cutting 10 bytes also removes the end of the
  // compressed data.
  Bytes truncated(good.begin(), good.end() - 10);
  // The low four bits of the first zlib byte name the method and must be 8; in 0x55 they are 5, so
  // the header itself is refused.
  const Bytes notZlib(100, 0x55);
  // 65 MB of blanks after the digest deflate to about 64 KB.
  const Bytes bomb = Deflate(Manifest(Single(Package{})) + std::string(65u << 20, ' '));
  // The compressed input is kept under 1 MB to show that the refusal comes from the inflated size,
  // not from the length of the input.
  ASSERT_LT(bomb.size(), 1u << 20);
  struct Case {
    const char* name;
    Bytes bytes;
    Status load;
    Status find;
  };
  // The 12-byte input is the one case where the two calls differ: a search reports it as too
  // short, while a load tries to inflate it and fails.
  const Case cases[] = {
      {"good", good, Status::kOk, Status::kOk},
      {"truncated", truncated, Status::kInflateFailed, Status::kInflateFailed},
      {"not zlib", notZlib, Status::kInflateFailed, Status::kInflateFailed},
      {"12 bytes", Bytes(good.begin(), good.begin() + 12), Status::kInflateFailed,
       Status::kTooShort},
      {"bomb", bomb, Status::kTooLarge, Status::kTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new reader for each case keeps the package count free of earlier loads.
    FmUnpackager reader(cipher_);
    EXPECT_EQ(reader.LoadPackageBytes(c.bytes, c.name), c.load);
    EXPECT_EQ(reader.Packages().size(), c.load == Status::kOk ? 1U : 0U);
    FirmwarePackageSummary summary;
    EXPECT_EQ(reader.FindPackageInBytes(c.bytes, c.name, kId, summary), c.find);
  }
}

TEST_F(FmUnpackagerTest, FileFailures) {
  std::vector<FirmwarePackageRecord> records;
  // An empty path has a status of its own, while a path to a missing file counts as a failed
  // decipher.
  EXPECT_EQ(reader_.LoadPackages("", records), Status::kEmptyPath);
  EXPECT_EQ(reader_.LoadPackages(dir_.path() / "missing.kfw", records), Status::kDecipherFailed);

  // Enciphered with another password: the cipher reports it, nothing is read.
  const fs::path path = Write(Manifest(Single(Package{})));
  // This load has to succeed first: it fills both records and the reader's list, so the checks
  // below prove that the failed load empties them.
  ASSERT_EQ(reader_.LoadPackages(path, records), Status::kOk);
  FileCipher other;
  other.SetPassword("00000000-0000-0000-0000-000000000000");
  ASSERT_TRUE(WritePackage(path, other, Manifest(Single(Package{}))));
  // Clearing here drops whatever the earlier failures recorded, so the last check sees exactly one
  // code, from the load that follows.
  sink_.Clear();
  EXPECT_EQ(reader_.LoadPackages(path, records), Status::kDecipherFailed);
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(reader_.Packages().empty());
  EXPECT_EQ(sink_.Codes(), std::vector<int>{12});
}

// An id counts as a sensor's when its first four digits are FFFE, in either letter case and with
// or without 0x; FFFD0012 does not. The scan of a package stops at an empty id and looks at no
// more than 512 ids.
TEST_F(FmUnpackagerTest, SensorFirmware) {
  const std::vector<std::string> instrumentIds(600, "00120001");
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    bool sensor;
  };
  std::vector<Case> cases = {
      {"bare sensor id", {"00120001", "FFFE0012"}, true},
      {"with prefix", {"0xfffe1012"}, true},
      {"instrument ids only", {"00120001", "FFFD0012"}, false},
      {"after an empty id", {"", "FFFE0012"}, false},
  };
  cases.push_back({"within the first 512", instrumentIds, false});
  // Index 511 is the 512th id, the last one looked at. Index 512 in the next case is the first one
  // ignored.
  cases.back().ids[511] = "FFFE0012";
  cases.back().sensor = true;
  cases.push_back({"past the first 512", instrumentIds, false});
  cases.back().ids[512] = "FFFE0012";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Package instrument, sensor;
    sensor.ids = c.ids;
    // The sensor package comes second, so the check has to look past the first package. It works
    // on the reader's own list, which is why the returned records are not used.
    Load(Manifest(Multi({instrument, sensor})));
    EXPECT_EQ(reader_.HasSensorFirmware(), c.sensor);
  }
  reader_.ClearPackages();
  EXPECT_FALSE(reader_.HasSensorFirmware());
}

// Sends a real Intel HEX text through both content forms and parses what comes back, so a
// character lost or changed on the way shows up as a wrong byte or address.
TEST_F(FmUnpackagerTest, ObjcopyImageSurvivesAPackage) {
  std::mt19937 rng(8);
  // 70000 bytes exceed the 65536 that a record's 16-bit address can reach, so the HEX text needs
  // more than one upper-address record.
  std::string binary(70000, '\0');
  for (auto& c : binary) c = static_cast<char>(rng());
  hex_test::WriteFile(dir_.path() / "in.bin", binary);
  ASSERT_TRUE(hex_test::Objcopy("-I binary -O ihex --change-addresses 0x08000000",
                                dir_.path() / "in.bin", dir_.path() / "out.hex"));
  const std::string hex = hex_test::ReadFile(dir_.path() / "out.hex");

  Package base64, blocks;
  base64.content = Base64(hex);
  // Cutting every 1000 characters ignores line ends, so records are split across blocks. The last
  // piece may be shorter, as substr stops at the end of the text.
  for (std::size_t at = 0; at < hex.size(); at += 1000) blocks.blocks.push_back(hex.substr(at, 1000));
  EXPECT_EQ(LoadOne(base64).content, hex);
  for (const Package* p : {&base64, &blocks}) {
    const auto record = LoadOne(*p);
    HexImage image;
    ASSERT_EQ(image.ParseText(record.content.data(), record.content.size()), HexImage::kEndRecord);
    ASSERT_EQ(image.LowestAddress(), 0x08000000U);
    // The highest address is that of the last byte, not one past it: 0x08000000 + 69999 is
    // 0x0801116F.
    ASSERT_EQ(image.HighestAddress(), 0x08000000U + binary.size() - 1);
    std::string read(binary.size(), '\0');
    image.ReadRange(0x08000000, reinterpret_cast<std::uint8_t*>(read.data()), read.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing 70000 bytes of binary data.
    EXPECT_TRUE(read == binary);
  }
}

}  // namespace
