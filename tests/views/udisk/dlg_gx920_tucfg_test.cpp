// The docking-box disk's docking-unit configuration page on fake disks: defaults without a file
// and Write of them, the range checks with their messages and marks, the channel grid of dock
// type 10 and its two signals, and the defaults after a damaged file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include "controls/chanel_grid_ctrl.h"
#include "controls/color_edit.h"
#include "model/udisk/config_doxa_dock.h"
#include "model/udisk/doxa_block_file.h"
#include "platform/app_registry.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"
#include "support/fake_prompt.h"
#include "support/fake_report_disk.h"
#include "support/firmware_package_writer.h"
#include "support/intel_hex_text.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/udisk/dlg_gx920_tucfg.h"
#include "vornedlg/ui_text.h"

namespace dbf = doxa_block_file;

namespace {

// A bottle that expires in a year, which every check accepts.
QDate Future() { return QDate::currentDate().addYears(1); }
// The year-month-day text is the form the configuration takes and gives back, so it can be
// compared directly with what is read from the file.
std::string FutureText() { return Future().toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// Reads in binary mode, so no byte is translated on the way. A file that cannot be opened gives an
// empty vector, which the size check before indexing turns into a test failure.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Sets up one configuration page on its own fake disk with scripted answers to its message boxes.
// A test usually writes a file, loads the page, announces the expected box and then clicks,
// because the box is answered during the click itself.
class TUCfgPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page.SetPrompt(&prompt);
    page.SetDriveLetter(disk.Root().string());
  }
  UDiskInfo Disk() const { return {disk.Root().string(), {}, {}}; }
  std::filesystem::path ConfigFile() const { return disk.Root() / "CONFIG" / "DOCK" / "DCFG.BIN"; }
  // The defaults with bottles that have not expired, and the changes.
  void WriteConfig(const std::function<void(CCfgDoxaDock&)>& change = {}) {
    // The default bottles have expired, so they get new dates first. The change runs last and can
    // therefore override any of these values.
    CCfgDoxaDock config;
    config.SetDefaults();
    for (std::size_t j = 0; j < 2; ++j) (void)config.SetExpirationDate(j, FutureText());
    if (change) change(config);
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_TRUE(dbf::WriteConfigFile(Disk(), config).ok());
  }
  CColorEdit* Edit(int id) { return FindById<CColorEdit>(&page, id); }
  void ClickWrite() { FindById<QPushButton>(&page, 1498)->click(); }

  // Members are built in this order and destroyed in reverse: the application exists before the
  // page, which is a widget, and the page is gone before the prompt and the disk it was given.
  QApplication& app = TestApp();
  FakeReportDisk disk{std::nullopt};
  FakePrompt prompt;
  CDlgGX920TUCfg page;
};

