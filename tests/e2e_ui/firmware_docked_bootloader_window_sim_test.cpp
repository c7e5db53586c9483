// As a user would, through the real main window: the second of two detectors docked in a station
// falls silent right after the last block of its new boot loader. Answering again, a Search
// lists it in its boot loader, and its upgrade from that item reaches it through its own slot:
// the relay is switched to slot 2 alone, the detector in slot 1 keeps its flash, and slot 2 ends
// with both images and reads.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/flash_write_journal.h"
#include "e2e/objcopy_image.h"
#include "e2e_ui/upgrade_window_rig.h"
#include "e2e_ui/window_sim_rig.h"
#include "e2e_ui/window_sim_support.h"
#include "model/product/product.h"
#include "platform/app_registry.h"
#include "support/firmware_package_writer.h"
#include "support/intel_hex_text.h"
#include "support/test_device_view.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"
#include "vornedlg/dialog_firmware_upgrade_launcher.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_ids.h"

namespace {

namespace fs = std::filesystem;
constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kPassword[] = "3A1D0F00-0000-4000-8000-0000000000E1";
constexpr std::uint32_t kBootloaderAt = 0x08030000;
constexpr int kUpgraded = 213;

struct DockedCase {
  const char* name;
  const char* stationFamily;
};

class FirmwareDockedBootloaderWindowSim : public DockedUpgradeWindowFixture<DockedCase> {
 protected:
  FirmwareDockedBootloaderWindowSim() : DockedUpgradeWindowFixture(kAccessCode, kPassword) {}

  // A fresh simulator and window, searched, with slot 2 selected as a user selects it.
  void Open(const std::vector<std::string>& faults) {
    ASSERT_NO_FATAL_FAILURE(OpenSearched(GetParam().stationFamily, "2", faults));
    ASSERT_NO_FATAL_FAILURE(SelectSlot2());
    const auto& records = rig_->Window().Search().Devices().Records();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records.front().subDevices.size(), 2u);
    if (package_.isEmpty()) package_ = Package(records.front().subDevices[1].model->GetInstrumentId());
  }

  QTreeWidgetItem* Slot2() {
    QTreeWidgetItem* station = rig_->Window().RootItem()->child(0);
    return station != nullptr ? station->child(1) : nullptr;
  }
  void SelectSlot2() {
    ASSERT_EQ(rig_->Window().RootItem()->childCount(), 1);
    ASSERT_NE(Slot2(), nullptr);
    rig_->Select(Slot2());
  }

  // A boot loader image at kBootloaderAt before the application, both for the docked detector.
  QString Package(std::uint32_t id) {
    const package_writer::Package application = ApplicationEntry(id, image_);
    package_writer::Package bootloader = application;
    bootloader.specialFlag = "Special";
    bootloader.address = "08030000";
    bootloader.bootloader = "9.0.0.0";
    bootloader.content =
        package_writer::Base64(IntelHexText({{kBootloaderAt, std::vector<std::uint8_t>(256, 0xA5)}}));
    const fs::path path = dir_.path() / "docked.kfw";
    EXPECT_TRUE(package_writer::WritePackage(
        path, GetFileCipher(), package_writer::Manifest(package_writer::Multi({bootloader, application}))));
    return QString::fromStdString(path.string());
  }

  // The dialog that opens is given the package and run; when it ends, the journal as it stands.
  void ExpectUpgrade(std::vector<std::string>& journal) {
    ExpectUpgradeDialog(package_, [&] {
      journal = rig_->Sim().Journal();
      // The station answers again before the window asks its link after the run.
      if (answerAsTheDialogCloses_) rig_->Sim().ToggleWithhold();
      answerAsTheDialogCloses_ = false;
    }, pauseBeforeUpgrade_);
  }
  void WaitForDialogEnd(int runsBefore) {
    ASSERT_TRUE(WaitFor([&] {
      return rig_->Prompt().modalRuns > runsBefore && rig_->Window().Workers().Running() == 0 &&
             !rig_->Window().OperationHeld();
    }));
  }
  // Firmware Upgrade pressed on the selected item.
  std::vector<std::string> PressUpgrade() {
    std::vector<std::string> journal;
    const int runs = rig_->Prompt().modalRuns;
    ExpectUpgrade(journal);
    rig_->Button(VorneCtrl::kFirmwareUpgrade)->setEnabled(true);
    rig_->Button(VorneCtrl::kFirmwareUpgrade)->click();
    WaitForDialogEnd(runs);
    return journal;
  }
  // pause: the user takes a person's time in the dialog of the upgrade that finishes it.
  void FinishSlot2(bool search, bool pause = false);

  QString package_;
  bool answerAsTheDialogCloses_ = false;
  bool pauseBeforeUpgrade_ = false;
};

