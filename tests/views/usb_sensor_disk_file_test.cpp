// Eight USB-disk sensor pages over the instrument unit's configuration file on a folder shaped
// like the docking box's disk: load, edit as a user types, validate, write, load again.
#include <gtest/gtest.h>

#include <QTest>

#include <array>
#include <memory>

#include "controls/color_edit.h"
#include "model/udisk/config_doxa.h"
#include "model/udisk/doxa_block_file.h"
#include "support/fake_prompt.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/pages/dlg_usb_sensor.h"
#include "vornedlg/ui_text.h"

namespace dbf = doxa_block_file;

namespace {

constexpr std::uint32_t kUnitProductId = 0x00120002;

// What the docking-disk view does with its sensor pages, without the rest of its form.
class SensorPagesHost {
 public:
  explicit SensorPagesHost(Prompt& prompt) {
    for (auto& page : pages_) {
      page = std::make_unique<CDlgUsbSensor>();
      page->SetPrompt(&prompt);
    }
  }

  dbf::Result Load(const UDiskInfo& disk) {
    const dbf::Result result = dbf::ReadConfigFile(disk, config_);
    for (std::size_t slot = 0; slot < pages_.size(); ++slot) {
      pages_[slot]->SetSensor(Settings(slot));
      pages_[slot]->SetEditMask(0x3F);
    }
    return result;
  }

  // Every page must pass before anything is written.
  bool Save(const UDiskInfo& disk) {
    for (auto& page : pages_) {
      if (!page->ValidateAll()) return false;
    }
    for (std::size_t slot = 0; slot < pages_.size(); ++slot) Store(slot, pages_[slot]->GetSettings());
    return dbf::WriteConfigFile(disk, config_, kUnitProductId).ok();
  }

  CDlgUsbSensor& Page(std::size_t slot) { return *pages_[slot]; }
  CCfgDoxa& Config() { return config_; }

 private:
  UsbSensorSettings Settings(std::size_t slot) const {
    UsbSensorSettings s;
    s.sensorId = config_.GetSensorId(slot);
    s.unit = config_.GetMeasurementUnit(slot);
    s.calibrationInterval = config_.GetCalibrationInterval(slot);
    s.bumpInterval = config_.GetBumpInterval(slot);
    s.high = static_cast<std::uint32_t>(config_.GetHighAlarm(slot));
    s.low = static_cast<std::uint32_t>(config_.GetLowAlarm(slot));
    s.stel = static_cast<std::uint32_t>(config_.GetStelAlarm(slot));
    s.twa = static_cast<std::uint32_t>(config_.GetTwaAlarm(slot));
    return s;
  }

  void Store(std::size_t slot, const UsbSensorSettings& s) {
    config_.SetCalibrationInterval(slot, s.calibrationInterval);
    config_.SetBumpInterval(slot, s.bumpInterval);
    config_.SetHighAlarm(slot, static_cast<std::int32_t>(s.high));
    config_.SetLowAlarm(slot, static_cast<std::int32_t>(s.low));
    config_.SetStelAlarm(slot, static_cast<std::int32_t>(s.stel));
    config_.SetTwaAlarm(slot, static_cast<std::int32_t>(s.twa));
  }

  CCfgDoxa config_;
  std::array<std::unique_ptr<CDlgUsbSensor>, CCfgDoxa::kSensorSlots> pages_;
};

struct SlotValues {
  std::uint16_t id;
  std::uint8_t unit;
  std::int32_t high, low, stel, twa;
};

// CO and H2S in ppm and a combustible sensor in %LEL, raw in parts per billion.
constexpr std::array<SlotValues, 3> kKinds = {{
    {0x01, 2, 50000, 35000, 50000, 35000},
    {0x02, 2, 15000, 10000, 15000, 10000},
    {0x19, 4, 10000000, 5000000, 0, 0},
}};

class UsbSensorDiskFile : public ::testing::Test {
 protected:
  // A configuration file of eight sensors as the box wrote it; slot 0's High may be set apart.
  void WriteDiskFile(std::int32_t slot0High) {
    CCfgDoxa config;
    config.SetDefaults();
    ASSERT_FALSE(config.SetSensorNumber(CCfgDoxa::kSensorSlots));
    for (std::size_t slot = 0; slot < CCfgDoxa::kSensorSlots; ++slot) {
      const SlotValues& v = kKinds[slot % kKinds.size()];
      config.SetSensorId(slot, v.id);
      config.SetMeasurementUnit(slot, v.unit);
      config.SetCalibrationInterval(slot, 180);
      config.SetBumpInterval(slot, 30);
      config.SetHighAlarm(slot, slot == 0 ? slot0High : v.high);
      config.SetLowAlarm(slot, v.low);
      config.SetStelAlarm(slot, v.stel);
      config.SetTwaAlarm(slot, v.twa);
    }
    ASSERT_TRUE(dbf::WriteConfigFile(disk_, config, kUnitProductId).ok());
  }

