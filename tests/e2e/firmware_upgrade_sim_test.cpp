// The upgrade worker against dorod-instrument-sim through the real serial transport and the
// real model objects: a package made by the test writer from an objcopy image is upgraded into
// each model class the worker serves, and the simulated flash must then equal objcopy's binary.
// A package the worker refuses leaves the simulator without a single request.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/firmware/model_upgrade_devices.h"
#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_run_sink.h"
#include "model/firmware/upgrade_thread.h"
#include "model/gateway/nexbo.h"
#include "model/multi_gas/multi_gas.h"
#include "model/station/cal_station.h"
#include "objcopy_image.h"
#include "platform/sleeper.h"
#include "protocol/fmunpackager.h"
#include "protocol/instrument_id.h"
#include "sim_process.h"
#include "support/firmware_package_writer.h"
#include "support/scoped_file_password.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ur = upgrade_result;

constexpr char kAccessCode[] = "QWERTYUI";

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

std::unique_ptr<Product> ModelFor(int family) {
  switch (family) {
    case 7: return std::make_unique<CalStation>();
    case 11: return std::make_unique<MultiGas>();
    case 24: return std::make_unique<Nexbo>();
    default: return std::make_unique<SingleGas>();
  }
}

class FirmwareUpgradeSimTest : public ::testing::TestWithParam<Case> {
 protected:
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
    com_ = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim_->Link()));
    ASSERT_EQ(com_->EnumerateDevices(), 1);
    model_ = ModelFor(c.family);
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

  std::string Package(std::uint32_t id) {
    package_writer::Package p;
    p.ids = {ObjcopyImage::Hex8(id)};
    p.version = "9.0.0";
    p.latest = "0.0.1~8.9.9";
    p.content = package_writer::Base64(image_.hexText);
    const fs::path path = dir_.path() / "image.kfw";
    EXPECT_TRUE(package_writer::WritePackage(path, cipher_, package_writer::Manifest(package_writer::Multi({p}))));
    return path.string();
  }

  EndSink Upgrade(const Case& c, const std::string& path) {
    UpgradeProducts products{};
    products[static_cast<std::size_t>(c.position)] = model_.get();
    UpgradeDevices devices = MakeUpgradeDevices(InstrumentIdToFamily(c.productId), products);
    EndSink sink;
    UpgradeThread worker(c.productId, devices.attached.get(), devices.station.get(), packages_,
                         SystemSleeper(), sink);
    worker.SetSettings({true, false});
    worker.Run(path);
    return sink;
  }

  TempDir dir_;
  FileCipher cipher_;
  ScopedFilePassword password_{dir_.path(), "upgrade-e2e", cipher_};
  FmUnpackager packages_{cipher_};
  ObjcopyImage image_{dir_.path()};
  fs::path dump_ = dir_.path() / "flash.bin";
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<CommonCom> com_;
  std::unique_ptr<Product> model_;
};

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

INSTANTIATE_TEST_SUITE_P(
    Families, FirmwareUpgradeSimTest,
    ::testing::Values(Case{1, 0x00010000, 1, {}}, Case{7, 0x00030001, 0, {}},
                      Case{11, 0x00040000, 4, {}}, Case{24, 0x00020000, 7, {}}),
    [](const auto& p) { return "Family" + std::to_string(p.param.family); });

}  // namespace
