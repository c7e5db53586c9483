// The docking-box disk's instrument configuration page on fake disks: defaults without a file,
// the edition by product id, refused and damaged files, the Enable Function boxes over all eight
// sensor pages, Enter and Tab in the path edits, STEL and TWA of O2 and LEL sensors kept, and
// one tab of events per instrument serial.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <fstream>

#include "controls/color_edit.h"
#include "controls/edit_grid_list_ctrl.h"
#include "datalog/record_builder.h"
#include "model/udisk/config_doxa.h"
#include "model/udisk/config_doxa_dock.h"
#include "model/udisk/doxa_block_file.h"
#include "support/fake_prompt.h"
#include "support/event_file_bytes.h"
#include "support/fake_report_disk.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_gx9xx_device_events.h"
#include "views/pages/dlg_usb_sensor.h"
#include "views/udisk/dlg_gx920_ucfg.h"
#include "vornedlg/ui_text.h"

namespace dbf = doxa_block_file;

namespace {

// The product id behind entry 1 of the edition box, which the page also uses when the disk has no
// file.
constexpr std::uint32_t kGlobal = 0x00120002;
constexpr std::uint16_t kCo = 0x01, kO2 = 0x03, kLel = 0x19;

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// FakeReportDisk::Write takes text, so the bytes are passed as a view with an explicit length;
// zero bytes inside do not end it.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  FakeReportDisk::Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Only the day changes between calls, which makes the records of different files distinct while
// their kind, length and sensor stay alike.
std::vector<std::uint8_t> Alarm(int day) { return AlarmEvent(1, 0x71, {2025, 3, day, 8, 0, 0}, 60, 52000, 0, kCo); }

// Gives each test a page on a fresh fake disk and a prompt with prepared answers. Files are
// written by the model's own writer and then loaded by the page, and results are read from the
// edits, from the page's model or from the file's bytes.
class UCfgPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page.SetPrompt(&prompt);
    page.SetDriveLetter(disk.Root().string());
  }
  UDiskInfo Disk() const { return {disk.Root().string(), {}, {}}; }
  std::filesystem::path ConfigFile() const { return disk.Root() / "CONFIG" / "DOXA" / "MCFG.BIN"; }
  // A configuration file written by the core with the sensors of the defaults and the changes.
  void WriteConfig(std::uint32_t productId, const std::function<void(CCfgDoxa&)>& change = {}) {
    // The product id is handed to the writer separately, so the same configuration can be stored
    // for any edition.
    CCfgDoxa config;
    config.SetDefaults();
    if (change) change(config);
    ASSERT_TRUE(dbf::WriteConfigFile(Disk(), config, productId).ok());
  }
  CDlgUsbSensor* Sensor(int i) { return page.SensorPage(i); }
  // The eight sensor pages use the same control ids, so the search has to start at one sensor's
  // page; from the whole page an id would not tell which sensor is meant.
  CColorEdit* SensorEdit(int i, int id) { return FindById<CColorEdit>(Sensor(i), id); }
  QCheckBox* Box(int id) { return FindById<QCheckBox>(&page, id); }
  // On the box's indicator: a click beside its text does not toggle it.
  void ClickBox(int id) { QTest::mouseClick(Box(id), Qt::LeftButton, {}, QPoint(6, Box(id)->height() / 2)); }
  // Keyboard focus goes only to widgets of the active window. Tests that send keys or check the
  // focus call this first, and the events are processed so that the activation has taken effect.
  void ShowActive() {
    page.show();
    page.activateWindow();
    QApplication::setActiveWindow(&page);
    QApplication::processEvents();
  }
  QComboBox* Edition() { return FindById<QComboBox>(&page, 1516); }

  QApplication& app = TestApp();
  FakeReportDisk disk{std::nullopt};
  FakePrompt prompt;
  CDlgGX920UCfg page;
};