// Runs one page through three stages: defaults shown without a file, a Write refused for the
// expired bottles, and a Write that succeeds once dates are given. The file is then read back into
// a fresh configuration, so the comparison does not lean on the page's own model.
TEST_F(TUCfgPageTest, NoFileShowsTheDefaultsAndWriteCreatesThem) {
  ASSERT_TRUE(page.LoadConfigFile());
  CCfgDoxaDock defaults;
  defaults.SetDefaults();
  EXPECT_EQ(Edit(1023)->text(), QString::number(defaults.GetAutoPowerOff()));
  EXPECT_EQ(Edit(1028)->text(), QString::number(defaults.GetBumpTime()));
  EXPECT_EQ(Edit(1029)->text(), QString::number(defaults.GetPurgeTime()));
  // The page is not shown yet, so isVisible would be false for every edit. isVisibleTo asks
  // whether the edit would appear together with the page.
  EXPECT_FALSE(Edit(1025)->isVisibleTo(&page));
  EXPECT_FALSE(Edit(1015)->isVisibleTo(&page));
  ASSERT_NE(page.ChannelGrid(), nullptr);
  EXPECT_EQ(page.ChannelGrid()->GetDockType(), 10);
  EXPECT_EQ(page.ChannelGrid()->GetInletColumns(), 2);
  EXPECT_EQ(page.ChannelGrid()->GetGasRowGroups(),
            std::max(defaults.GetGasNumber(0), defaults.GetGasNumber(1)));
  page.show();
  RenderPage(&page, "udisk_dock_config");

  // The default bottles have expired: Write refuses them until new dates are given.
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(321));
  ClickWrite();
  ASSERT_TRUE(prompt.Done());
  EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
  // Column 0 is not an inlet: channel j stands in column j + 1, so columns 1 and 2 are channels 0
  // and 1.
  for (int column : {1, 2}) {
    page.ChannelGrid()->model()->setData(page.ChannelGrid()->model()->index(CChanelGridCtrl::kExpiryRow, column),
                                         Future(), Qt::EditRole);
  }
  Edit(1028)->setText("45");
  QCheckBox* bump = FindById<QCheckBox>(&page, 1494);
  // Six pixels from the left lies on the box's indicator; the middle of a wide box could miss it.
  QTest::mouseClick(bump, Qt::LeftButton, {}, QPoint(6, bump->height() / 2));
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(6701));
  ClickWrite();
  ASSERT_TRUE(prompt.Done());
  const std::vector<std::uint8_t> bytes = FileBytes(ConfigFile());
  ASSERT_GE(bytes.size(), 5u);
  // The product id stands low byte first, so 0x00030003 is stored as 03 00 03 00.
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, 0x00030003);
  CCfgDoxaDock back;
  ASSERT_TRUE(dbf::LoadConfigBytes(bytes, back).ok());
  EXPECT_EQ(back.GetBumpTime(), 45);
  // One click flips bit 0x02 whatever its default was, and the exclusive or also demands that the
  // other bits stay as they were.
  EXPECT_EQ(back.GetEnableFunction(), defaults.GetEnableFunction() ^ 0x02);
  for (std::size_t j = 0; j < 2; ++j) {
    EXPECT_EQ(back.GetGasNumber(j), defaults.GetGasNumber(j)) << j;
    EXPECT_EQ(back.GetGasId(j, 0), defaults.GetGasId(j, 0)) << j;
    EXPECT_EQ(back.GetGasConcentration(j, 0), defaults.GetGasConcentration(j, 0)) << j;
    EXPECT_EQ(back.GetExpirationDateText(j), FutureText()) << j;
    EXPECT_EQ(back.GetBottleLot(j), defaults.GetBottleLot(j)) << j;
  }
}

// Each row: the edit, its text and the message of a refusal (0: accepted).
TEST_F(TUCfgPageTest, RangeChecksRefuseWithTheirMessages) {
  // Bottles that are still good keep the expiry message out of the cases, so each refusal comes
  // from the edit under test.
  WriteConfig();
  // The rows sit on both sides of the limits: 1028 takes 10 to 120, 1029 up to 60, 1023 up to
  // 65535, and 1015 refuses both 0 and 255. Edit 1025 may be empty or hold 31 characters, but
  // neither a control character nor one outside ASCII.
  const struct {
    int id;
    QString text;
    int message;
  } cases[] = {
      {1028, "9", 796},   {1028, "10", 0},     {1028, "120", 0},  {1028, "121", 796},
      {1029, "0", 0},     {1029, "60", 0},     {1029, "61", 797}, {1023, "65535", 0},
      {1023, "65536", 795}, {1015, "255", 792}, {1015, "0", 792},  {1015, "254", 0},
      {1025, QString(31, 'L'), 0}, {1025, "", 0}, {1025, QString(32, 'L'), 793},
      {1025, QString("Dock") + QChar(0x07), 794}, {1025, QString("B") + QChar(0xE9), 794},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text.toStdString());
    // Loading again for each row puts all edits back to the file's values, so a refused text does
    // not spoil the next row.
    ASSERT_TRUE(page.LoadConfigFile());
    Edit(c.id)->setText(c.text);
    if (c.message != 0) prompt.ExpectMessage(Prompt::Answer::kOk, UiText(c.message));
    EXPECT_EQ(page.ValidateControls(), c.message == 0);
    EXPECT_TRUE(prompt.Done());
    // Both are hidden and disabled: a refused value is refused by its message, a disabled field is never marked.
    if (c.id == 1015 || c.id == 1025) {
      EXPECT_NE(Edit(c.id)->BkColor(), CColorEdit::kInvalidBackground);
    }
  }
}

