// A package with a boot loader image before the application image, upgraded into an instrument
// that holds an application, against dorod-instrument-sim: undisturbed, the new boot loader is
// started before the application is written and both images land in the flash; the instrument
// lost right after the boot loader's last block ends the run there, its end names the boot
// loader left behind, and the next upgrade with the same package finishes it; a boot loader that
// refuses to erase its own sector, or the application's, leaves nothing incomplete.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "e2e/firmware_upgrade_sim_fixture.h"
#include "e2e/flash_write_journal.h"
#include "utils/kivrel/kvcommon.h"

namespace {

using namespace firmware_sim;

// The families whose end text says the upgrade succeeded (the others end with code 0 alone, which
// the dialog names so); a diffusion detector written from its boot loader ends with its code alone.
bool SaysUpgraded(int family, bool fromBootloader) {
  return family == 11 || family == 24 || (family == 14 && !fromBootloader);
}

class FirmwareBootloaderSimTest : public FirmwareUpgradeSimTest {
 protected:
  // The family's instrument holding an application; more options after the case's own.
  void StartHolding(std::vector<std::string> more = {}) {
    const fs::path loaded = dir_.path() / "application.bin";
    ObjcopyImage::WriteBytes(loaded, FlashHoldingTheImage());
    Case c = GetParam();
    c.options.insert(c.options.end(), {"--flash-load", loaded.string()});
    c.options.insert(c.options.end(), more.begin(), more.end());
    Start(c);
  }
  EndSink UpgradeBoth(const std::string& path) { return Upgrade(GetParam(), path); }
  std::string BothImages() {
    return Package({BootloaderEntry(model_->GetInstrumentId()), Entry(model_->GetInstrumentId())});
  }