// Without a file the page shows the defaults, and Write stores them as product kGlobal. The file
// is parsed again into a separate configuration and compared with the page's model sensor by
// sensor.
TEST_F(UCfgPageTest, NoFileShowsTheDefaultsAndWriteCreatesTheGlobalEdition) {
  ASSERT_TRUE(page.LoadConfigFile());
  EXPECT_EQ(Edition()->currentIndex(), 1);
  EXPECT_EQ(Edition()->currentText(), UiText(800));
  EXPECT_FALSE(Edition()->isEnabled());
  EXPECT_EQ(EntriesOf(Edition()), (QStringList{UiText(799), UiText(800), UiText(799) + " Corvat", UiText(801)}));
  for (int id : {1232, 1239, 1290, 1207, 1293, 1296}) EXPECT_TRUE(Box(id)->isChecked()) << id;
  EXPECT_EQ(page.SensorTabs()->count(), 8);
  EXPECT_FALSE(page.EventPage()->isVisibleTo(&page)) << "no LOGS: no event page";
  EXPECT_EQ(SensorEdit(0, 1045)->text(), "180");
  page.show();
  RenderPage(&page, "udisk_instrument_config");

  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(6701));
  FindById<QPushButton>(&page, 1498)->click();
  EXPECT_TRUE(prompt.Done());
  EXPECT_EQ(page.ConfigPathEdit()->text().toStdString(), ConfigFile().string());
  const std::vector<std::uint8_t> bytes = FileBytes(ConfigFile());
  ASSERT_GE(bytes.size(), 5u);
  // The first four bytes are the product id, low byte first: 0x00120002 is stored as 02 00 12 00.
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, static_cast<int>(kGlobal));
  EXPECT_EQ(bytes[4], 1);
  CCfgDoxa back;
  ASSERT_TRUE(dbf::LoadConfigBytes(bytes, back).ok());
  // 63 is 0x3F, the six low bits set, which matches the six boxes found checked above.
  EXPECT_EQ(back.GetEnableFunction(), 63);
  ASSERT_EQ(back.GetSensorNumber(), 8);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(back.GetSensorId(i), page.Model()->GetSensorId(i)) << i;
    EXPECT_EQ(back.GetHighAlarm(i), page.Model()->GetHighAlarm(i)) << i;
    EXPECT_EQ(back.GetBumpInterval(i), page.Model()->GetBumpInterval(i)) << i;
  }
}

