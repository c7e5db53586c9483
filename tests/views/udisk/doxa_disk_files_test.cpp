// The docking-disk file operations as both configuration pages run them, with scripted file
// choices and message boxes on a folder shaped like the box's disk: configuration files read,
// written and loaded as templates; firmware files made from packages written by the test writer
// and expanded back to objcopy's binaries; failures that leave the disk's files alone.
#include "views/udisk/doxa_disk_files.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "model/udisk/config_doxa.h"
#include "model/udisk/config_doxa_dock.h"
#include "model/udisk/doxa_block_file.h"
#include "model/udisk/doxa_test_support.h"
#include "platform/app_registry.h"
#include "protocol/hex_test_text.h"
#include "support/fake_prompt.h"
#include "support/firmware_package_writer.h"
#include "support/temp_dir.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"
#include "utils/kivrel/settings_store.h"
#include "vornedlg/ui_text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers that
// index the result check its size first.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held and reports no error. The temporary stream closes at the end of
// its statement, so the bytes are on disk before the next call reads them.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sorted, because directory order is unspecified and the tests compare whole lists. The error_code
// overloads turn an absent folder into an empty list instead of an exception. Folders are listed
// by name like files.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// A page that records what the operations ask of it.
class FakePage : public DoxaConfigPage {
 public:
  bool ValidateControls() override {
    ++validations;
    return valid;
  }
  // Counted apart from the validations, so that a test can prove the copy was not attempted after
  // a refused validation.
  bool ValuesToModel() override {
    ++copies;
    return copied;
  }
  std::uint32_t ConfigProductId() const override { return productId; }
  // Records the path before answering, so a refused load is listed in loaded just like an accepted
  // one. The file is not opened and need not exist.
  bool LoadConfigFile(const QString& path) override {
    loaded.push_back(path);
    return loadResult;
  }
  void ShowConfigPath(const QString& path) override { configPath = path; }
  void ShowFirmwarePath(const QString& path) override { firmwarePath = path; }

  bool valid = true;
  bool copied = true;
  bool loadResult = true;
  // The same id is expected at the head of a written configuration file and is the default id that
  // Record gives its packages; a change here has to be made there too.
  std::uint32_t productId = 0x00120002;
  int validations = 0;
  int copies = 0;
  QStringList loaded;
  QString configPath;
  QString firmwarePath;
};

// Runs the instrument and the dock operations against one page, one prompt and one disk folder.
// Declaration order matters: disk_ is built from dir_, and unit_ and dock_ are built from page_
// and prompt_, so these must be constructed first and destroyed last.
class DoxaDiskFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // The package reader takes the password from the registry.
    ASSERT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, "3A1D0F00-0000-4000-8000-0000000000E6"));
    // Write hands this cipher to the package writer. It must hold the same password as the
    // registry entry above, or the reader could not open the packages the tests make.
    GetFileCipher().SetPassword("3A1D0F00-0000-4000-8000-0000000000E6");
    // Folders remembered by an earlier test in this process are forgotten.
    SettingsStore& settings = GetSettingsStore();
    ASSERT_TRUE(settings.SetDoxaCfgPath("") && settings.SetDoxaDockCfgPath("") &&
                settings.SetDoxaFirmwarePath("") && settings.SetDoxaDockFirmwarePath(""));
    unit_.SetDrive(disk_.string());
    dock_.SetDrive(disk_.string());
  }

  // The paths are spelled out here instead of being asked of the code under test, so a changed
  // folder or file name there makes the tests fail.
  fs::path UnitConfig() const { return disk_ / "CONFIG" / "DOXA" / "MCFG.BIN"; }
  fs::path UnitFirmware() const { return disk_ / "FIRMWARE" / "DOXA"; }
  fs::path DockFirmware() const { return disk_ / "FIRMWARE" / "DOCK"; }

  TempDir dir_;
  fs::path disk_ = dir_.path() / "disk";
  FakePrompt prompt_;
  FakePage page_;
  DoxaDiskFiles<CCfgDoxa> unit_{page_, prompt_, nullptr};
  DoxaDiskFiles<CCfgDoxaDock> dock_{page_, prompt_, nullptr};
};

