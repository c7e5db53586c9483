// The upgrade worker against dorod-instrument-sim through the real serial transport and the
// real model objects: a package made by the test writer from an objcopy image is upgraded into
// each model class the worker serves, and the simulated flash must then equal objcopy's binary.
// A package the worker refuses leaves the simulator without a single request.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/firmware_upgrade_sim_fixture.h"
#include "e2e/flash_write_journal.h"
#include "sim_fault_clock.h"
#include "utils/kivrel/kvcommon.h"

namespace {

using namespace firmware_sim;

// The end of a fixed detector written from its boot loader with nothing to write back: upgraded,
// and neither the controller's settings nor the sensor unit's restored.
std::string UpgradedWithNothingRestored() {
  const CommonUtils& texts = GetCommonUtils();
  return texts.LoadUiText(213) + "\n" + texts.LoadUiText(229) + "\n" + texts.LoadUiText(230) + "\n";
}

TEST_P(FirmwareUpgradeSimTest, FlashEqualsTheObjcopyImage) {
  const Case& c = GetParam();
  Start(c);
  const EndSink end = Upgrade(c, Package(model_->GetInstrumentId()));
  EXPECT_EQ(end.ends, 1);
  EXPECT_EQ(end.code, ur::kSuccess) << std::hex << end.code << " " << end.text;
  model_->ClosePort();
  sim_->Stop();
  image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
}

TEST_P(FirmwareUpgradeSimTest, APackageForAnotherProductSendsNothing) {
  const Case& c = GetParam();
  Start(c);
  const std::size_t before = sim_->JournalLines("request ").size();
  const EndSink end = Upgrade(c, Package(0x00990001));
  EXPECT_EQ(end.code, ur::kNotListed);
  EXPECT_EQ(sim_->JournalLines("request ").size(), before);
}

// The instrument lost in the middle of the upgrade, its link dropped or the instrument silent
// from half of the upgrade's replies on: the upgrade ends as failed within seconds of the last
// reply instead of running out every step's tries, and asks nothing more over a dropped link.
TEST_P(FirmwareUpgradeSimTest, ALostInstrumentEndsTheUpgradeSoon) {
  const Case& c = GetParam();
  Start(c);
  const std::string path = Package(model_->GetInstrumentId());
  const std::uint32_t before = sim_->ReplyCount();
  ASSERT_EQ(Upgrade(c, path).code, ur::kSuccess);
  const std::uint32_t replies = sim_->ReplyCount() - before;
  TearDown();
  for (const char* kind : {"drop", "mute"}) {
    const std::string fault = std::string(kind) + "@" + std::to_string(before + replies / 2);
    SCOPED_TRACE(fault);
    Case cut = c;
    cut.options.insert(cut.options.end(), {"--fault", fault});
    Start(cut);
    EndSink end;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
      end = Upgrade(cut, path);
      finished = true;
    });
    SimFaultClock clock(sim_->JournalPath());
    while (!finished) {
      clock.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    clock.Poll();  // the fault may have come and the upgrade ended between two looks
    const long long faultToEndMs = clock.SinceFaultMs();
    EXPECT_EQ(end.ends, 1);
    EXPECT_NE(end.code, ur::kSuccess) << std::hex << end.code;
    EXPECT_GE(faultToEndMs, 0);
    EXPECT_LT(faultToEndMs, 60000);  // a guard only; the figures are printed
    // The request left unanswered may still be asked again by its own tries; nothing else is.
    std::string unanswered;
    std::vector<std::string> others;
    bool faulted = false;
    for (const std::string& line : sim_->Journal()) {
      if (line.rfind("fault ", 0) == 0) faulted = true;
      if (line.rfind("request ", 0) != 0) continue;
      if (!faulted) {
        unanswered = line;
      } else if (line != unanswered) {
        others.push_back(line);
      }
    }
    // A silent instrument keeps its steps' tries for the flash-wait limit plus 5 s.
    if (std::string(kind) == "drop") {
      EXPECT_TRUE(others.empty()) << "nothing more is asked of a lost instrument: " << others.front();
    }
    std::cout << "[ lost upgrade ] family " << c.family << ", " << fault << " of " << replies
              << " replies: " << faultToEndMs << " ms from the fault to the end\n";
    TearDown();
  }
}

// The boot loader refuses to erase the sector past the image: the upgrade still succeeds. The
// same instrument dropped or silent right after the last write fails it.
TEST_P(FirmwareUpgradeSimTest, ARefusedEraseOfTheSectorPastTheImageFailsOnlyALostUpgrade) {
  Case c = GetParam();
  c.options.insert(c.options.end(), {"--refuse-erase", "0x08013000"});
  Start(c);
  const std::string path = Package(model_->GetInstrumentId());
  const EndSink end = Upgrade(c, path);
  EXPECT_EQ(end.code, ur::kSuccess) << std::hex << end.code << " " << end.text;
  EXPECT_FALSE(sim_->JournalLines("request FFFB06 08013000").empty());
  const std::uint32_t lastWrite = LastBlockWriteReply(sim_->JournalLines(""));
  ASSERT_NE(lastWrite, 0u);
  model_->ClosePort();
  sim_->Stop();
  image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
  TearDown();
  for (const char* kind : {"drop", "mute"}) {
    SCOPED_TRACE(kind);
    Case lost = c;
    lost.options.insert(lost.options.end(), {"--fault", std::string(kind) + "@" + std::to_string(lastWrite + 1)});
    Start(lost);
    const EndSink failed = Upgrade(lost, path);
    EXPECT_EQ(failed.ends, 1);
    EXPECT_NE(failed.code, ur::kSuccess);
    EXPECT_FALSE(sim_->JournalLines("fault ").empty());
    TearDown();
  }
}