  CColorEdit* Edit(CDlgUsbSensor& page, int id) { return FindById<CColorEdit>(&page, id); }
  // Keys typed behind the shown text; each one is checked as it comes.
  void TypeBehind(CDlgUsbSensor& page, int id, const QString& text) {
    Edit(page, id)->end(false);
    QTest::keyClicks(Edit(page, id), text);
  }

  QApplication& app_ = TestApp();
  TempDir dir_;
  UDiskInfo disk_{dir_.path().string(), "KIVREL", "0001"};
  FakePrompt prompt_;  // fails on any box nobody expected
};

TEST_F(UsbSensorDiskFile, EditsAreWrittenAndReadBackWithAValidCrc) {
  WriteDiskFile(kKinds[0].high);
  SensorPagesHost host(prompt_);
  ASSERT_TRUE(host.Load(disk_).ok());
  EXPECT_EQ(host.Config().GetSensorNumber(), 8);
  EXPECT_EQ(Edit(host.Page(0), 1040)->text(), "50");
  EXPECT_EQ(Edit(host.Page(2), 1040)->text(), "20");

  TypeBehind(host.Page(0), 1040, "0");   // 50 -> 500 ppm
  TypeBehind(host.Page(3), 1218, "0");   // bump interval 30 -> 300 days
  ASSERT_TRUE(host.Save(disk_));
  EXPECT_TRUE(prompt_.Done());

  SensorPagesHost reloaded(prompt_);
  ASSERT_TRUE(reloaded.Load(disk_).ok());  // a CRC error would load the defaults and say so
  EXPECT_EQ(reloaded.Config().GetHighAlarm(0), 500000);
  EXPECT_EQ(reloaded.Config().GetBumpInterval(3), 300);
  EXPECT_EQ(Edit(reloaded.Page(0), 1040)->text(), "500");
  EXPECT_EQ(Edit(reloaded.Page(3), 1218)->text(), "300");
  for (std::size_t slot = 1; slot < CCfgDoxa::kSensorSlots; ++slot) {
    SCOPED_TRACE(slot);
    const SlotValues& v = kKinds[slot % kKinds.size()];
    EXPECT_EQ(reloaded.Config().GetSensorId(slot), v.id);
    EXPECT_EQ(reloaded.Config().GetHighAlarm(slot), v.high);
    EXPECT_EQ(reloaded.Config().GetLowAlarm(slot), v.low);
    EXPECT_EQ(reloaded.Config().GetCalibrationInterval(slot), 180);
  }

  CCfgDoxa expanded;
  const auto file = dbf::ExpandFile(dbf::ConfigPath(disk_, expanded), expanded);
  ASSERT_TRUE(file.ok()) << file.detail;
  EXPECT_EQ(file.productId, kUnitProductId);
  EXPECT_FALSE(expanded.CheckCrc().has_value());
}

TEST_F(UsbSensorDiskFile, AValueAboveItsLimitLoadsQuietlyButIsNotWritten) {
  WriteDiskFile(1500000);  // 1500 ppm CO, above the 1000 ppm limit
  const auto before = std::filesystem::last_write_time(dbf::ConfigPath(disk_, CCfgDoxa()));
  SensorPagesHost host(prompt_);
  ASSERT_TRUE(host.Load(disk_).ok());
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(Edit(host.Page(0), 1040)->text(), "1500");

  prompt_.ExpectMessage(Prompt::Answer::kOk, UiText(252));
  EXPECT_FALSE(host.Save(disk_));
  EXPECT_TRUE(prompt_.Done());
  EXPECT_EQ(Edit(host.Page(0), 1040)->BkColor(), CColorEdit::kInvalidBackground);
  EXPECT_EQ(std::filesystem::last_write_time(dbf::ConfigPath(disk_, CCfgDoxa())), before);
}

}  // namespace