TEST_F(DoxaDiskFilesTest, missingFile_givesTheDefaults_andWriteCreatesTheFileThatReadsBack) {
  CCfgDoxa model;
  const auto missing = unit_.ReadConfig(model, {});
  // An absent file counts as a successful read: the page is to be filled with the defaults, and
  // only the missing flag tells this from a file that was really read. No message is scripted for
  // it.
  EXPECT_TRUE(missing.result && missing.fill && missing.missing);
  EXPECT_EQ(model.GetSensorNumber(), 8);
  EXPECT_TRUE(fs::is_directory(disk_ / "CONFIG" / "DOXA"));  // the folders exist after a read

  // The setters answer false when they accept the value, hence ASSERT_FALSE; the 777 set here
  // reads back from the file at the end of the test.
  ASSERT_FALSE(model.SetHighAlarm(2, 777));
  // Answers are scripted before the call that needs them, since the operation asks for them while
  // it runs.
  prompt_.ExpectMessage(Prompt::Answer::kOk, UiText(6701));
  ASSERT_TRUE(unit_.Write(model));
  ASSERT_TRUE(fs::exists(UnitConfig()));
  const Bytes file = ReadBytes(UnitConfig());
  ASSERT_GE(file.size(), 5u);
  // The product id comes first, low byte first: 02 00 12 00 gives 0x00120002. The byte after it is
  // the number of images, one for a configuration.
  EXPECT_EQ(file[0] | file[1] << 8 | file[2] << 16 | file[3] << 24, 0x00120002);
  EXPECT_EQ(file[4], 1);
  EXPECT_EQ(page_.configPath, Q(UnitConfig()));
  // A write also remembers its folder, without the file name and with a closing slash.
  std::string folder;
  ASSERT_TRUE(GetSettingsStore().GetDoxaCfgPath(folder));
  EXPECT_EQ(folder, (disk_ / "CONFIG" / "DOXA").string() + "/");

  // Read into a new model, so the 777 can only have come from the file.
  CCfgDoxa back;
  const auto read = unit_.ReadConfig(back, {});
  EXPECT_TRUE(read.result && read.fill && !read.missing);
  EXPECT_EQ(read.productId, 0x00120002u);
  EXPECT_EQ(back.GetHighAlarm(2), 777);
  EXPECT_TRUE(prompt_.Done());
}

TEST_F(DoxaDiskFilesTest, refusedValidationOrCopy_writesNothing) {
  CCfgDoxaDock dock;
  dock.SetDefaults();
  page_.valid = false;
  EXPECT_FALSE(dock_.Write(dock));
  // The order is validate, copy, write: a refused validation must stop the operation before the
  // page's values reach the model.
  EXPECT_EQ(page_.copies, 0);
  page_.valid = true;
  page_.copied = false;
  EXPECT_FALSE(dock_.Write(dock));
  EXPECT_FALSE(fs::exists(disk_ / "CONFIG" / "DOCK" / "DCFG.BIN"));
  // Neither refusal brings up a message box from the file operation itself.
  EXPECT_TRUE(prompt_.messages.isEmpty());

  // An old file stays whole when the new one cannot be written (its name is taken by a folder
  // on the instrument page's side, so the write fails there).
  CCfgDoxa unit;
  unit.SetDefaults();
  page_.copied = true;
  prompt_.ExpectMessage(Prompt::Answer::kOk, UiText(6701));
  ASSERT_TRUE(unit_.Write(unit));
  const Bytes old = ReadBytes(UnitConfig());
  fs::remove(UnitConfig());
  fs::create_directories(UnitConfig());
  // Text 6701 goes with a write that worked, 6700 with one that failed. The failed attempt must
  // also leave the folder that occupies the name in place.
  prompt_.ExpectMessage(Prompt::Answer::kOk, UiText(6700));
  EXPECT_FALSE(unit_.Write(unit));
  EXPECT_TRUE(fs::is_directory(UnitConfig()));
  EXPECT_TRUE(prompt_.Done());
}

