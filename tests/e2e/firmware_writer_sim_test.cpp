// The firmware image writer against dorod-instrument-sim through the real serial transport:
// a package made from an objcopy HEX image with gaps is read by the package reader and written
// through each model class's boot loader; the flash must then equal objcopy's own binary of the
// same HEX, erased only at sector starts. A link dropped mid-image fails the run, and a second
// run from the boot loader leaves the same flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/firmware/firmware_image_writer.h"
#include "model/firmware/multi_gas_upgrade_target.h"
#include "model/firmware/nexbo_upgrade_target.h"
#include "model/firmware/single_gas_upgrade_target.h"
#include "model/firmware/upgrade_result.h"
#include "model/station/cal_station.h"
#include "platform/sleeper.h"
#include "protocol/fmunpackager.h"
#include "objcopy_image.h"
#include "sim_process.h"
#include "support/firmware_package_writer.h"
#include "support/intel_hex_text.h"
#include "support/scoped_file_password.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kPassword[] = "3A1D0F00-0000-4000-8000-0000000000E4";
constexpr const char* kLayout = kObjcopyLayout;
constexpr std::uint32_t kFlashBase = kObjcopyFlashBase;
constexpr const auto& kPieces = ObjcopyImage::kPieces;

std::vector<std::uint8_t> ReadBytes(const fs::path& path) { return ObjcopyImage::ReadBytes(path); }
std::string Hex8(std::uint32_t value) { return ObjcopyImage::Hex8(value); }

// The attached instrument: a model of the family on the simulator's link and its adapter.
struct Attached {
  std::unique_ptr<Product> model;
  std::unique_ptr<UpgradeTarget> target;
};

template <class Model, class Target>
Attached Make() {
  auto model = std::make_unique<Model>();
  auto target = std::make_unique<Target>(*model);
  return {std::move(model), std::move(target)};
}

Attached MakeFor(int family) {
  switch (family) {
    case 7: return Make<CalStation, SingleGasUpgradeTarget>();
    case 8: return Make<MultiGas, MultiGasUpgradeTarget>();
    case 24: return Make<Nexbo, NexboUpgradeTarget>();
    default: return Make<SingleGas, SingleGasUpgradeTarget>();
  }
}

class FirmwareWriterSimTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    MakeImage();
    dumpPath_ = dir_.path() / "flash.bin";
  }
  void TearDown() override {
    if (attached_.model) attached_.model->ClosePort();
    com_.reset();
    sim_.reset();
  }

  // An objcopy HEX with gaps, and objcopy's binary of it with the gaps filled with 0xFF.
  void MakeImage() {
    const ObjcopyImage image(dir_.path());
    hexText_ = image.hexText;
    expected_ = image.binary;
    ASSERT_EQ(expected_.size(),
              kPieces[1].address + kPieces[1].size - kPieces[0].address);
  }

  void StartSim(int family, std::vector<std::string> more) {
    std::vector<std::string> options = {"--family",       std::to_string(family),
                                        "--access-code",  kAccessCode,
                                        "--flash-layout", kLayout,
                                        "--erase-wait",   "0",
                                        "--write-wait",   "0",
                                        "--flash-dump",   dumpPath_.string()};
    options.insert(options.end(), more.begin(), more.end());
    sim_ = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim_->Running());
    com_ = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim_->Link()));
    ASSERT_EQ(com_->EnumerateDevices(), 1);
    attached_ = MakeFor(family);
    Product& model = *attached_.model;
    model.SetDeviceManager(com_.get());
    model.SetDeviceIndex(0);
    model.BindDeviceEntry();
    model.SetBaudRate(115200);
    model.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    model.SetFlashWaitLimit(std::chrono::milliseconds(100));
    ASSERT_TRUE(model.OpenPort());
    ASSERT_EQ(model.ExecuteCommandById(0x10001500), kProductOk);  // get product id
    ASSERT_NE(model.GetInstrumentId(), 0u);
  }

  // The package file of the image for the attached instrument, read by the package reader;
  // with a boot loader image, that one as its special package.
  std::vector<FirmwarePackageRecord> LoadPackage(const std::string& bootloaderHex = "") {
    package_writer::Package p;
    p.ids = {Hex8(attached_.model->GetInstrumentId())};
    p.version = "9.0.0";
    p.latest = "0.0.1~8.9.9";  // covers every simulated family's version
    p.content = package_writer::Base64(hexText_);
    std::vector<package_writer::Package> packages = {p};
    if (!bootloaderHex.empty()) {
      p.specialFlag = "Special";
      p.address = "08030000";
      p.bootloader = "2.0.0.0";
      p.content = package_writer::Base64(bootloaderHex);
      packages.push_back(p);
    }
    const fs::path path = dir_.path() / "image.kfw";
    EXPECT_TRUE(package_writer::WritePackage(
        path, cipher_, package_writer::Manifest(package_writer::Multi(packages))));
    FmUnpackager reader(cipher_);
    std::vector<FirmwarePackageRecord> records;
    EXPECT_EQ(reader.LoadPackages(path, records), FmUnpackager::Status::kOk);
    return records;
  }

  std::unique_ptr<FirmwareImageWriter> Writer(const std::string& bootloaderHex = "") {
    auto writer = std::make_unique<FirmwareImageWriter>(*attached_.target, SystemSleeper(), nullptr);
    writer->SetCompareVersions(true);
    writer->SetProductId(attached_.model->GetInstrumentId());
    writer->SetPackageEntries(LoadPackage(bootloaderHex));
    return writer;
  }

  // The flash over the image's span equals objcopy's binary; the flash bytes.
  std::vector<std::uint8_t> ExpectFlashIsTheImage() {
    attached_.model->ClosePort();
    sim_->Stop();  // the dump is written at exit too
    const auto flash = ReadBytes(dumpPath_);
    const std::size_t from = kPieces[0].address - kFlashBase;
    EXPECT_GE(flash.size(), from + expected_.size());
    if (flash.size() >= from + expected_.size()) {
      EXPECT_TRUE(std::equal(expected_.begin(), expected_.end(), flash.begin() + from));
    }
    return flash;
  }

  // Every erase request names a whole sector of the layout.
  void ExpectErasesAtSectorStarts() {
    const auto erases = sim_->JournalLines("request FFFB06 ");
    ASSERT_FALSE(erases.empty());
    for (const auto& line : erases) {
      const std::string data = line.substr(std::string("request FFFB06 ").size(), 12);
      const auto address = static_cast<std::uint32_t>(std::stoul(data.substr(0, 8), nullptr, 16));
      const auto length = static_cast<std::uint32_t>(std::stoul(data.substr(8, 4), nullptr, 16));
      const std::uint32_t sector = address < 0x08010000 ? 0x400 : 0x800;
      EXPECT_EQ((address - kFlashBase) % sector, 0u) << line;
      EXPECT_EQ(length, sector) << line;
    }
    EXPECT_TRUE(sim_->JournalLines("flash write over unerased").empty());
  }

  TempDir dir_;
  FileCipher cipher_;
  ScopedFilePassword password_{dir_.path(), kPassword, cipher_};
  fs::path dumpPath_;
  std::string hexText_;
  std::vector<std::uint8_t> expected_;
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<CommonCom> com_;
  Attached attached_;
};

TEST_P(FirmwareWriterSimTest, FlashEqualsTheObjcopyImage) {
  StartSim(GetParam(), {});
  auto writer = Writer();
  ASSERT_EQ(writer->GetPackageEntries().size(), 1u);
  EXPECT_EQ(writer->UpgradeProduct(false, -1), upgrade_result::kSuccess);
  EXPECT_FALSE(sim_->JournalLines("request FFFB08").empty());  // the application was started
  ExpectErasesAtSectorStarts();
  ExpectFlashIsTheImage();
}