bool Holds(const std::vector<std::string>& journal, const std::string& prefix) {
  return std::any_of(journal.begin(), journal.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Slot 2 is lost right after its boot loader was written, and answers again either once the
// box was read (a Search then lists it) or as the dialog closes (the window lists it so itself).
// The upgrade that finishes it switches the relay to its own slot only.
void FirmwareDockedBootloaderWindowSim::FinishSlot2(bool search, bool pause) {
  pauseBeforeUpgrade_ = false;
  // Undisturbed, to learn the reply that ends the boot loader image's last block.
  ASSERT_NO_FATAL_FAILURE(Open({}));
  const std::vector<std::string> clean = PressUpgrade();
  ASSERT_EQ(BoxText().rfind(UiText(kUpgraded).toStdString(), 0), 0u) << BoxText();
  const std::uint32_t lastBlock = LastBlockWriteReply(clean, kBootloaderAt);
  ASSERT_GT(lastBlock, 0u);
  Close();

  ASSERT_NO_FATAL_FAILURE(Open({"--fault", "withhold@" + std::to_string(lastBlock + 1)}));
  answerAsTheDialogCloses_ = !search;
  PressUpgrade();
  ASSERT_TRUE(Holds(rig_->Sim().Journal(), "fault withhold ")) << "the withhold never began";
  EXPECT_NE(BoxText().find((UiText(7878) + QStringLiteral(" ") + UiText(7875)).toStdString()), std::string::npos)
      << BoxText();

  if (search) {
    rig_->Sim().ToggleWithhold();
    ASSERT_TRUE(rig_->Search());
  }
  ASSERT_NE(Slot2(), nullptr);
  ASSERT_NE(Slot2()->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1) << Slot2()->text(0).toStdString();
  const std::size_t before = rig_->Sim().Journal().size();
  std::vector<std::string> journal;
  const int runs = rig_->Prompt().modalRuns;
  pauseBeforeUpgrade_ = pause;
  ExpectUpgrade(journal);
  if (search) {
    rig_->Select(Slot2());  // its selection opens the upgrade
  } else {
    // Listed again where the user stands: Read is what the item offers, and it opens the upgrade.
    ASSERT_EQ(rig_->Window().findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree))->currentItem(), Slot2());
    ASSERT_TRUE(rig_->Button(VorneCtrl::kRead)->isEnabled());
    rig_->Button(VorneCtrl::kRead)->click();
  }
  ASSERT_NO_FATAL_FAILURE(WaitForDialogEnd(runs));
  EXPECT_EQ(BoxText(), UiText(kUpgraded).toStdString());
  ASSERT_GE(journal.size(), before);
  const std::vector<std::string> run(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end());
  EXPECT_TRUE(Holds(run, "request FFFB07 ")) << "nothing was written";
  EXPECT_TRUE(Holds(run, "request FFF501 0001"));
  EXPECT_FALSE(Holds(run, "request FFF501 0000")) << "the relay was switched to slot 1";

  ASSERT_NO_FATAL_FAILURE(SelectSlot2());
  EXPECT_EQ(Slot2()->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1) << Slot2()->text(0).toStdString();
  EXPECT_EQ(rig_->Press(VorneCtrl::kRead), "Get configurations completed.");
  Close();

  EXPECT_TRUE(ObjcopyImage::ReadBytes(dump_.string() + ".sub1") == application_) << "slot 1's flash changed";
  EXPECT_TRUE(ObjcopyImage::ReadBytes(dump_) == application_) << "the station's flash changed";
  const auto slot2 = ObjcopyImage::ReadBytes(dump_.string() + ".sub2");
  image_.ExpectIn(slot2);
  ASSERT_GT(slot2.size(), kBootloaderAt - kObjcopyFlashBase);
  EXPECT_EQ(slot2[kBootloaderAt - kObjcopyFlashBase], 0xA5);
}

TEST_P(FirmwareDockedBootloaderWindowSim, ItsUpgradeFromItsBootloaderReachesItsOwnSlotOnly) {
  FinishSlot2(true);
}

TEST_P(FirmwareDockedBootloaderWindowSim, ItIsFinishedFromTheItemTheWindowListsWithoutASearch) {
  FinishSlot2(false);
}

TEST_P(FirmwareDockedBootloaderWindowSim, ItIsFinishedAtAPersonsPace) {
  FinishSlot2(true, true);
  FinishSlot2(false, true);
}

INSTANTIATE_TEST_SUITE_P(Stations, FirmwareDockedBootloaderWindowSim,
                         ::testing::Values(DockedCase{"SingleGasInStation7", "7"},
                                           DockedCase{"SingleGasInStation5", "5"},
                                           DockedCase{"DiffusionInStation15", "15"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