// Four ids have an entry of their own. 0x00120005 has none, so it falls to the last entry and
// would be written back as 0x00120EFC, not under the id it was read with.
TEST_F(UCfgPageTest, EditionFollowsTheFilesProductId) {
  const struct {
    std::uint32_t id;
    int item;
    std::uint32_t written;
  } cases[] = {{0x00120001, 0, 0x00120001},
               {0x00120002, 1, 0x00120002},
               {0x00120003, 2, 0x00120003},
               {0x00120EFC, 3, 0x00120EFC},
               {0x00120005, 3, 0x00120EFC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    WriteConfig(c.id);
    ASSERT_TRUE(page.LoadConfigFile());
    EXPECT_EQ(Edition()->currentIndex(), c.item);
    EXPECT_EQ(page.GetEditionProductId(), c.written);
    EXPECT_EQ(page.ConfigPathEdit()->text().toStdString(), ConfigFile().string());
  }
}

TEST_F(UCfgPageTest, RefusedAndDamagedFiles) {
  WriteConfig(kGlobal, [](CCfgDoxa& c) { (void)c.SetBumpInterval(0, 77); });
  ASSERT_TRUE(page.LoadConfigFile());
  ASSERT_EQ(SensorEdit(0, 1218)->text(), "77");
  {
    SCOPED_TRACE("a docking unit's file in its place: nothing changes, false");
    // The dock overload writes to its own folder, so the file is copied over the instrument's. It
    // is intact but of the wrong kind, which leads to message 6703 and leaves the values already
    // loaded in place.
    CCfgDoxaDock dock;
    dock.SetDefaults();
    ASSERT_TRUE(dbf::WriteConfigFile(Disk(), dock).ok());
    std::filesystem::copy_file(disk.Root() / "CONFIG" / "DOCK" / "DCFG.BIN", ConfigFile(),
                               std::filesystem::copy_options::overwrite_existing);
    prompt.ExpectMessage(Prompt::Answer::kOk, UiText(6703));
    EXPECT_FALSE(page.LoadConfigFile());
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(SensorEdit(0, 1218)->text(), "77");
    EXPECT_EQ(page.Model()->GetBumpInterval(0), 77);
  }
  {
    SCOPED_TRACE("a damaged block: the defaults, still true");
    // The previous step left a dock file here, so a good instrument file is written again before
    // one of its bytes is damaged.
    WriteConfig(kGlobal, [](CCfgDoxa& c) { (void)c.SetBumpInterval(0, 77); });
    std::vector<std::uint8_t> bytes = FileBytes(ConfigFile());
    bytes[bytes.size() - 3] ^= 0x5A;
    WriteBytes(ConfigFile(), bytes);
    prompt.ExpectMessage(Prompt::Answer::kOk, UiText(6702));
    // Unlike the wrong kind of file, a damaged one still counts as loaded: the result is true and
    // the defaults replace the 77.
    EXPECT_TRUE(page.LoadConfigFile());
    EXPECT_TRUE(prompt.Done());
    CCfgDoxa defaults;
    defaults.SetDefaults();
    EXPECT_EQ(page.Model()->GetBumpInterval(0), defaults.GetBumpInterval(0));
    EXPECT_EQ(SensorEdit(0, 1218)->text(), QString::number(defaults.GetBumpInterval(0)));
  }
}

TEST_F(UCfgPageTest, EnableFunctionBoxesDriveTheEditsOfEverySensorPage) {
  // 0x0F sets the four low bits and clears 0x10 and 0x20, so boxes 1293 and 1296 start unchecked
  // while 1290 is checked.
  WriteConfig(kGlobal, [](CCfgDoxa& c) { (void)c.SetEnableFunction(0x0F); });
  ASSERT_TRUE(page.LoadConfigFile());
  ShowActive();
  EXPECT_FALSE(Box(1293)->isChecked());
  EXPECT_FALSE(Box(1296)->isChecked());
  EXPECT_TRUE(Box(1290)->isChecked());
  // Holds only if all eight pages agree; the first page with another state ends the loop with
  // false. Passing false therefore asks that the edit be disabled everywhere, not just somewhere.
  const auto allEnabled = [this](int id, bool enabled) {
    for (int i = 0; i < 8; ++i) {
      if (SensorEdit(i, id)->isEnabled() != enabled) return false;
    }
    return true;
  };
  EXPECT_TRUE(allEnabled(1046, false));
  EXPECT_TRUE(allEnabled(1041, true));
  // The first click enables edit 1046 on all sensor pages and the second disables it again, so
  // this box ends as it was loaded.
  ClickBox(1293);
  EXPECT_TRUE(allEnabled(1046, true));
  ClickBox(1293);
  EXPECT_TRUE(allEnabled(1046, false));
  // The space bar toggles as a click does.
  Box(1290)->setFocus();
  QApplication::processEvents();
  QTest::keyClick(Box(1290), Qt::Key_Space);
  EXPECT_FALSE(Box(1290)->isChecked());
  EXPECT_TRUE(allEnabled(1041, false));
  EXPECT_TRUE(allEnabled(1047, false)) << "other edits keep their state";

  ASSERT_TRUE(page.ValuesToModel());
  // Only box 1290 has changed in the end. Its bit is 0x04, and 0x0F without it is 0x0B.
  EXPECT_EQ(page.Model()->GetEnableFunction(), 0x0B);
}

TEST_F(UCfgPageTest, EnterAndTabInThePathEdits) {
  ASSERT_TRUE(page.LoadConfigFile());
  ShowActive();
  QLineEdit* config = page.ConfigPathEdit();
  QLineEdit* firmware = page.FirmwarePathEdit();
  config->setFocus();
  QApplication::processEvents();
  QTest::keyClick(config, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), firmware);
  // Tab from the second path edit returns to the first, so the two form a closed ring and the
  // focus does not wander to other controls.
  QTest::keyClick(firmware, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), config);

  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(6701));
  QTest::keyClick(config, Qt::Key_Return);
  EXPECT_TRUE(prompt.Done());
  EXPECT_TRUE(std::filesystem::exists(ConfigFile())) << "Enter in the configuration path writes";
  // An empty path stands for a file dialog that was cancelled, so the browse ends without a
  // package and no further box follows.
  prompt.ExpectOpenFile(QString());
  QTest::keyClick(firmware, Qt::Key_Enter);
  EXPECT_TRUE(prompt.Done()) << "Enter in the firmware path browses for a package";
  ASSERT_EQ(prompt.prompts.size(), 2u);
  EXPECT_EQ(prompt.prompts[1].kind, FakePrompt::Kind::kOpenFile);

  // Enter elsewhere does nothing (no prompt is expected).
  QTest::keyClick(SensorEdit(0, 1040), Qt::Key_Return);
  QTest::keyClick(Box(1232), Qt::Key_Return);
}