// A package the instrument's application image cannot be written from, alone or after a boot
// loader image for it: an entry without an image, a damaged image, one without data, and one
// past the flash the boot loader reports. The instrument, holding an application, hears no
// erase and no write, its flash stays as it was, its application still answers, and the end
// names why. Only an image past the flash is worth entering the boot loader for, and the
// application is started again after it.
TEST_P(FirmwareUpgradeSimTest, APackageThatCannotBeWrittenLeavesTheInstrumentAsItWas) {
  const std::string pastTheFlash = IntelHexText({{0x08040100, std::vector<std::uint8_t>(64, 0x5A)}});
  const struct {
    const char* name;
    std::string hexText;
    unsigned reason;
    bool entersBootloader;
  } images[] = {
      {"without an image", "", 231, false},
      {"damaged", WithDamagedFirstDataRecord(image_.hexText), 7876, false},
      {"without data", IntelHexText({}), 7877, false},
      {"past the flash", pastTheFlash, 7870, true},
  };
  const Case base = GetParam();
  const std::vector<std::uint8_t> application = FlashHoldingTheImage();
  const fs::path loaded = dir_.path() / "application.bin";
  ObjcopyImage::WriteBytes(loaded, application);
  for (const auto& image : images) {
    for (const bool bootloader : {false, true}) {
      SCOPED_TRACE(std::string(image.name) + (bootloader ? ", after a boot loader image" : ", alone"));
      Case c = base;
      c.options.insert(c.options.end(), {"--flash-load", loaded.string()});
      Start(c);
      package_writer::Package entry = Entry(model_->GetInstrumentId());
      entry.content = package_writer::Base64(image.hexText);
      std::vector<package_writer::Package> entries = {entry};
      if (bootloader) {
        entries.insert(entries.begin(), BootloaderEntry(model_->GetInstrumentId()));
      }
      const fs::path path = dir_.path() / ("unwritable" + std::to_string(++packageFiles_) + ".kfw");
      ASSERT_TRUE(package_writer::WritePackage(path, cipher_, package_writer::Manifest(package_writer::Multi(entries))));
      const std::size_t before = sim_->JournalLines("request ").size();
      const EndSink end = Upgrade(c, path.string());
      EXPECT_EQ(end.ends, 1);
      EXPECT_TRUE(end.code == ur::kFailed || end.code == ur::kWrongVersion || end.code == ur::kBadLayout)
          << std::hex << end.code;
      const std::string reason = GetCommonUtils().LoadUiText(image.reason) + "\n";
      if (image.entersBootloader && c.family == 26) {
        // A fixed detector's settings, written back after its upgrade, add their lines after this one.
        EXPECT_EQ(end.text.substr(0, reason.size()), reason) << end.text;
      } else {
        EXPECT_EQ(end.text, reason);
      }
      EXPECT_TRUE(sim_->JournalLines("request FFFB06").empty()) << "an erase";
      EXPECT_TRUE(sim_->JournalLines("request FFFB07").empty()) << "a write";
      if (image.entersBootloader) {
        EXPECT_FALSE(sim_->JournalLines("request FFFB04").empty());  // the layout was read
        EXPECT_FALSE(sim_->JournalLines("request FFFB08").empty());  // the application started
      } else {
        EXPECT_EQ(sim_->JournalLines("request ").size(), before) << "the upgrade reached the instrument";
      }
      // Its application still answers.
      if (image.entersBootloader && c.family == 14) {
        ASSERT_TRUE(static_cast<MulDiffuGas&>(*model_).SetBaudRate(19200));
      }
      ASSERT_TRUE(model_->OpenPort());
      EXPECT_EQ(model_->ExecuteCommandById(0x10001500), kProductOk);
      model_->ClosePort();
      sim_->Stop();
      EXPECT_TRUE(ObjcopyImage::ReadBytes(dump_) == application) << "the flash changed";
      TearDown();
    }
  }
}