TEST_F(TUCfgPageTest, AVersionOf255IsShownAndWriteRefusesIt) {
  WriteConfig([](CCfgDoxaDock& c) { (void)c.SetVersion(255); });
  ASSERT_TRUE(page.LoadConfigFile());
  EXPECT_EQ(Edit(1015)->text(), "255");
  EXPECT_NE(Edit(1015)->BkColor(), CColorEdit::kInvalidBackground) << "a disabled field is never marked";
  // The bytes are kept from before the click, since a refused Write must leave the existing file
  // untouched and not merely show its message.
  const auto before = FileBytes(ConfigFile());
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(792));
  ClickWrite();
  EXPECT_TRUE(prompt.Done());
  EXPECT_EQ(FileBytes(ConfigFile()), before);
}

TEST_F(TUCfgPageTest, GridSignalsKeepTheChannelRecords) {
  WriteConfig();
  ASSERT_TRUE(page.LoadConfigFile());
  const GasInletRecord first = page.ChannelRecord(0);
  const GasInletRecord second = page.ChannelRecord(1);
  GasInletRecord changed = first;
  SetLotText(changed, u"NEWLOT");
  changed.gasCount = 1;
  // With two channels the valid indexes are 0 and 1. Index 2 must be ignored, leaving both records
  // as loaded.
  page.OnInletRecordChanged(2, changed);
  EXPECT_EQ(LotText(page.ChannelRecord(0)), LotText(first));
  EXPECT_EQ(LotText(page.ChannelRecord(1)), LotText(second));
  EXPECT_EQ(page.ChannelRecord(0).gasCount, first.gasCount);

  page.OnInletRecordChanged(1, changed);
  EXPECT_EQ(LotText(page.ChannelRecord(1)), u"NEWLOT");
  CChanelGridCtrl* old = page.ChannelGrid();
  // A rebuild replaces the grid object, so pointers taken earlier must not be used afterwards
  // except to compare them. The queued calls are run before the new grid is examined.
  page.OnInletGridRebuilt();
  WaitForQueuedCalls();
  ASSERT_NE(page.ChannelGrid(), nullptr);
  EXPECT_NE(page.ChannelGrid(), old);
  EXPECT_EQ(page.ChannelGrid()->CellText(CChanelGridCtrl::kLotRow, 2), "NEWLOT");
  // Channel 1 now has one gas, so the larger count is that of channel 0, but at least 1.
  EXPECT_EQ(page.ChannelGrid()->GetGasRowGroups(), std::max<int>(first.gasCount, 1));
}

TEST_F(TUCfgPageTest, OneChannelShowsOneInletAndWrites) {
  WriteConfig([](CCfgDoxaDock& c) {
    (void)c.SetChannelNumber(1);
    (void)c.SetGasNumber(0, 2);
  });
  ASSERT_TRUE(page.LoadConfigFile());
  // Only the channel in use counts for the rows: channel 0 has 2 gases, and what the unused second
  // channel holds plays no part.
  EXPECT_EQ(page.ChannelGrid()->GetGasRowGroups(), 2);
  EXPECT_FALSE(page.ChannelGrid()->CellText(CChanelGridCtrl::kLotRow, 1).isEmpty());
  EXPECT_TRUE(page.ChannelGrid()->CellText(CChanelGridCtrl::kLotRow, 2).isEmpty());
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(6701));
  ClickWrite();
  EXPECT_TRUE(prompt.Done());
  CCfgDoxaDock back;
  ASSERT_TRUE(dbf::ReadConfigFile(Disk(), back).ok());
  EXPECT_EQ(back.GetChannelNumber(), 1);
  EXPECT_EQ(back.GetGasNumber(0), 2);
}

TEST_F(TUCfgPageTest, WriteOfAnUnchangedFileLeavesItByteForByte) {
  // Concentrations between the steps the grid shows, and every other field off its default.
  WriteConfig([](CCfgDoxaDock& c) {
    (void)c.SetAutoPowerOff(c.GetAutoPowerOff() + 3);
    (void)c.SetBumpTime(c.GetBumpTime() + 1);
    // Offsets of 49, 50 and so on put each concentration between grid steps. If Write took the
    // rounded cell texts instead of the stored values, the bytes would differ.
    for (std::size_t j = 0; j < 2; ++j) {
      for (std::size_t g = 0; g < c.GetGasNumber(j); ++g) {
        (void)c.SetGasConcentration(j, g, c.GetGasConcentration(j, g) + 49 + static_cast<std::int32_t>(g));
      }
    }
  });
  const std::vector<std::uint8_t> before = FileBytes(ConfigFile());
  ASSERT_TRUE(page.LoadConfigFile());
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(6701));
  ClickWrite();
  ASSERT_TRUE(prompt.Done());
  EXPECT_EQ(FileBytes(ConfigFile()), before);
}