TEST_F(DoxaDiskFilesTest, otherFamilyAndDamagedFiles_giveEachPageItsAnswer) {
  const fs::path unitFile = UnitConfig();
  const fs::path dockFile = disk_ / "CONFIG" / "DOCK" / "DCFG.BIN";
  CCfgDoxa unitDefaults;
  unitDefaults.SetDefaults();
  CCfgDoxaDock dockDefaults;
  dockDefaults.SetDefaults();
  const Bytes unitImage = doxa_test::Image(unitDefaults, unitDefaults.BuildConfig());
  const Bytes dockImage = doxa_test::Image(dockDefaults, dockDefaults.BuildConfig());

  // Each page given the other's file: refused with its own message, its model kept.
  WriteBytes(unitFile, doxa_test::BlockFile(0x00120001, {unitImage}));
  WriteBytes(dockFile, doxa_test::BlockFile(0x00030003, {dockImage}));
  CCfgDoxa unit;
  unit.SetDefaults();
  // 0x55 and "Previous disk" mark the two models, so that a model left alone can be told from one
  // reset to its defaults.
  ASSERT_FALSE(unit.SetSensorId(0, 0x55));
  CCfgDoxaDock dock;
  dock.SetDefaults();
  ASSERT_FALSE(dock.SetLocation("Previous disk"));
  prompt_.ExpectMessage(Prompt::Answer::kOk, UiText(6703)).ExpectMessage(Prompt::Answer::kOk, UiText(6704));
  // A given path is read in place of the disk's own file; the empty path used further down means
  // the disk's own file.
  const auto unitWrong = unit_.ReadConfig(unit, Q(dockFile));
  const auto dockWrong = dock_.ReadConfig(dock, Q(unitFile));
  // Both flags must be false: nothing was loaded, and the page must not be refilled from a model
  // that did not change.
  EXPECT_FALSE(unitWrong.result || unitWrong.fill);
  EXPECT_FALSE(dockWrong.result || dockWrong.fill);
  EXPECT_EQ(unit.GetSensorId(0), 0x55);
  EXPECT_EQ(dock.GetLocation(), "Previous disk");

  // A damaged image loads the defaults: true on the instrument page, false on the dock's, and
  // both pages show the defaults rather than the last disk's values.
  Bytes damagedUnit = unitImage, damagedDock = dockImage;
  // The bit is flipped before BlockFile wraps the image, so the wrapping is made for the damaged
  // bytes and the product id can still be read. What fails is the check of the image's content.
  damagedUnit[50] ^= 0x10;
  damagedDock[50] ^= 0x10;
  WriteBytes(unitFile, doxa_test::BlockFile(0x00120001, {damagedUnit}));
  WriteBytes(dockFile, doxa_test::BlockFile(0x00030003, {damagedDock}));
  prompt_.ExpectMessage(Prompt::Answer::kOk, UiText(6702)).ExpectMessage(Prompt::Answer::kOk, UiText(6702));
  const auto unitRead = unit_.ReadConfig(unit, {});
  const auto dockRead = dock_.ReadConfig(dock, {});
  EXPECT_TRUE(unitRead.result);
  EXPECT_TRUE(unitRead.fill);
  EXPECT_EQ(unitRead.productId, 0x00120001u);
  EXPECT_FALSE(dockRead.result);
  EXPECT_TRUE(dockRead.fill);
  EXPECT_EQ(unit.GetSensorId(0), unitDefaults.GetSensorId(0));
  EXPECT_EQ(dock.GetLocation(), dockDefaults.GetLocation());

  // A file that cannot be read names itself.
  const QString folderPath = Q(disk_ / "CONFIG");
  // A folder stands in for the unreadable file: it exists but has no content to read. The path
  // follows the text in single quotes.
  prompt_.ExpectMessage(Prompt::Answer::kOk, UiText(189) + QStringLiteral(" '") + folderPath + QStringLiteral("'"));
  EXPECT_FALSE(unit_.ReadConfig(unit, folderPath).result);
  EXPECT_EQ(prompt_.prompts.back().icon, Prompt::Icon::kError);
  EXPECT_TRUE(prompt_.Done());
}