// An image that lies outside the flash the boot loader reports is refused before any erase, and
// the end names why, never by a code.
TEST_P(FirmwareUpgradeSimTest, AnImageOutsideTheFlashIsNamedByItsReason) {
  const Case c = GetParam();
  Start(c);
  const std::string path =
      Package({Entry(model_->GetInstrumentId(), std::nullopt, IntelHexText({{0x08040000, std::vector<std::uint8_t>(64, 0x5A)}}))});
  const EndSink end = Upgrade(c, path);
  EXPECT_EQ(end.ends, 1);
  EXPECT_NE(end.code, ur::kSuccess);
  // A fixed detector's settings, written back after its upgrade, add their lines after this one:
  // its configuration was not read here.
  const std::string reason = GetCommonUtils().LoadUiText(7870) + "\n";
  EXPECT_EQ(end.text.substr(0, reason.size()), reason);
  EXPECT_EQ(end.text.find("0x"), std::string::npos) << end.text;
  EXPECT_FALSE(sim_->JournalLines("request FFFB04").empty());  // the layout was read
  EXPECT_TRUE(sim_->JournalLines("request FFFB06").empty());
  EXPECT_TRUE(sim_->JournalLines("request FFFB07").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Families, FirmwareUpgradeSimTest,
    ::testing::Values(Case{1, 0x00010000, 1, {}}, Case{7, 0x00030001, 0, {}},
                      Case{11, 0x00040000, 4, {}}, Case{24, 0x00020000, 7, {}},
                      Case{8, 0x00130000, 4, {}}, Case{9, 0x00110000, 2, {}},
                      Case{10, 0x000A0000, 3, {}}, Case{14, 0x00120000, 5, {}},
                      Case{26, 0x00080000, 6, {}}),
    [](const auto& p) { return "Family" + std::to_string(p.param.family); });

// ---- families whose sensor modules and boot loaders need more of the simulator ----

using FamilyUpgradeSimTest = FirmwareUpgradeSimTest;

TEST_F(FamilyUpgradeSimTest, PidModuleChosenByItsMcuId) {
  const Case c{10, 0x000A0000, 3, {"--sub-devices", "1", "--module-mcu-id", "0x1234", "--running-mode", "3"}};
  Start(c);
  // Only the module entry with its MCU's id fits: another MCU's image, past the flash, would be
  // refused.
  const std::string pastTheFlash = IntelHexText({{0x08040100, std::vector<std::uint8_t>(64, 0x5A)}});
  const EndSink end = Upgrade(c, Package({Entry(model_->GetInstrumentId()), Entry(0xFFFE0006, "5678", pastTheFlash),
                                          Entry(0xFFFE0006, "1234")}));
  EXPECT_EQ(end.ends, 1);
  EXPECT_EQ(end.code, ur::kSuccess) << std::hex << end.code << " " << end.text;
  EXPECT_FALSE(sim_->JournalLines("request 001E 08 ").empty());
  model_->ClosePort();
  sim_->Stop();
  image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
  image_.ExpectIn(SubFlash(1));
}

// The reply number of the n-th block written while the first sensor module is selected.
std::uint32_t ModuleWriteReply(const std::vector<std::string>& journal, int n) {
  bool writing = false;
  for (const std::string& line : journal) {
    if (line.rfind("request FFF502", 0) == 0 && writing) break;  // the module's relay went off
    if (line.rfind("request FFFB07 ", 0) == 0) writing = --n == 0;
    if (writing && line.rfind("reply ", 0) == 0) return static_cast<std::uint32_t>(std::stoul(line.substr(6)));
  }
  return 0;
}

TEST_F(FamilyUpgradeSimTest, ModuleLeftInItsBootloaderByADroppedLinkIsCompletedNextTime) {
  const std::vector<std::string> module = {"--sub-devices", "1", "--running-mode", "8"};
  auto options = [&](std::vector<std::string> more) {
    more.insert(more.begin(), module.begin(), module.end());
    return Case{10, 0x000A0000, 3, more};
  };
  // Where the module's third block is answered, from a run without a fault.
  Start(options({}));
  const std::string path = Package({Entry(model_->GetInstrumentId()), Entry(0xFFFE0006)});
  ASSERT_EQ(Upgrade(options({}), path).code, ur::kSuccess);
  const std::uint32_t reply = ModuleWriteReply(sim_->JournalLines(""), 3);
  ASSERT_NE(reply, 0u);
  TearDown();

  const Case dropped = options({"--fault", "drop@" + std::to_string(reply)});
  Start(dropped);
  const EndSink end = Upgrade(dropped, path);
  EXPECT_EQ(end.ends, 1);
  EXPECT_EQ(end.code, ur::kFailed) << std::hex << end.code;
  EXPECT_FALSE(sim_->JournalLines("fault drop").empty());
  TearDown();

  // The module now waits in its boot loader: written without version checks.
  const Case again = options({"--module-in-bootloader", "1"});
  Start(again);
  const EndSink completed = Upgrade(again, path);
  EXPECT_EQ(completed.code, ur::kSuccess) << std::hex << completed.code << " " << completed.text;
  model_->ClosePort();
  sim_->Stop();
  image_.ExpectIn(SubFlash(1));
}

TEST_F(FamilyUpgradeSimTest, FixedDetectorWithOneSensorUnitKeepsItsSettings) {
  // A photo-ionisation variant, whose sensor unit's id the controller's id tells.
  const Case c{26, 0x00080000, 6, {"--product-id", "0x00080002", "--sub-devices", "1", "--sn", "FIXED0000042"}};
  Start(c);
  auto& fixed = static_cast<FixedGas&>(*model_);
  const FixedSettings before = ReadFixedSettings(fixed);
  ASSERT_NE(fixed.GetDockedInstrumentId(), 0u);
  const EndSink end = Upgrade(c, Package({Entry(fixed.GetInstrumentId()), Entry(fixed.GetDockedInstrumentId())}));
  EXPECT_EQ(end.code, ur::kSuccess) << std::hex << end.code << " " << end.text;
  EXPECT_EQ(end.text, "");
  // The rewritten flash lost them; what the detector holds now was written back.
  EXPECT_FALSE(sim_->JournalLines("factory settings").empty());
  EXPECT_TRUE(ReadFixedSettings(fixed) == before);
  model_->ClosePort();
  sim_->Stop();
  image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
  image_.ExpectIn(SubFlash(1));
}

// What a fixed detector's write-back sends: the controller's settings, then its sensor unit's
// identity.
constexpr const char* kFixedWriteBacks[] = {"0016", "0018", "0020", "001C", "003C", "0104",
                                            "0108", "0160", "FFF983", "FFF9A0", "FFF9A2"};

// A fixed detector whose run erased and wrote nothing: its image past the flash its boot loader
// reports, or damaged. Its settings are not written back over the ones it kept, no flash
// changed, and what it holds reads as before.
TEST_F(FamilyUpgradeSimTest, AFixedDetectorWhoseRunWroteNothingHearsNoWriteBack) {
  const struct {
    const char* name;
    std::string hexText;
  } images[] = {
      {"past the flash", IntelHexText({{0x08040100, std::vector<std::uint8_t>(64, 0x5A)}})},
      {"damaged", WithDamagedFirstDataRecord(image_.hexText)},
  };
  const std::vector<std::uint8_t> application = FlashHoldingTheImage();
  const fs::path loaded = dir_.path() / "application.bin";
  ObjcopyImage::WriteBytes(loaded, application);
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    const Case c{26, 0x00080000, 6,
                 {"--product-id", "0x00080002", "--sub-devices", "1", "--sn", "FIXED0000042", "--flash-load",
                  loaded.string()}};
    Start(c);
    auto& fixed = static_cast<FixedGas&>(*model_);
    const FixedSettings before = ReadFixedSettings(fixed);
    const EndSink end = Upgrade(c, Package({Entry(fixed.GetInstrumentId(), std::nullopt, image.hexText)}));
    EXPECT_EQ(end.ends, 1);
    EXPECT_NE(end.code, ur::kSuccess) << end.text;
    for (const char* command : kFixedWriteBacks) {
      EXPECT_TRUE(sim_->JournalLines("request " + std::string(command) + " ").empty()) << "written back: " << command;
    }
    EXPECT_TRUE(sim_->JournalLines("request FFFB06").empty()) << "an erase";
    EXPECT_TRUE(sim_->JournalLines("request FFFB07").empty()) << "a write";
    EXPECT_TRUE(ReadFixedSettings(fixed) == before);
    model_->ClosePort();
    sim_->Stop();
    // --flash-load loads the sensor unit's flash too.
    EXPECT_TRUE(ObjcopyImage::ReadBytes(dump_) == application) << "the controller's flash changed";
    EXPECT_TRUE(SubFlash(1) == application) << "the sensor unit's flash changed";
    TearDown();
  }
}

