#pragma once

// The upgrade worker's end-to-end fixture: one simulated instrument of a family on its own
// pseudo-terminal, its model object as the upgrade dialog passes it, packages made by the test
// writer from the objcopy image, and the worker run to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/objcopy_image.h"
#include "e2e/sim_process.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/firmware/model_upgrade_devices.h"
#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_run_sink.h"
#include "model/firmware/upgrade_thread.h"
#include "model/fixed/fixed_gas.h"
#include "model/fixed/fixed_settings_store.h"
#include "model/gateway/nexbo.h"
#include "model/hcho/hcho_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "model/single_gas/single_gas.h"
#include "model/station/cal_station.h"
#include "platform/sleeper.h"
#include "protocol/fmunpackager.h"
#include "protocol/instrument_id.h"
#include "support/firmware_package_writer.h"
#include "support/intel_hex_text.h"
#include "support/scoped_file_password.h"
#include "support/scripted_fixed_question.h"
#include "support/temp_dir.h"
#include "utils/kivrel/kvcommon.h"

namespace firmware_sim {

namespace fs = std::filesystem;
namespace ur = upgrade_result;

inline constexpr char kAccessCode[] = "QWERTYUI";

class EndSink final : public UpgradeRunSink {
 public:
  void ProgressChanged(int) override {}
  void ShowProductName(std::uint32_t) override {}
  void ShowVersionStep(const char*, const char*) override {}
  void ShowSensorSlot(int) override {}
  void UpgradeEnded(std::uint16_t c, std::string t) override {
    ++ends;
    code = c;
    text = std::move(t);
  }
  int ends = 0;
  std::uint16_t code = 0x1234;
  std::string text;
};

struct Case {
  int family;
  std::uint32_t productId;  // what the main window passes
  int position;             // of the model object among the dialog's eight
  std::vector<std::string> options;
};

struct FixedSettings {
  std::string sn;
  std::string unitSn;
  std::uint32_t high, low, span, range;
  bool operator==(const FixedSettings&) const = default;
};

inline FixedSettings ReadFixedSettings(FixedGas& fixed) {
  EXPECT_TRUE(fixed.ReadConfiguration());
  return {fixed.GetProductSn(), fixed.GetDockedSn(), fixed.GetHighAlarm(), fixed.GetLowAlarm(),
          fixed.GetSpanConcentration(), fixed.GetSensorRange()};
}

inline std::unique_ptr<Product> ModelFor(int family) {
  switch (family) {
    case 7: return std::make_unique<CalStation>();
    case 8:
    case 11: return std::make_unique<MultiGas>();
    case 9: return std::make_unique<HchoGas>();
    case 10: return std::make_unique<PidGas>();
    case 14: return std::make_unique<MulDiffuGas>();
    case 26: return std::make_unique<FixedGas>();
    case 24: return std::make_unique<Nexbo>();
    default: return std::make_unique<SingleGas>();
  }
}

class FirmwareSimFixture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kBootloaderAt = 0x08030000;

  void TearDown() override {
    if (model_) model_->ClosePort();
    com_.reset();
    sim_.reset();
  }