TEST_F(UCfgPageTest, O2AndLelSensorsKeepTheirStelAndTwa) {
  WriteConfig(kGlobal, [](CCfgDoxa& c) {
    (void)c.SetSensorId(0, kO2);
    (void)c.SetMeasurementUnit(0, 3);
    (void)c.SetSensorId(1, kLel);
    (void)c.SetMeasurementUnit(1, 4);
    (void)c.SetSensorId(2, kCo);
    (void)c.SetMeasurementUnit(2, 2);
    // The stored limits, 123457 and 65433, differ from what the typed 7 and 3 would give, so it is
    // plain afterwards whether the file's value or the edit's was kept.
    for (std::size_t i = 0; i < 3; ++i) {
      (void)c.SetStelAlarm(i, 123457);
      (void)c.SetTwaAlarm(i, 65433);
    }
  });
  ASSERT_TRUE(page.LoadConfigFile());
  for (int i = 0; i < 3; ++i) {
    SensorEdit(i, 1046)->setText("7");
    SensorEdit(i, 1047)->setText("3");
  }
  ASSERT_TRUE(page.ValuesToModel());
  // Sensors 0 and 1 are the O2 and the LEL sensor. The texts typed into their edits must not reach
  // the model, although ValuesToModel reports success.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(page.Model()->GetStelAlarm(i), 123457) << i;
    EXPECT_EQ(page.Model()->GetTwaAlarm(i), 65433) << i;
  }
  // The CO sensor proves that the edits are read at all: the typed 7 becomes 7000, since the model
  // counts in thousandths.
  EXPECT_EQ(page.Model()->GetStelAlarm(2), 7000) << "a CO sensor takes the edit";
  EXPECT_EQ(page.Model()->GetTwaAlarm(2), 3000);
}

TEST_F(UCfgPageTest, WriteOfAnUnchangedFileLeavesItByteForByte) {
  // Limits just off the steps the pages show, on every sensor of the defaults.
  WriteConfig(kGlobal, [](CCfgDoxa& c) {
    // The offsets are a few thousandths, and the high alarm's also grows with the sensor index. A
    // Write that stored the rounded texts of the pages would lose them and change the bytes.
    for (std::size_t i = 0; i < c.GetSensorNumber(); ++i) {
      (void)c.SetHighAlarm(i, c.GetHighAlarm(i) + 1 + static_cast<std::int32_t>(i));
      (void)c.SetLowAlarm(i, c.GetLowAlarm(i) + 9);
      (void)c.SetStelAlarm(i, c.GetStelAlarm(i) + 7);
      (void)c.SetTwaAlarm(i, c.GetTwaAlarm(i) + 3);
    }
  });
  const std::vector<std::uint8_t> before = FileBytes(ConfigFile());
  ASSERT_TRUE(page.LoadConfigFile());
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(6701));
  FindById<QPushButton>(&page, 1498)->click();
  EXPECT_TRUE(prompt.Done());
  EXPECT_EQ(FileBytes(ConfigFile()), before);
}

TEST_F(UCfgPageTest, LoadTakesATemplateFromAnywhere) {
  TempDir elsewhere;
  WriteConfig(0x00120001, [](CCfgDoxa& c) { (void)c.SetCalibrationInterval(3, 45); });
  const std::filesystem::path copy = elsewhere.path() / "TEMPLATE.BIN";
  std::filesystem::copy_file(ConfigFile(), copy);
  // With the disk's own file gone, the first load shows the defaults and edition entry 1. The
  // later change to entry 0 and the interval of 45 can then come only from the template.
  std::filesystem::remove(ConfigFile());
  ASSERT_TRUE(page.LoadConfigFile());
  ASSERT_EQ(Edition()->currentIndex(), 1);
  prompt.ExpectOpenFile(QString::fromStdString(copy.string()));
  FindById<QPushButton>(&page, 1502)->click();
  EXPECT_TRUE(prompt.Done());
  EXPECT_EQ(Edition()->currentIndex(), 0);
  EXPECT_EQ(SensorEdit(3, 1045)->text(), "45");
  EXPECT_EQ(page.ConfigPathEdit()->text().toStdString(), copy.string());
  EXPECT_FALSE(std::filesystem::exists(ConfigFile())) << "the disk's file is written only by Write";
}