// The requests a run sent after its last block write.
std::vector<std::string> RequestsAfterTheLastBlock(const std::vector<std::string>& requests) {
  const auto lastWrite = std::find_if(requests.rbegin(), requests.rend(),
                                      [](const std::string& l) { return BlockWriteAddress(l).has_value(); });
  EXPECT_NE(lastWrite, requests.rend()) << "no block was written";
  return std::vector<std::string>(lastWrite.base(), requests.end());
}

bool Sent(const std::vector<std::string>& requests, const std::string& command) {
  return std::any_of(requests.begin(), requests.end(),
                     [&](const std::string& l) { return l.rfind("request " + command + " ", 0) == 0; });
}

// A fixed detector lost in its boot loader pass right after the first erase, then upgraded again
// from its boot loader as a search lists it, through a new model object that read nothing from
// it: once the user says it is the detector they were read from, the settings read before the
// first run are written back by the run that finishes it, its serial number included.
TEST_F(FamilyUpgradeSimTest, AFixedDetectorFinishedFromItsBootloaderGetsBackTheSettingsReadBefore) {
  const fs::path loaded = dir_.path() / "application.bin";
  ObjcopyImage::WriteBytes(loaded, FlashHoldingTheImage());
  const Case c{26, 0x00080000, 6,
               {"--product-id", "0x00080002", "--sub-devices", "1", "--sn", "FIXED0000042", "--flash-load",
                loaded.string()}};
  // The package holds nothing for the sensor unit, so that the first erase is the controller's.
  const std::string path = Package({BootloaderEntry(0x00080002), Entry(0x00080002)});
  const std::uint32_t firstErase = FirstEraseReply(c, path);
  const FixedSettings before = LoseAfterFirstErase(c, path, firstErase);
  EXPECT_EQ(held_.HeldFor(sim_->Link(), model_->GetInstrumentId()).size(), 1u) << "nothing held for the finishing run";

  sim_->ToggleWithhold();
  ListAgain(26);
  question_.yes = {"FIXED0000042"};
  const std::size_t earlier = sim_->JournalLines("request ").size();
  const EndSink finished = Upgrade(c, path);
  EXPECT_EQ(finished.ends, 1);
  EXPECT_EQ(finished.code, ur::kSuccess) << std::hex << finished.code << " " << finished.text;
  EXPECT_EQ(finished.text, "");
  EXPECT_EQ(question_.asked, std::vector<std::string>{"FIXED0000042"});
  std::vector<std::string> requests = sim_->JournalLines("request ");
  requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(earlier));
  const std::vector<std::string> afterTheFlash = RequestsAfterTheLastBlock(requests);
  for (const char* command : kFixedWriteBacks) {
    EXPECT_TRUE(Sent(afterTheFlash, command)) << "not written back: " << command;
  }
  EXPECT_TRUE(held_.HeldFor(sim_->Link(), model_->GetInstrumentId()).empty()) << "still held once written back";
  ListAgain(26);
  EXPECT_TRUE(ReadFixedSettings(static_cast<FixedGas&>(*model_)) == before);
  model_->ClosePort();
  sim_->Stop();
  image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
}