TEST_F(DoxaDiskFilesTest, load_remembersTheFolderOfATemplateThatLoaded) {
  const QString chosen = Q(dir_.path() / "templates" / "a.bin");
  // An empty choice is a cancelled dialog: the page is not asked to load, but the prompt still
  // records the folder it was opened in.
  prompt_.ExpectOpenFile({});
  unit_.Load();
  EXPECT_TRUE(page_.loaded.isEmpty());
  EXPECT_EQ(prompt_.prompts.back().folder, Q(disk_ / "CONFIG" / "DOXA") + QStringLiteral("/"));

  page_.loadResult = false;
  prompt_.ExpectOpenFile(chosen);
  dock_.Load();
  std::string folder;
  // Passes both when the setting cannot be read and when it is empty; only a remembered folder
  // fails it.
  EXPECT_FALSE(GetSettingsStore().GetDoxaDockCfgPath(folder) && !folder.empty());
  page_.loadResult = true;
  prompt_.ExpectOpenFile(chosen);
  dock_.Load();
  // One entry from the refused load and one from the accepted load; only the second made the
  // folder stick.
  EXPECT_EQ(page_.loaded, (QStringList{chosen, chosen}));
  ASSERT_TRUE(GetSettingsStore().GetDoxaDockCfgPath(folder));
  EXPECT_EQ(folder, (dir_.path() / "templates").string() + "/");
  prompt_.ExpectOpenFile({});
  dock_.Load();
  EXPECT_EQ(prompt_.prompts.back().folder, QString::fromStdString(folder));
  EXPECT_TRUE(prompt_.Done());
}

using doxa_test::Firmware;

// Adds package building to the disk fixture. The expected binaries come from objcopy, not from the
// code under test, so an error in its HEX handling cannot hide in the reference as well.
class DoxaFirmwareTest : public DoxaDiskFilesTest {
 protected:
  // One package record whose content is objcopy's HEX of the binary; the binary that objcopy
  // makes back from that HEX goes to reference.
  package_writer::Package Record(const std::string& flag, const Bytes& binary, Bytes& reference,
                                 std::vector<std::string> ids = {"0x00120002"}) {
    // The counter is shared with Write, so no two records or packages of a test overwrite each
    // other's files.
    const fs::path bin = dir_.path() / ("r" + std::to_string(++records_) + ".bin");
    const fs::path hex = bin.string() + ".hex";
    const fs::path back = bin.string() + ".back";
    WriteBytes(bin, binary);
    EXPECT_TRUE(hex_test::Objcopy("-I binary -O ihex --change-addresses 0x08000000", bin, hex));
    // Gaps between HEX records are filled with 0xFF, so the reference holds those bytes wherever
    // the HEX leaves addresses out.
    EXPECT_TRUE(hex_test::Objcopy("-I ihex -O binary --gap-fill 0xFF", hex, back));
    reference = ReadBytes(back);
    package_writer::Package p;
    p.specialFlag = flag;
    // Only a special record states its address, and it is the base address objcopy gave the HEX
    // above.
    if (flag == "Special") p.address = "08000000";
    p.model = "DOXA";
    p.ids = std::move(ids);
    p.content = package_writer::Base64(hex_test::ReadFile(hex));
    return p;
  }

  QString Write(const std::vector<package_writer::Package>& packages, const std::string& version) {
    std::vector<package_writer::Package> versioned = packages;
    // All records of a package carry one version, which also names the firmware file on the disk:
    // "1.2.0" becomes KFW120.BIN.
    for (auto& p : versioned) p.version = version;
    const fs::path path = dir_.path() / "packages" / ("p" + std::to_string(++records_) + ".kfw");
    fs::create_directories(path.parent_path());
    // A lone record has a different root from a list, so the one-record case also covers the
    // single form.
    const std::string root = versioned.size() == 1 ? package_writer::Single(versioned.front())
                                                   : package_writer::Multi(versioned);
    EXPECT_TRUE(package_writer::WritePackage(path, GetFileCipher(), package_writer::Manifest(root)));
    return Q(path);
  }