TEST_F(TUCfgPageTest, ADamagedFileShowsTheDefaultsNotThePreviousDisk) {
  WriteConfig([](CCfgDoxaDock& c) { (void)c.SetBumpTime(99); });
  ASSERT_TRUE(page.LoadConfigFile());
  ASSERT_EQ(Edit(1028)->text(), "99");
  std::vector<std::uint8_t> bytes = FileBytes(ConfigFile());
  // An exclusive or with a value other than zero is sure to change the byte, whatever it was, so
  // the file no longer matches what was written.
  bytes[bytes.size() - 2] ^= 0x33;
  FakeReportDisk::Write(ConfigFile(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(6702));
  EXPECT_FALSE(page.LoadConfigFile());
  EXPECT_TRUE(prompt.Done());
  // The first load left 99 in the page. Comparing with fresh defaults, in the edit and in the
  // model, shows that neither keeps the earlier value.
  CCfgDoxaDock defaults;
  defaults.SetDefaults();
  EXPECT_EQ(Edit(1028)->text(), QString::number(defaults.GetBumpTime()));
  EXPECT_EQ(page.Model()->GetBumpTime(), defaults.GetBumpTime());

  // Dropping the model takes the channel grid with it, so both accessors return null from here on.
  page.DestroyModel();
  EXPECT_EQ(page.Model(), nullptr);
  EXPECT_EQ(page.ChannelGrid(), nullptr);
}

TEST_F(TUCfgPageTest, BrowseTurnsAPackageIntoTheDocksFirmwareFile) {
  ASSERT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, "3A1D0F00-0000-4000-8000-0000000000E5"));
  // The registry and the cipher in use get the same password, and the package below is encrypted
  // with that cipher, so the page can open it.
  GetFileCipher().SetPassword("3A1D0F00-0000-4000-8000-0000000000E5");
  std::vector<std::uint8_t> firmware(3000);
  // Multiplying by 7 runs through all 256 byte values before it repeats, so lost or shifted bytes
  // show in the final comparison.
  for (std::size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<std::uint8_t>(i * 7);
  package_writer::Package package;
  package.model = "DOCK";
  package.version = "2.1";
  package.ids = {"0x00030003"};
  package.content = package_writer::Base64(IntelHexText({{0x08000000, firmware}}));
  TempDir packages;
  const std::filesystem::path path = packages.path() / "dock.kfw";
  ASSERT_TRUE(package_writer::WritePackage(path, GetFileCipher(),
                                           package_writer::Manifest(package_writer::Single(package))));
  // An older firmware file lies in the folder beforehand. Version 2.1 must be stored as DFW21.BIN
  // and this one must be gone, which the list with a single name checks.
  FakeReportDisk::Write(disk.Root() / "FIRMWARE" / "DOCK" / "DFW20.BIN", "old");
  ASSERT_TRUE(page.LoadConfigFile());

  prompt.ExpectOpenFile(QString::fromStdString(path.string())).ExpectMessage(Prompt::Answer::kOk, UiText(6705));
  FindById<QPushButton>(&page, 1499)->click();
  EXPECT_TRUE(prompt.Done());
  EXPECT_EQ(page.FirmwarePathEdit()->text().toStdString(), path.string());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.Root() / "FIRMWARE" / "DOCK")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"DFW21.BIN"});
  CCfgDoxaDock scratch;
  const dbf::Result expanded = dbf::ExpandFile(disk.Root() / "FIRMWARE" / "DOCK" / "DFW21.BIN", scratch);
  ASSERT_TRUE(expanded.ok()) << expanded.detail;
  EXPECT_EQ(expanded.productId, 0x00030003u);
  // The data may be longer than the firmware, so it is cut to the image length before it is
  // compared with the 3000 bytes.
  const auto image = scratch.GetData().first(scratch.GetImageLength());
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.end()), firmware);
}

}  // namespace