// Fixed detectors of one model connected one after another to one adapter (the bench port),
// each upgrade lost right after its first erase: whatever is held goes only into the detector it
// was read from, and into one in its boot loader only on the user's yes.
class FixedBenchSimTest : public FamilyUpgradeSimTest {
 protected:
  static constexpr std::uint32_t kId = 0x00080002;
  inline static const Case kFixed{26, 0x00080000, 6, {}};

  void SetUp() override {
    bench_ = dir_.path() / "bench-port";
    ObjcopyImage::WriteBytes(loaded_, FlashHoldingTheImage());
    // The package holds nothing for the sensor unit, so that the first erase is the controller's.
    path_ = Package({BootloaderEntry(kId), Entry(kId)});
  }

  // The detector with that serial number; its flash dump its own.
  Case Detector(const std::string& sn, std::vector<std::string> more = {}) const {
    Case c = kFixed;
    c.options = {"--product-id", "0x00080002", "--sub-devices", "1", "--sn", sn, "--flash-load", loaded_.string(),
                 "--flash-dump", (dir_.path() / ("flash-" + sn + ".bin")).string()};
    c.options.insert(c.options.end(), more.begin(), more.end());
    return c;
  }

  // The detector put back on the bench answering again, then finished with the user's answers;
  // what it was asked about.
  EndSink Finish(SimProcess& detector, std::vector<std::string> yes) {
    if (sim_) Park();
    sim_ = std::move(parked_.at(&detector));
    detector.ToggleWithhold();
    PlugIn(detector);
    ListAgain(26);
    question_ = {};
    question_.yes = std::move(yes);
    return Upgrade(kFixed, path_);
  }

  // Once finished: what the detector holds.
  FixedSettings Holds() {
    ListAgain(26);
    const FixedSettings now = ReadFixedSettings(static_cast<FixedGas&>(*model_));
    model_->ClosePort();
    return now;
  }

  // A lost detector's simulator, kept running (silent) off the bench.
  SimProcess& Park() {
    SimProcess& parked = *sim_;
    parked_[&parked] = std::move(sim_);
    return parked;
  }

  fs::path loaded_ = dir_.path() / "application.bin";
  std::string path_;
  std::map<SimProcess*, std::unique_ptr<SimProcess>> parked_;
};

// Another detector of its model, waiting in its boot loader on the same port, is finished while
// the first one's settings are held: the user is asked about the first one's serial number and
// answers no; nothing held is written, no request carries the first one's serial number, and the
// end says that it was upgraded, then that its settings were not restored.
TEST_F(FixedBenchSimTest, AnotherDetectorInItsBootloaderGetsNoHeldSettingsWithoutTheUsersYes) {
  const std::uint32_t firstErase = FirstEraseReply(Detector("FIXED0000042"), path_);
  LoseAfterFirstErase(Detector("FIXED0000042"), path_, firstErase);
  Park();

  Start(Detector("FIXED0000099", {"--bootloader"}));
  const std::size_t earlier = sim_->JournalLines("request ").size();
  const EndSink end = Upgrade(kFixed, path_);
  EXPECT_EQ(end.ends, 1);
  EXPECT_EQ(question_.asked, std::vector<std::string>{"FIXED0000042"});
  EXPECT_EQ(end.text, UpgradedWithNothingRestored());
  std::vector<std::string> requests = sim_->JournalLines("request ");
  requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(earlier));
  for (const char* command : kFixedWriteBacks) {
    EXPECT_FALSE(Sent(RequestsAfterTheLastBlock(requests), command)) << "written back: " << command;
  }
  EXPECT_FALSE(sim_->HeardBytes("FIXED0000042"));
  const FixedSettings now = Holds();
  EXPECT_NE(now.sn, "FIXED0000042");
  EXPECT_NE(now.high, 200u) << "the first one's high alarm";
  EXPECT_EQ(held_.HeldFor(bench_.string(), kId).size(), 1u) << "the first one's settings are not held any more";
}