  int records_ = 0;
};

TEST_F(DoxaFirmwareTest, packages_giveOneFirmwareFile_thatDecompressesToObjcopysBinaries) {
  Bytes normal, special, second;
  const auto n = Record("Normal", Firmware(4097, 1), normal);
  const auto s = Record("Special", Firmware(3000, 2), special);
  const auto n2 = Record("Normal", Firmware(100, 3), second);
  struct Case {
    const char* name;
    std::vector<package_writer::Package> packages;
    Bytes want;  // the expanded file
    std::uint8_t images;
  };
  // The special image comes first whatever the order in the package: {n, s} and {s, n, n2} expand
  // to the same bytes. The second normal record adds no image, so the count stays at two.
  Bytes both = special;
  both.insert(both.end(), normal.begin(), normal.end());
  const Case cases[] = {
      {"one normal record", {n}, normal, 1},
      {"special and normal", {n, s}, both, 2},
      {"three records", {s, n, n2}, both, 2},
  };
  // A file of an earlier firmware that the new one replaces.
  WriteBytes(UnitFirmware() / "KFW090.BIN", Bytes{1, 2, 3});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCfgDoxa model;
    const QString package = Write(c.packages, "1.2.0");
    prompt_.ExpectOpenFile(package).ExpectMessage(Prompt::Answer::kOk, UiText(6705));
    ASSERT_TRUE(unit_.Browse(model));
    EXPECT_EQ(page_.firmwarePath, package);
    // The exact list shows that the earlier KFW090.BIN is gone after the first pass, and that
    // later passes replace KFW120.BIN without leaving anything beside it.
    EXPECT_EQ(FilesIn(UnitFirmware()), std::vector<std::string>{"KFW120.BIN"});
    const Bytes file = ReadBytes(UnitFirmware() / "KFW120.BIN");
    ASSERT_GT(file.size(), 5u);
    EXPECT_EQ(file[4], c.images);

    const QString expanded = Q(UnitFirmware() / "KFW120.BIN");
    prompt_.ExpectOpenFile(expanded).ExpectMessage(Prompt::Answer::kOk, UiText(6708));
    ASSERT_TRUE(unit_.Decompress(model));
    // Decompress shows two prompts, the file choice and then the message, so the choice is the
    // last but one.
    EXPECT_EQ(prompt_.prompts[prompt_.prompts.size() - 2].folder, Q(UnitFirmware()) + QStringLiteral("/"));
    EXPECT_EQ(ReadBytes(UnitFirmware() / "KFW120.BIN.ORI"), c.want);
    // Removed so that the next pass finds the firmware file alone in the folder; the list is
    // compared exactly.
    fs::remove(UnitFirmware() / "KFW120.BIN.ORI");
  }
  std::string pattern;
  ASSERT_TRUE(GetSettingsStore().GetDoxaFirmwarePath(pattern));
  // Unlike the configuration folders, this setting keeps a file pattern after the folder, which is
  // dropped again when the next dialog opens. Choosing a file for Decompress has not changed it.
  EXPECT_EQ(pattern, (dir_.path() / "packages").string() + "/*.KFW");
  // The next choice starts in the packages' folder.
  prompt_.ExpectOpenFile({});
  EXPECT_FALSE(unit_.Browse(*std::make_unique<CCfgDoxa>()));
  EXPECT_EQ(prompt_.prompts.back().folder, Q(dir_.path() / "packages") + QStringLiteral("/"));
  EXPECT_TRUE(prompt_.Done());
}

