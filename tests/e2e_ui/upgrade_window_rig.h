#pragma once

// The main window on a simulator as the firmware tests open it: the launcher the program
// installs, the file password that enciphers the packages, test views.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/objcopy_image.h"
#include "e2e_ui/window_sim_rig.h"
#include "e2e_ui/window_sim_support.h"
#include "model/single_gas/single_gas.h"
#include "platform/app_registry.h"
#include "platform/sleeper.h"
#include "support/firmware_package_writer.h"
#include "support/temp_dir.h"
#include "support/test_device_view.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/instrument_codes.h"
#include "utils/kivrel/kvcrypt.h"
#include "views/dlg_firmware_upgrade.h"
#include "vornedlg/dialog_firmware_upgrade_launcher.h"

// A person's pause before an upgrade's first request, browsing for the package: past the longest
// time any model keeps an instrument awake without an exchange, on the program's own clock.
inline void PauseAsAPerson() {
  Sleeper& clock = SystemSleeper();
  const auto until = clock.Now() + std::chrono::milliseconds(SingleGas::kLongestIdleMs + 500);
  while (clock.Now() < until) QTest::qWait(100);
}

inline DeviceView* MakeTestDeviceView(ViewSlot slot, QWidget* parent) { return new TestDeviceView(slot, parent); }

// False when the simulator or the window did not start. makeView: the views' maker (empty: the
// program's own views).
inline bool OpenUpgradeWindow(std::optional<WindowSimRig>& rig, std::optional<DialogFirmwareUpgradeLauncher>& launcher,
                              std::vector<std::string> options, const char* accessCode, const char* password,
                              const WindowSimRig::ViewMaker& makeView = &MakeTestDeviceView) {
  rig.emplace(std::move(options), accessCode);
  if (!rig->Sim().Running() || !AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, password)) return false;
  GetFileCipher().SetPassword(password);
  if (!rig->Open(makeView)) return false;
  launcher.emplace(rig->Window(), rig->Prompt());
  rig->Window().SetFirmwareUpgradeLauncher(&*launcher);
  rig->Window().show();
  return true;
}

// A station with docked instruments on the objcopy flash layout, every flash loaded from `loaded`
// and dumped to `dump` (each docked one's beside it), erases and writes without a wait.
inline std::vector<std::string> DockedUpgradeOptions(const char* stationFamily, const char* docked, const char* accessCode,
                                                     const std::string& loaded, const std::string& dump) {
  return {"--family",      stationFamily, "--docked",     docked,         "--sn",         "STSIM0000042",
          "--access-code", accessCode,    "--flash-layout", kObjcopyLayout, "--erase-wait", "0",
          "--write-wait",  "0",           "--flash-load", loaded,         "--flash-dump", dump};
}

// The package entry of the image for the instrument id.
inline package_writer::Package ApplicationEntry(std::uint32_t id, const ObjcopyImage& image) {
  package_writer::Package application;
  application.ids = {ObjcopyImage::Hex8(id)};
  application.version = "9.0.0";
  application.latest = "0.0.1~8.9.9";
  application.content = package_writer::Base64(image.hexText);
  return application;
}

// The flash an earlier upgrade left: another build of the application in the image's pieces
// (the gap between them erased, as the image has it), so that a flash written with the image
// since tells itself apart from one left alone.
inline std::vector<std::uint8_t> EarlierApplication(const ObjcopyImage& image) {
  std::vector<std::uint8_t> flash = image.Flash();
  for (const ObjcopyImage::Piece& piece : ObjcopyImage::kPieces) {
    const std::size_t from = piece.address - kObjcopyFlashBase;
    for (std::size_t i = from; i < from + piece.size && i < flash.size(); ++i) flash[i] ^= 0x5A;
  }
  return flash;
}

// A window on a station with docked instruments, every flash holding the application an earlier
// upgrade wrote, for the tests that upgrade or reach a docked instrument through the window.
template <class Case>
class DockedUpgradeWindowFixture : public ::testing::TestWithParam<Case> {
 protected:
  DockedUpgradeWindowFixture(const char* accessCode, const char* password)
      : accessCode_(accessCode), password_(password) {}
  void SetUp() override {
    App();
    ObjcopyImage::WriteBytes(loaded_, application_);
  }
  void TearDown() override { Close(); }

  // A fresh simulator with `docked` instruments in the station and the window, searched.
  // makeView: the views' maker (empty: the program's own views).
  void OpenSearched(const char* stationFamily, const char* docked, const std::vector<std::string>& more,
                    const WindowSimRig::ViewMaker& makeView = &MakeTestDeviceView) {
    std::vector<std::string> options =
        DockedUpgradeOptions(stationFamily, docked, accessCode_, loaded_.string(), dump_.string());
    options.insert(options.end(), more.begin(), more.end());
    ASSERT_TRUE(OpenUpgradeWindow(rig_, launcher_, std::move(options), accessCode_, password_, makeView));
    ASSERT_TRUE(AppRegistry().Set(std::string(InstrumentCodes::kGroup), "FlashWaitLimitMs", "2000"));
    rig_->Prompt().AllowMessages();
    ASSERT_TRUE(rig_->Search());
  }
  void Close() {
    if (!rig_) return;
    rig_->CloseWindow();
    rig_->Sim().Stop();
    launcher_.reset();
    rig_.reset();
  }
  // The next upgrade dialog is given the package and run, Upgrade pressed after a person's pause
  // or at once; once it has ended, `ended` runs while the dialog still shows.
  void ExpectUpgradeDialog(const QString& package, std::function<void()> ended, bool pause = false) {
    rig_->Prompt().ExpectModal([this, package, pause, ended = std::move(ended)](QDialog& dialog) {
      auto& d = static_cast<CDlgFirmwareUpgrade&>(dialog);
      rig_->Prompt().ExpectOpenFile(package);
      d.findChild<QPushButton*>(QString::number(CDlgFirmwareUpgrade::kBrowseId))->click();
      if (pause) PauseAsAPerson();
      d.findChild<QPushButton*>(QString::number(CDlgFirmwareUpgrade::kUpgradeId))->click();
      EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); }, 600000));
      ended();
    });
  }
  // The last box's text.
  std::string BoxText() {
    return rig_->Prompt().prompts.empty() ? std::string() : rig_->Prompt().prompts.back().text.toStdString();
  }

  const char* accessCode_;
  const char* password_;
  TempDir dir_;
  ObjcopyImage image_{dir_.path()};
  std::filesystem::path dump_ = dir_.path() / "flash.bin";
  std::filesystem::path loaded_ = dir_.path() / "application.bin";
  std::vector<std::uint8_t> application_ = EarlierApplication(image_);
  std::optional<WindowSimRig> rig_;
  std::optional<DialogFirmwareUpgradeLauncher> launcher_;
};