// Two detectors lost in turn on one port: the second one's settings do not replace the first
// one's. Finishing the second from its boot loader asks about each serial number held until the
// user says yes; each then gets back only its own, serial number included.
TEST_F(FixedBenchSimTest, TwoDetectorsLostInTurnOnOnePortEachGetOnlyTheirOwn) {
  const std::uint32_t firstErase = FirstEraseReply(Detector("FIXED0000042"), path_);
  const FixedSettings first = LoseAfterFirstErase(Detector("FIXED0000042"), path_, firstErase);
  SimProcess& firstDetector = Park();
  const FixedSettings second = LoseAfterFirstErase(Detector("FIXED0000099"), path_, firstErase);
  SimProcess& secondDetector = Park();
  EXPECT_EQ(held_.HeldFor(bench_.string(), kId).size(), 2u);

  const EndSink secondEnd = Finish(secondDetector, {"FIXED0000099"});
  EXPECT_EQ(secondEnd.code, ur::kSuccess) << std::hex << secondEnd.code << " " << secondEnd.text;
  EXPECT_EQ(secondEnd.text, "");
  EXPECT_EQ(question_.asked, (std::vector<std::string>{"FIXED0000042", "FIXED0000099"}));
  EXPECT_FALSE(sim_->HeardBytes("FIXED0000042"));
  EXPECT_TRUE(Holds() == second);

  const EndSink firstEnd = Finish(firstDetector, {"FIXED0000042"});
  EXPECT_EQ(firstEnd.code, ur::kSuccess) << std::hex << firstEnd.code << " " << firstEnd.text;
  EXPECT_EQ(firstEnd.text, "");
  EXPECT_EQ(question_.asked, std::vector<std::string>{"FIXED0000042"});
  EXPECT_FALSE(sim_->HeardBytes("FIXED0000099"));
  EXPECT_TRUE(sim_->HeardBytes("FIXED0000042")) << "its own serial number not written back";
  EXPECT_TRUE(Holds() == first);
  EXPECT_TRUE(held_.HeldFor(bench_.string(), kId).empty());
}

// A fixed detector found in its boot loader with no settings held from it: its flash is written,
// nothing is written back over the factory values, and the end says that it was upgraded, then
// that neither the controller's settings nor the sensor unit's were restored.
TEST_F(FamilyUpgradeSimTest, AFixedDetectorWrittenFromItsBootloaderWithNoSettingsHeldSaysSo) {
  const Case c{26, 0x00080000, 6, {"--product-id", "0x00080002", "--sub-devices", "1", "--bootloader"}};
  Start(c);
  const EndSink end = Upgrade(c, Package({Entry(model_->GetInstrumentId())}));
  EXPECT_EQ(end.ends, 1);
  EXPECT_EQ(end.text, UpgradedWithNothingRestored());
  const std::vector<std::string> afterTheFlash = RequestsAfterTheLastBlock(sim_->JournalLines("request "));
  for (const char* command : kFixedWriteBacks) {
    EXPECT_FALSE(Sent(afterTheFlash, command)) << "written back: " << command;
  }
  model_->ClosePort();
  sim_->Stop();
  image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
}

// A run that erased and wrote nothing, the detector's image or a sensor module's past the flash
// its boot loader reports, leaves the running mode it switched for the upgrade as it found it.
TEST_F(FamilyUpgradeSimTest, ARunThatWroteNothingLeavesTheRunningModeAsItWas) {
  const std::string pastTheFlash = IntelHexText({{0x08040100, std::vector<std::uint8_t>(64, 0x5A)}});
  const struct {
    const char* name;
    Case target;
    std::vector<std::uint32_t> modules;  // the detector's image past the flash without them
    int mode;
  } cases[] = {
      {"photo-ionisation", {10, 0x000A0000, 3, {"--running-mode", "3"}}, {}, 3},
      {"multi-gas, its first module's image",
       {11, 0x00040000, 4, {"--sensors", "1,2", "--module-bootloaders", "--running-mode", "2"}},
       {0xFFFE0001, 0xFFFE0002},
       2},
  };
  for (const auto& run : cases) {
    SCOPED_TRACE(run.name);
    Start(run.target);
    std::vector<package_writer::Package> entries = {
        Entry(model_->GetInstrumentId(), std::nullopt, run.modules.empty() ? pastTheFlash : "")};
    for (std::size_t at = 0; at < run.modules.size(); ++at) {
      entries.push_back(Entry(run.modules[at], std::nullopt, at == 0 ? pastTheFlash : ""));
    }
    const EndSink end = Upgrade(run.target, Package(entries));
    EXPECT_EQ(end.ends, 1);
    EXPECT_NE(end.code, ur::kSuccess) << end.text;
    EXPECT_TRUE(sim_->JournalLines("request FFFB07").empty()) << "a write";
    EXPECT_FALSE(sim_->JournalLines("request 001E 08").empty()) << "the running mode was never switched";
    ASSERT_TRUE(model_->OpenPort());
    const int mode = run.target.family == 10 ? static_cast<PidGas&>(*model_).ReadRunModeWithRetry()
                                             : static_cast<MultiGas&>(*model_).ReadRunningMode();
    model_->ClosePort();
    EXPECT_EQ(mode, run.mode);
    TearDown();
  }
}