// A boot loader image is never written before an application image the package does not hold:
// the instrument hears no boot loader request and its flash stays as it was.
TEST_P(FirmwareWriterSimTest, ABootloaderImageBeforeNoApplicationImageSendsNothing) {
  StartSim(GetParam(), {});
  hexText_.clear();
  auto writer = Writer(IntelHexText({{0x08030000, std::vector<std::uint8_t>(256, 0xA5)}}));
  ASSERT_EQ(writer->GetPackageEntries().size(), 2u);
  EXPECT_EQ(writer->UpgradeProduct(false, -1), upgrade_result::kNoImage);
  EXPECT_TRUE(sim_->JournalLines("request FFFB").empty());
  attached_.model->ClosePort();
  sim_->Stop();
  const auto flash = ReadBytes(dumpPath_);
  EXPECT_FALSE(flash.empty());
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// An image that lies past the flash the boot loader reports is refused once the layout is read,
// before any erase, and the writer names why.
TEST_P(FirmwareWriterSimTest, AnImageOutsideTheFlashIsRefusedWithItsReason) {
  StartSim(GetParam(), {});
  hexText_ = IntelHexText({{0x08040000, std::vector<std::uint8_t>(64, 0x5A)}});
  auto writer = Writer();
  EXPECT_EQ(writer->UpgradeProduct(false, -1), upgrade_result::kBadLayout);
  EXPECT_EQ(writer->LastFailure(), FirmwareImageWriter::Failure::kOutsideFlash);
  EXPECT_FALSE(writer->LeftIncomplete());
  EXPECT_FALSE(sim_->JournalLines("request FFFB04").empty());  // the layout was read
  EXPECT_TRUE(sim_->JournalLines("request FFFB06").empty());
  EXPECT_TRUE(sim_->JournalLines("request FFFB07").empty());
}

// A boot loader may refuse to erase the sector past the image: a sector it guards, or one past
// the flash it lets be written, where the image ends at that flash's last sector. The upgrade
// still starts the application.
TEST_P(FirmwareWriterSimTest, ARefusedEraseOfTheSectorPastTheImageStillRunsTheApplication) {
  struct Refusal {
    const char* name;
    std::uint32_t refused;     // the sector past the image
    std::uint32_t topSector;   // a last image sector filled up to the refused one; 0 for none
  };
  constexpr std::uint32_t kSector = 0x800;
  const std::string objcopyHex = hexText_;
  for (const Refusal& r : {Refusal{"past the image", 0x08013000, 0},
                           Refusal{"past the flash it lets be written", 0x0803F800, 0x0803F000}}) {
    SCOPED_TRACE(r.name);
    std::vector<std::uint8_t> top(r.topSector != 0 ? kSector : 0);
    for (std::size_t i = 0; i < top.size(); ++i) top[i] = static_cast<std::uint8_t>(i * 7 + 3);
    hexText_ = objcopyHex;
    if (!top.empty()) {
      hexText_.resize(hexText_.rfind(":00000001FF"));
      hexText_ += IntelHexText({{r.topSector, top}});
    }
    StartSim(GetParam(), {"--refuse-erase", Hex8(r.refused)});
    auto writer = Writer();
    EXPECT_EQ(writer->UpgradeProduct(false, -1), upgrade_result::kSuccess);
    EXPECT_FALSE(sim_->JournalLines("request FFFB06 " + Hex8(r.refused).substr(2)).empty());
    EXPECT_FALSE(sim_->JournalLines("request FFFB08").empty());
    ExpectErasesAtSectorStarts();
    const auto flash = ExpectFlashIsTheImage();
    if (!top.empty()) {
      const std::size_t at = r.topSector - kFlashBase;
      ASSERT_GE(flash.size(), at + kSector);
      EXPECT_TRUE(std::equal(top.begin(), top.end(), flash.begin() + static_cast<std::ptrdiff_t>(at)));
    }
    TearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Families, FirmwareWriterSimTest, ::testing::Values(1, 7, 8, 24),
                         [](const auto& p) { return "Family" + std::to_string(p.param); });

class FirmwareWriterDropTest : public FirmwareWriterSimTest {};

TEST_F(FirmwareWriterDropTest, ALinkDroppedMidImageFailsAndASecondRunFromTheBootloaderFinishes) {
  StartSim(8, {"--fault", "drop@15"});
  auto writer = Writer();
  EXPECT_EQ(writer->UpgradeProduct(false, -1), upgrade_result::kFailed);
  EXPECT_FALSE(sim_->JournalLines("request FFFB07").empty());  // it was writing
  attached_.model->ClosePort();
  sim_->Stop();
  com_.reset();
  const fs::path partial = dir_.path() / "partial.bin";
  fs::copy_file(dumpPath_, partial);
  const auto before = ReadBytes(partial);
  const std::size_t from = kPieces[0].address - kFlashBase;
  ASSERT_GE(before.size(), from + expected_.size());
  EXPECT_FALSE(std::equal(expected_.begin(), expected_.end(), before.begin() + from));

  // The instrument waits in its boot loader with the half-written flash.
  StartSim(8, {"--bootloader", "--flash-load", partial.string()});
  auto again = Writer();
  const FirmwarePackageRecord entry =
      again->FindPackageEntry(attached_.model->GetInstrumentId(), false, -1);
  EXPECT_EQ(again->WriteFirmwareImage(entry, false), upgrade_result::kSuccess);
  ExpectErasesAtSectorStarts();
  ExpectFlashIsTheImage();
}

TEST_F(FirmwareWriterDropTest, BootloaderUpdateThenImageThroughRefusedRequestsAndALateBootloader) {
  // The first erase and the second write are refused, get data carries 512 bytes, and the new
  // boot loader ignores its first three requests.
  StartSim(8, {"--fail-erase", "1", "--fail-write", "2", "--data-buffer", "512",
               "--new-bootloader-polls", "3"});
  std::vector<std::uint8_t> loader(300);
  for (std::size_t i = 0; i < loader.size(); ++i) loader[i] = static_cast<std::uint8_t>(i * 5 + 1);
  auto writer = Writer(IntelHexText({{0x08030000, loader}}));
  ASSERT_EQ(writer->GetPackageEntries().size(), 2u);
  EXPECT_EQ(writer->UpgradeProduct(false, -1), upgrade_result::kSuccess);
  EXPECT_EQ(attached_.model->GetStartAddress(), 0x08030000u);
  EXPECT_FALSE(sim_->JournalLines("request FFFB0A").empty());
  EXPECT_EQ(sim_->JournalLines("unanswered FFFB03 new boot loader starting").size() +
                sim_->JournalLines("unanswered FFFB00 new boot loader starting").size() +
                sim_->JournalLines("unanswered 0015 new boot loader starting").size(),
            3u);
  for (const auto& line : sim_->JournalLines("request FFFB07 ")) {
    const std::string length = line.substr(std::string("request FFFB07 ").size() + 8, 4);
    EXPECT_LE(std::stoul(length, nullptr, 16), 512u) << length;
  }
  ExpectErasesAtSectorStarts();
  const auto flash = ExpectFlashIsTheImage();
  const std::size_t at = 0x08030000 - kFlashBase;
  ASSERT_GE(flash.size(), at + loader.size());
  EXPECT_TRUE(std::equal(loader.begin(), loader.end(), flash.begin() + at));
}

// --new-bootloader-missing: nothing starts at the start address, so the application runs and the
// boot loader no longer answers as itself; without it, what starts there is the boot loader.
TEST_F(FirmwareWriterDropTest, WhatStartsAtTheStartAddressIsTheApplicationWhenTheNewBootloaderIsMissing) {
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "there");
    StartSim(8, missing ? std::vector<std::string>{"--new-bootloader-missing"} : std::vector<std::string>{});
    UpgradeTarget& target = *attached_.target;
    ASSERT_TRUE(target.ReadBootloaderInfo());
    ASSERT_TRUE(target.IsInBootloader());
    EXPECT_TRUE(target.RunAtStartAddress());
    EXPECT_EQ(target.IsInBootloader(), !missing);
    EXPECT_EQ(attached_.model->ExecuteCommandById(0x10001500), kProductOk);  // its identity answers
    TearDown();
  }
}

}  // namespace