TEST_F(UCfgPageTest, SensorTabIsRemembered) {
  ASSERT_TRUE(page.LoadConfigFile());
  page.show();
  QTabBar* tabs = page.SensorTabs();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(5).center());
  EXPECT_EQ(page.SelectedSensorTab(), 5);
  EXPECT_EQ(GetSettingsStore().GetGx920UCfgTabId(), 5);
  // The key moves from tab 5 to 6 and the next one back to 5, so the stored number must follow the
  // keyboard as well.
  QTest::keyClick(tabs, Qt::Key_Right);
  EXPECT_EQ(page.SelectedSensorTab(), 6) << "the keys choose a tab as the mouse does";
  QTest::keyClick(tabs, Qt::Key_Left);
  EXPECT_EQ(GetSettingsStore().GetGx920UCfgTabId(), 5);
  // Loading returns to the first tab and does not restore the stored one by itself; the caller
  // selects it with the number from the settings.
  ASSERT_TRUE(page.LoadConfigFile());
  EXPECT_EQ(page.SelectedSensorTab(), 0);
  page.SelectSensorTab(GetSettingsStore().GetGx920UCfgTabId());
  EXPECT_EQ(page.SelectedSensorTab(), 5);
  EXPECT_TRUE(Sensor(5)->isVisible());
  // The settings store is shared by the whole process, so the number goes back to 0 for the tests
  // that follow.
  GetSettingsStore().SetGx920UCfgTabId(0);
}

TEST_F(UCfgPageTest, EventFilesGiveOneTabPerSerial) {
  const std::filesystem::path logs = disk.Root() / "LOGS";
  // Four of these seven files count: A1, A2, A3 and B1. The extension is compared without regard
  // to case, so A2.bin is taken, while NOTE.TXT, the file of another family and the one of three
  // bytes are left out.
  disk.File("LOGS/A1.BIN", EventFileBytes(0x00120001, "SERIAL000001", {Alarm(1), Alarm(2)}));
  disk.File("LOGS/A2.bin", EventFileBytes(0x00120001, "serial000001", {Alarm(3)}));
  disk.File("LOGS/A3.BIN", EventFileBytes(0x00120001, "SERIAL000001", {Alarm(7)}, 4));  // counts 4, holds 1
  disk.File("LOGS/B1.BIN", EventFileBytes(0x00120002, "SERIAL000002", {Alarm(4)}));
  disk.File("LOGS/OTHER.BIN", EventFileBytes(0x00040001, "SERIAL000003", {Alarm(5)}));  // family 11
  // The length is given because the text holds a zero byte, at which a plain C string would end
  // after one character.
  disk.File("LOGS/SHORT.BIN", std::string("\x01\x00\x12", 3));
  disk.File("LOGS/NOTE.TXT", EventFileBytes(0x00120001, "SERIAL000004", {Alarm(6)}));
  ASSERT_TRUE(page.HasDoxaEventFiles());
  ASSERT_TRUE(page.LoadConfigFile());
  page.show();
  EXPECT_TRUE(page.EventPage()->isVisible());
  QStringList tabs;
  for (int i = 0; i < page.SerialTabs()->count(); ++i) tabs << page.SerialTabs()->tabText(i);
  // Sorting makes the check independent of the order in which the files are found. Capitals sort
  // before small letters, so serial000001 comes last.
  tabs.sort();
  EXPECT_EQ(tabs, (QStringList{"SERIAL000001", "SERIAL000002", "serial000001"})) << "tabs compare the whole text";
  EXPECT_EQ(page.EventFiles().size(), 4u) << "family-14 *.BIN files";
  EXPECT_EQ(page.SerialTabs()->currentIndex(), 0);

  // A serial's events come from every file of that serial, whatever its case.
  const auto tabOf = [this](const QString& serial) {
    for (int i = 0; i < page.SerialTabs()->count(); ++i) {
      if (page.SerialTabs()->tabText(i) == serial) return i;
    }
    return -1;
  };
  page.ShowSerialEvents(tabOf("SERIAL000001"));
  // Two records from A1, one from A2 under the small-letter serial and one from A3 make 4. A3
  // announces four records but holds one, and that one counts.
  EXPECT_EQ(page.EventPage()->Page(0)->List()->GetItemCount(), 4) << "a cut file keeps its whole record";
  QTest::mouseClick(page.SerialTabs(), Qt::LeftButton, {},
                    page.SerialTabs()->tabRect(tabOf("SERIAL000002")).center());
  EXPECT_EQ(page.EventPage()->Page(0)->List()->GetItemCount(), 1);
  EXPECT_EQ(page.EventPage()->Tabs()->count(), 3);
  RenderPage(&page, "udisk_instrument_config_events");

  // Once the logs are gone, a new load must hide the event page that the earlier load had shown.
  std::filesystem::remove_all(logs);
  ASSERT_TRUE(page.LoadConfigFile());
  EXPECT_FALSE(page.EventPage()->isVisible());
  page.ClearPage();
  EXPECT_TRUE(page.EventFiles().empty());
  EXPECT_TRUE(page.Serials().empty());
}

}  // namespace