// A multi-gas detector with two sensor modules: the package's image for the second lies in a
// sector whose erase its boot loader refuses; moduleAt (from 1) names the module given that image.
class SensorModuleStopSimTest : public FamilyUpgradeSimTest {
 protected:
  static constexpr std::uint32_t kRefusedAt = 0x08020000;
  static constexpr std::uint32_t kModuleIds[] = {0xFFFE0001, 0xFFFE0002};

  Case StoppingCase(std::vector<std::string> more) const {
    Case c{11, 0x00040000, 4,
           {"--sensors", "1,2", "--module-bootloaders", "--running-mode", "2", "--refuse-erase", "0x08020000"}};
    c.options.insert(c.options.end(), more.begin(), more.end());
    return c;
  }
  std::string StoppingPackage(int moduleAt) {
    std::vector<package_writer::Package> entries = {Entry(model_->GetInstrumentId())};
    for (int slot = 1; slot <= 2; ++slot) {
      const std::string refused = IntelHexText({{kRefusedAt, std::vector<std::uint8_t>(256, 0x3C)}});
      entries.push_back(Entry(kModuleIds[slot - 1], std::nullopt, slot == moduleAt ? refused : ""));
    }
    return Package(entries);
  }
  static std::string Text(unsigned id) { return GetCommonUtils().LoadUiText(id); }
  static std::string Slot(int slot) { return Text(7862) + " " + std::to_string(slot) + ": "; }
  // A part not tried because the upgrade stopped at the module in this slot.
  static std::string Untried(int stoppedAt) {
    return Text(7863) + " " + Text(7866) + " " + std::to_string(stoppedAt) + ".\n";
  }
  // The detector's name as the end gives it, read before the upgrade (after it, the model holds
  // the last module's id).
  std::string Detector() const { return std::string(InstrumentId::GetModelName(model_->GetInstrumentId())) + ": "; }
  // Why the module's write failed: the boot loader refused the erase of its image's sector after
  // it had erased the first sector of the flash, as it does before every image.
  static std::string EraseRefused() { return Text(7867) + " " + Text(7875) + "\n"; }
  static bool Erased(const std::vector<std::uint8_t>& flash) {
    return !flash.empty() && std::all_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b == 0xFF; });
  }
};

// The first module written, the second refuses the erase of its image: the upgrade stops there.
// The end names the first module written, the second failed with its reason, and the detector
// not tried; only the first module's flash changed.
TEST_F(SensorModuleStopSimTest, ARefusedEraseAtTheSecondModuleNamesEachPart) {
  const Case c = StoppingCase({});
  Start(c);
  const std::string detector = Detector();
  const EndSink end = Upgrade(c, StoppingPackage(2));
  EXPECT_EQ(end.code, ur::kFailed) << std::hex << end.code;
  EXPECT_EQ(end.text, detector + Untried(2) + Slot(1) + Text(7865) + "\n" + Slot(2) + EraseRefused());
  EXPECT_FALSE(sim_->JournalLines("request FFFB06 08020000").empty());
  model_->ClosePort();
  sim_->Stop();
  image_.ExpectIn(SubFlash(1));
  EXPECT_TRUE(Erased(SubFlash(2)));
  EXPECT_TRUE(Erased(ObjcopyImage::ReadBytes(dump_)));
}

// The first module refuses its erase; the second module's relay lets go only 2 s after the stop's
// relay off. Looked at after the wait that follows every slot, it answers for itself and is
// named as not tried.
TEST_F(SensorModuleStopSimTest, AModuleWhoseRelaySwitchesLateAfterTheStopIsNamedNotTried) {
  const Case c = StoppingCase({"--module-relay-wait", "2000"});
  Start(c);
  const std::string detector = Detector();
  const EndSink end = Upgrade(c, StoppingPackage(1));
  EXPECT_EQ(end.code, ur::kFailed) << std::hex << end.code;
  EXPECT_EQ(end.text, detector + Untried(1) + Slot(1) + EraseRefused() + Slot(2) + Untried(1));
  EXPECT_FALSE(sim_->JournalLines("relay lets go of module 1").empty());
  EXPECT_TRUE(sim_->JournalLines("relay not yet switched").empty());
  model_->ClosePort();
  sim_->Stop();
  EXPECT_TRUE(Erased(SubFlash(1)));
  EXPECT_TRUE(Erased(SubFlash(2)));
}