  void Start(const Case& c) {
    std::vector<std::string> options = {"--family", std::to_string(c.family), "--access-code", kAccessCode,
                                        "--flash-layout", kObjcopyLayout, "--erase-wait", "0",
                                        "--write-wait", "0", "--flash-dump", dump_.string()};
    options.insert(options.end(), c.options.begin(), c.options.end());
    sim_ = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim_->Running());
    if (!bench_.empty()) PlugIn(*sim_);
    ListAgain(c.family);
  }

  // Puts the simulated instrument on the bench port, as a detector connected to the one adapter.
  void PlugIn(const SimProcess& sim) {
    std::error_code ignored;
    fs::remove(bench_, ignored);
    fs::create_symlink(sim.Link(), bench_);
  }

  // The instrument as a search lists it: a new link entry for its port and a new model object,
  // which know nothing read from it before. Its port is the simulator's own, or the bench port
  // when one is set up.
  void ListAgain(int family) {
    if (model_) model_->ClosePort();
    model_.reset();
    com_ = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(bench_.empty() ? sim_->Link() : bench_.string()));
    ASSERT_EQ(com_->EnumerateDevices(), 1);
    model_ = ModelFor(family);
    model_->SetDeviceManager(com_.get());
    model_->SetDeviceIndex(0);
    model_->BindDeviceEntry();
    model_->SetBaudRate(115200);
    model_->SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    model_->SetFlashWaitLimit(std::chrono::milliseconds(100));
    // The search's part: the instrument's id.
    ASSERT_TRUE(model_->OpenPort());
    ASSERT_EQ(model_->ExecuteCommandById(0x10001500), kProductOk);
    ASSERT_NE(model_->GetInstrumentId(), 0u);
    model_->ClosePort();
  }

  // The objcopy image for the id; with mcu, the entry names that Mcu_id.
  static package_writer::Package Entry(std::uint32_t id, std::optional<std::string> mcu = std::nullopt,
                                       const std::string& hexText = "") {
    package_writer::Package p;
    p.ids = {ObjcopyImage::Hex8(id)};
    p.version = "9.0.0";
    p.latest = "0.0.1~8.9.9";
    p.mcuId = std::move(mcu);
    p.content = package_writer::Base64(hexText);
    return p;
  }

  // The boot loader image for the id: 256 bytes at kBootloaderAt, version 9.0.0.0.
  static package_writer::Package BootloaderEntry(std::uint32_t id) {
    package_writer::Package special =
        Entry(id, std::nullopt, IntelHexText({{kBootloaderAt, std::vector<std::uint8_t>(256, 0xA5)}}));
    special.specialFlag = "Special";
    special.address = "08030000";
    special.bootloader = "9.0.0.0";
    return special;
  }

  std::string Package(std::vector<package_writer::Package> entries) {
    for (auto& e : entries) {
      if (e.content.empty()) e.content = package_writer::Base64(image_.hexText);
    }
    const fs::path path = dir_.path() / ("image" + std::to_string(++packageFiles_) + ".kfw");
    EXPECT_TRUE(package_writer::WritePackage(path, cipher_, package_writer::Manifest(package_writer::Multi(entries))));
    return path.string();
  }
  std::string Package(std::uint32_t id) { return Package({Entry(id)}); }

  EndSink Upgrade(const Case& c, const std::string& path, bool compare = true) {
    UpgradeProducts products{};
    products[static_cast<std::size_t>(c.position)] = model_.get();
    UpgradeDevices devices = MakeUpgradeDevices(InstrumentIdToFamily(c.productId), products, held_, &question_);
    EndSink sink;
    UpgradeThread worker(c.productId, devices.attached.get(), devices.station.get(), packages_,
                         SystemSleeper(), sink);
    worker.SetSettings({compare, false});
    worker.Run(path);
    return sink;
  }

  // Where the first erase of an undisturbed upgrade of the fixed detector c with the package is
  // answered, after the configuration read its selection makes: a simulator started the same way
  // numbers its replies the same. Stopped afterwards.
  std::uint32_t FirstEraseReply(const Case& c, const std::string& path) {
    Start(c);
    ReadFixedSettings(static_cast<FixedGas&>(*model_));
    EXPECT_EQ(Upgrade(c, path).ends, 1);
    const std::vector<std::string> journal = sim_->Journal();
    const auto erase = std::find_if(journal.begin(), journal.end(),
                                    [](const std::string& l) { return l.rfind("request FFFB06 ", 0) == 0; });
    const auto reply = std::find_if(erase, journal.end(), [](const std::string& l) { return l.rfind("reply ", 0) == 0; });
    EXPECT_NE(reply, journal.end()) << "no erase answered";
    TearDown();
    return reply == journal.end() ? 0 : static_cast<std::uint32_t>(std::stoul(reply->substr(6)));
  }

  // The fixed detector c, its configuration read, upgraded with the package and silent from the
  // reply after its first erase on: its flash changed and its settings were not written back.
  // The settings read before; the simulator keeps withholding.
  FixedSettings LoseAfterFirstErase(Case c, const std::string& path, std::uint32_t firstErase) {
    c.options.insert(c.options.end(), {"--fault", "withhold@" + std::to_string(firstErase + 1)});
    Start(c);
    const FixedSettings before = ReadFixedSettings(static_cast<FixedGas&>(*model_));
    const EndSink lost = Upgrade(c, path);
    EXPECT_NE(lost.code, ur::kSuccess) << lost.text;
    EXPECT_NE(lost.text.find(GetCommonUtils().LoadUiText(229)), std::string::npos) << lost.text;
    EXPECT_EQ(lost.text.find(GetCommonUtils().LoadUiText(213)), std::string::npos) << lost.text;
    EXPECT_FALSE(sim_->JournalLines("factory settings").empty()) << "the first erase left the settings as they were";
    model_->ClosePort();
    return before;
  }

  // A flash dump of kObjcopyLayout that holds the image: an application written before.
  std::vector<std::uint8_t> FlashHoldingTheImage() const {
    std::vector<std::uint8_t> flash(0x40000, 0xFF);
    std::copy(image_.binary.begin(), image_.binary.end(),
              flash.begin() + static_cast<std::ptrdiff_t>(ObjcopyImage::kPieces[0].address - kObjcopyFlashBase));
    return flash;
  }

  // The flash of sub device n (from 1) as the simulator left it.
  std::vector<std::uint8_t> SubFlash(int n) const {
    return ObjcopyImage::ReadBytes(dump_.string() + ".sub" + std::to_string(n));
  }

  TempDir dir_;
  FileCipher cipher_;
  ScopedFilePassword password_{dir_.path(), "3A1D0F00-0000-4000-8000-0000000000E3", cipher_};
  FmUnpackager packages_{cipher_};
  ObjcopyImage image_{dir_.path()};
  fs::path dump_ = dir_.path() / "flash.bin";
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<CommonCom> com_;
  std::unique_ptr<Product> model_;
  FixedSettingsStore held_;  // what this test's upgrades hold of its fixed detectors' settings
  ScriptedFixedQuestion question_;
  fs::path bench_;  // one port that instruments are put on in turn, when set
  int packageFiles_ = 0;
};

// The fixture over a table of families.
class FirmwareUpgradeSimTest : public FirmwareSimFixture, public ::testing::WithParamInterface<Case> {};

// The Intel HEX text with the checksum of its first data record wrong.
inline std::string WithDamagedFirstDataRecord(std::string text) {
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    if (text.compare(at + 7, 2, "00") != 0) continue;  // not a data record
    const std::size_t sum = text.find('\n', at) - 2;
    text[sum] = text[sum] == '0' ? '1' : '0';
    return text;
  }
  return text;
}

}  // namespace firmware_sim