  void ExpectUpgraded(const EndSink& end, bool fromBootloader = false) const {
    EXPECT_EQ(end.ends, 1);
    EXPECT_EQ(end.code, ur::kSuccess) << std::hex << end.code << " " << end.text;
    if (SaysUpgraded(GetParam().family, fromBootloader)) {
      EXPECT_NE(end.text.find(GetCommonUtils().LoadUiText(213)), std::string::npos) << end.text;
    }
  }
  // Its application answers its identity; a diffusion detector whose boot loader was written
  // talks at 19200 bit/s from then on.
  void ExpectIdentityAnswered() {
    if (GetParam().family == 14) {
      ASSERT_TRUE(static_cast<MulDiffuGas&>(*model_).SetBaudRate(19200));
    }
    ASSERT_TRUE(model_->OpenPort());
    EXPECT_EQ(model_->ExecuteCommandById(0x10001500), kProductOk);
    model_->ClosePort();
  }
  // Stops the simulator: its flash dump holds the application image and the boot loader's.
  void ExpectBothImagesInTheFlash() {
    sim_->Stop();
    const std::vector<std::uint8_t> flash = ObjcopyImage::ReadBytes(dump_);
    image_.ExpectIn(flash);
    ASSERT_GE(flash.size(), kBootloaderAt - kObjcopyFlashBase + 256);
    const auto bootloader = flash.begin() + static_cast<std::ptrdiff_t>(kBootloaderAt - kObjcopyFlashBase);
    EXPECT_TRUE(std::all_of(bootloader, bootloader + 256, [](std::uint8_t b) { return b == 0xA5; }))
        << "the boot loader image";
  }
};

// The new boot loader runs before the application pass: its start comes before the first
// block written below its address.
TEST_P(FirmwareBootloaderSimTest, TheNewBootloaderStartsBeforeTheApplicationIsWritten) {
  StartHolding();
  const EndSink end = UpgradeBoth(BothImages());
  ExpectUpgraded(end);
  const std::vector<std::string> journal = sim_->Journal();
  const auto application = std::find_if(journal.begin(), journal.end(), [&](const std::string& l) {
    const std::optional<std::uint32_t> at = BlockWriteAddress(l);
    return at && *at < kBootloaderAt;
  });
  ASSERT_NE(application, journal.end()) << "the application was not written";
  const auto bootloaderStart = std::find_if(journal.begin(), application, [](const std::string& l) {
    return l.rfind("request FFFB0A ", 0) == 0;
  });
  EXPECT_NE(bootloaderStart, application) << "no start of the new boot loader before " << *application;
  ASSERT_NO_FATAL_FAILURE(ExpectIdentityAnswered());
  ExpectBothImagesInTheFlash();
}

// Withheld from the reply that follows the boot loader's last block on: no block of the
// application is written after it and the application is not started; the end names the boot
// loader that may be incomplete. Answering again, the same package upgrades it whole.
TEST_P(FirmwareBootloaderSimTest, LostAfterTheBootloaderEndsThereAndTheNextUpgradeFinishesIt) {
  // Where the boot loader's last block is answered, from a run without a fault: a simulator
  // started the same way numbers its replies the same.
  StartHolding();
  ASSERT_EQ(UpgradeBoth(BothImages()).code, ur::kSuccess);
  const std::uint32_t lastBlock = LastBlockWriteReply(sim_->Journal(), kBootloaderAt);
  ASSERT_NE(lastBlock, 0u);
  TearDown();

  StartHolding({"--fault", "withhold@" + std::to_string(lastBlock + 1)});
  const std::string path = BothImages();
  const EndSink lost = UpgradeBoth(path);
  EXPECT_EQ(lost.ends, 1);
  EXPECT_NE(lost.code, ur::kSuccess) << lost.text;
  const std::string bootloaderLeft = GetCommonUtils().LoadUiText(7878) + " " + GetCommonUtils().LoadUiText(7875);
  EXPECT_NE(lost.text.find(bootloaderLeft), std::string::npos) << lost.text;
  const std::vector<std::string> journal = sim_->Journal();
  const auto withheld = std::find_if(journal.begin(), journal.end(),
                                     [](const std::string& l) { return l.rfind("fault withhold ", 0) == 0; });
  ASSERT_NE(withheld, journal.end()) << "the withhold never began";
  for (auto line = withheld; line != journal.end(); ++line) {
    const std::optional<std::uint32_t> at = BlockWriteAddress(*line);
    EXPECT_FALSE(at && *at < kBootloaderAt) << "an application block after the withhold: " << *line;
    EXPECT_NE(line->rfind("request FFFB08 ", 0), 0u) << "the application started after the withhold";
  }
  std::cout << "[ lost after the boot loader ] family " << GetParam().family << ": \"" << lost.text << "\"\n";

  // It waits in its boot loader: the application alone is written.
  sim_->ToggleWithhold();
  const EndSink again = UpgradeBoth(path);
  ExpectUpgraded(again, true);
  ASSERT_NO_FATAL_FAILURE(ExpectIdentityAnswered());
  ExpectBothImagesInTheFlash();
}

// The boot loader refuses to erase its own sector: the boot loader pass cleared only the
// application's first sector, and the application pass writes the application whole. The end names
// the boot loader not upgraded, never firmware that may be incomplete.
TEST_P(FirmwareBootloaderSimTest, ARefusedEraseOfTheBootloadersSectorLeavesNothingIncomplete) {
  StartHolding({"--refuse-erase", "0x08030000"});
  const EndSink end = UpgradeBoth(BothImages());
  EXPECT_EQ(end.ends, 1);
  EXPECT_NE(end.code, ur::kSuccess) << end.text;
  EXPECT_NE(end.text.find(GetCommonUtils().LoadUiText(7879) + " " + GetCommonUtils().LoadUiText(7867)), std::string::npos)
      << end.text;
  EXPECT_EQ(end.text.find(GetCommonUtils().LoadUiText(7875)), std::string::npos) << end.text;
  EXPECT_FALSE(sim_->JournalLines("request FFFB06 08030000").empty()) << "the boot loader's sector was never asked";
  model_->ClosePort();
  sim_->Stop();
  image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
}

// The new boot loader refuses to erase the application's first sector, as the old one did in the
// boot loader pass: the boot loader is written and the application is as it was. The end names
// the refused erase, never firmware that may be incomplete.
TEST_P(FirmwareBootloaderSimTest, ARefusedEraseOfTheApplicationLeavesNothingIncomplete) {
  StartHolding({"--refuse-erase", "0x08000100"});
  const EndSink end = UpgradeBoth(BothImages());
  EXPECT_EQ(end.ends, 1);
  EXPECT_NE(end.code, ur::kSuccess) << end.text;
  EXPECT_NE(end.text.find(GetCommonUtils().LoadUiText(7867)), std::string::npos) << end.text;
  EXPECT_EQ(end.text.find(GetCommonUtils().LoadUiText(7875)), std::string::npos) << end.text;
  EXPECT_FALSE(sim_->JournalLines("request FFFB0A ").empty()) << "the new boot loader was never started";
  model_->ClosePort();
  ExpectBothImagesInTheFlash();
}

INSTANTIATE_TEST_SUITE_P(
    Families, FirmwareBootloaderSimTest,
    ::testing::Values(Case{1, 0x00010000, 1, {}}, Case{7, 0x00030001, 0, {}}, Case{8, 0x00130000, 4, {}},
                      Case{9, 0x00110000, 2, {}}, Case{10, 0x000A0000, 3, {}}, Case{11, 0x00040000, 4, {}},
                      Case{14, 0x00120000, 5, {}}, Case{24, 0x00020000, 7, {}}, Case{26, 0x00080000, 6, {}}),
    [](const auto& p) { return "Family" + std::to_string(p.param.family); });

}  // namespace