// A sensor module's image that cannot be written stops the upgrade before anything is erased:
// no module and not the detector is written, and the detector still answers. A damaged image or
// one without data is found before the run sends anything; one past the module's flash once its
// boot loader has told its layout, and a running module's application is started again. A module
// found waiting in its boot loader stops the run the same way.
TEST_F(SensorModuleStopSimTest, AModuleImageThatCannotBeWrittenWritesNothing) {
  const std::string pastTheFlash = IntelHexText({{0x08040100, std::vector<std::uint8_t>(64, 0x5A)}});
  const struct {
    const char* name;
    std::string hexText;
    unsigned reason;
    bool entersBootloader;
    std::uint16_t code;
    std::vector<std::string> options = {};
  } images[] = {
      {"damaged", WithDamagedFirstDataRecord(image_.hexText), 7876, false, ur::kFailed},
      {"without data", IntelHexText({}), 7877, false, ur::kFailed},
      {"past the flash", pastTheFlash, 7870, true, ur::kBadLayout},
      {"past the flash, the module in its boot loader", pastTheFlash, 7870, true, ur::kBadLayout,
       {"--module-in-bootloader", "1"}},
  };
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    const Case c = StoppingCase(image.options);
    Start(c);
    const std::string detector = Detector();
    const std::size_t before = sim_->JournalLines("request ").size();
    const EndSink end = Upgrade(c, Package({Entry(model_->GetInstrumentId()), Entry(kModuleIds[0], std::nullopt, image.hexText),
                                            Entry(kModuleIds[1])}));
    EXPECT_EQ(end.ends, 1);
    EXPECT_EQ(end.code, image.code) << std::hex << end.code;
    const std::string reason = Text(image.reason) + "\n";
    if (image.entersBootloader) {
      EXPECT_EQ(end.text, detector + Untried(1) + Slot(1) + reason + Slot(2) + Untried(1));
      if (image.options.empty()) {
        EXPECT_FALSE(sim_->JournalLines("request FFFB08").empty());  // the module's application started
      }
    } else {
      EXPECT_EQ(end.text, reason);
      EXPECT_EQ(sim_->JournalLines("request ").size(), before) << "the upgrade reached the instrument";
    }
    EXPECT_TRUE(sim_->JournalLines("request FFFB06").empty()) << "an erase";
    EXPECT_TRUE(sim_->JournalLines("request FFFB07").empty()) << "a write";
    ASSERT_TRUE(model_->OpenPort());
    EXPECT_EQ(model_->ExecuteCommandById(0x10001500), kProductOk);
    model_->ClosePort();
    sim_->Stop();
    EXPECT_TRUE(Erased(SubFlash(1)));
    EXPECT_TRUE(Erased(SubFlash(2)));
    EXPECT_TRUE(Erased(ObjcopyImage::ReadBytes(dump_)));
    TearDown();
  }
}

TEST_F(FamilyUpgradeSimTest, DiffusionBootloaderThenApplicationAt19200) {
  const Case c{14, 0x00120000, 5, {}};
  Start(c);
  const EndSink end =
      Upgrade(c, Package({BootloaderEntry(model_->GetInstrumentId()), Entry(model_->GetInstrumentId())}));
  EXPECT_EQ(end.code, ur::kSuccess) << std::hex << end.code << " " << end.text;
  EXPECT_EQ(end.text, GetCommonUtils().LoadUiText(213) + "\n");
  // From the new boot loader's start on, its boot loader is entered once, for the application
  // image, and never polled; the application then answers at 19200 bit/s.
  const std::vector<std::string> lines = sim_->JournalLines("");
  const auto start = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind("request FFFB0A ", 0) == 0; });
  ASSERT_NE(start, lines.end());
  const auto versions = std::count_if(start, lines.end(), [](const std::string& l) {
    return l.rfind("request FFFB03 ", 0) == 0;
  });
  EXPECT_EQ(versions, 1);
  EXPECT_FALSE(sim_->JournalLines("baud-switch 19200").empty());
  auto& diffusion = static_cast<MulDiffuGas&>(*model_);
  ASSERT_TRUE(diffusion.SetBaudRate(19200));
  EXPECT_EQ(model_->ExecuteCommandById(0x10001500), kProductOk);
  EXPECT_NE(sim_->JournalLines("request 0015 ").back().find("baud 19200"), std::string::npos);
  model_->ClosePort();
  sim_->Stop();
  const std::vector<std::uint8_t> flash = ObjcopyImage::ReadBytes(dump_);
  image_.ExpectIn(flash);
  ASSERT_GE(flash.size(), kBootloaderAt - kObjcopyFlashBase + 256);
  EXPECT_EQ(flash[kBootloaderAt - kObjcopyFlashBase], 0xA5);
  EXPECT_EQ(flash[kBootloaderAt - kObjcopyFlashBase + 255], 0xA5);
}

}  // namespace