TEST_F(DoxaFirmwareTest, refusedPackagesAndFailedWrites_leaveTheDiskAlone) {
  Bytes ignored;
  const auto n = Record("Normal", Firmware(3000, 1), ignored);
  const auto s = Record("Special", Firmware(3000, 2), ignored);
  const auto dockOnly = Record("Normal", Firmware(3000, 3), ignored, {"0x00030003"});
  Bytes random(6000);
  // A fixed seed gives the same bytes in every run, and random bytes leave the compressor nothing
  // to shorten.
  std::mt19937 generator(11);
  for (auto& b : random) b = static_cast<std::uint8_t>(generator());
  const auto incompressible = Record("Normal", random, ignored);
  // A successful Browse would remove KFW090.BIN, so its survival shows that the old firmware is
  // not deleted before the new one is in place.
  const std::vector<std::string> old = {"KFW090.BIN", "readme.txt"};
  for (const auto& name : old) WriteBytes(UnitFirmware() / name, Bytes{9});
  // The new file's name taken by a folder: its write fails at the last step.
  fs::create_directories(UnitFirmware() / "KFW300.BIN");

  struct Case {
    const char* name;
    std::vector<package_writer::Package> packages;
    const char* version;
    int text;
  };
  const Case cases[] = {
      {"special only", {s}, "V1.00", 200},
      {"not for this product", {dockOnly}, "V1.00", 200},
      {"version steering the path", {n}, "1/../2", 202},
      {"incompressible firmware", {incompressible}, "V2.00", 6709},
      {"write error", {n}, "3.0.0", 6709},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCfgDoxa model;
    prompt_.ExpectOpenFile(Write(c.packages, c.version)).ExpectMessage(Prompt::Answer::kOk, UiText(c.text));
    EXPECT_FALSE(unit_.Browse(model));
    EXPECT_EQ(prompt_.prompts.back().icon, Prompt::Icon::kError);
    // Capitals sort before small letters, which puts readme.txt last; KFW300.BIN is the folder
    // made above. An exact match also rules out a partly written file left behind.
    EXPECT_EQ(FilesIn(UnitFirmware()), (std::vector<std::string>{"KFW090.BIN", "KFW300.BIN", "readme.txt"}));
  }
  EXPECT_TRUE(prompt_.Done());
}

TEST_F(DoxaDiskFilesTest, decompress_writesTheOriBesideTheFirmware_forItsOwnFamilyOnly) {
  // A configuration template elsewhere expands into the disk's firmware folder.
  CCfgDoxaDock dock;
  dock.SetDefaults();
  ASSERT_FALSE(dock.SetLocation("Bay 3"));
  TempDir elsewhere;
  ASSERT_TRUE(doxa_block_file::WriteConfigFile(UDiskInfo{elsewhere.path().string(), {}, {}}, dock).ok());
  const fs::path source = elsewhere.path() / "CONFIG" / "DOCK" / "DCFG.BIN";
  // The expected expansion is only the built part of the model's buffer, without whatever follows
  // it.
  const Bytes image(dock.GetData().begin(), dock.GetData().begin() + dock.GetBuiltLength());

  CCfgDoxaDock model;
  prompt_.ExpectOpenFile(Q(source)).ExpectMessage(Prompt::Answer::kOk, UiText(6708));
  ASSERT_TRUE(dock_.Decompress(model));
  // The output goes to the disk's dock firmware folder, not beside the chosen file, and keeps the
  // full source name with .ORI added.
  EXPECT_EQ(ReadBytes(DockFirmware() / "DCFG.BIN.ORI"), image);
  EXPECT_EQ(page_.firmwarePath, Q(source));

  CCfgDoxa unit;
  // The same dock file given to the instrument page is refused as another family's, with 6707; a
  // file that does not exist gives 6706.
  prompt_.ExpectOpenFile(Q(source)).ExpectMessage(Prompt::Answer::kOk, UiText(6707));
  EXPECT_FALSE(unit_.Decompress(unit));
  prompt_.ExpectOpenFile(Q(dir_.path() / "none.bin")).ExpectMessage(Prompt::Answer::kOk, UiText(6706));
  EXPECT_FALSE(unit_.Decompress(unit));
  // An empty list holds whether the folder is empty or was never created, so this checks only that
  // no output was written.
  EXPECT_EQ(FilesIn(UnitFirmware()), std::vector<std::string>{});
  prompt_.ExpectOpenFile({});
  EXPECT_FALSE(unit_.Decompress(unit));
  EXPECT_TRUE(prompt_.Done());
}

}  // namespace
