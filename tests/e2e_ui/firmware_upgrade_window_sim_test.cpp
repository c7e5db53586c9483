// Firmware upgrade through the real main window and the launcher the program installs, against
// a simulated single-gas detector on a pseudo-terminal: the package file chosen by Browse, a
// damaged one typed into the path box (nothing reaches the instrument), the upgrade whose flash
// must equal objcopy's binary, and quitting refused or postponed while an upgrade runs. An
// instrument a Search found in its boot loader is listed as it answers once upgraded, and the
// page that showed an instrument as it was goes with the item listed anew.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iostream>

#include "e2e/flash_write_journal.h"
#include "e2e/objcopy_image.h"
#include "e2e/sim_fault_clock.h"
#include "e2e_ui/upgrade_window_rig.h"
#include "e2e_ui/window_sim_rig.h"
#include "e2e_ui/window_sim_support.h"
#include "model/fixed/fixed_gas.h"
#include "model/single_gas/single_gas.h"
#include "platform/app_registry.h"
#include "protocol/instrument_id.h"
#include "support/firmware_package_writer.h"
#include "support/intel_hex_text.h"
#include "support/render_page.h"
#include "support/test_device_view.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"
#include "views/dlg_firmware_upgrade.h"
#include "vornedlg/dialog_firmware_upgrade_launcher.h"
#include "vornedlg/quit_signals.h"
#include "vornedlg/ui_text.h"
#include "views/view_host.h"
#include "vornedlg/vorne_ids.h"

namespace {

namespace fs = std::filesystem;
constexpr char kAccessCode[] = "QWERTYUI";
constexpr std::uint32_t kBootloaderAt = 0x08030000;
constexpr char kPassword[] = "3A1D0F00-0000-4000-8000-0000000000E1";

// One upgrade through the window; the flashes named by their dump suffixes must then hold the
// image, the others be untouched.
struct TargetCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<int> item;
  std::vector<std::uint32_t> moreIds;  // sensor modules the package lists too
  std::vector<std::string> written;    // dump suffixes
  std::vector<std::string> untouched;
  std::vector<std::string> journal = {};  // request lines the simulator must have received
  std::vector<int> message = {213};       // text ids of the result box, one a line
  bool opensOnSelect = false;             // a gateway has no view: its selection opens the upgrade
  std::optional<std::string> moduleMcu = std::nullopt;  // the modules' entry names this Mcu_id
  bool special = false;                   // a boot loader image before the application
  bool textLines = false;                 // the worker's text: every line ends with a line break
};

class FirmwareUpgradeWindowSim : public ::testing::Test {
 protected:
  void SetUp() override { App(); }

  // A single-gas detector on its own line unless other options are given; item: the child
  // indexes of the tree item to select below the root.
  // beforeSelect runs once the search has found the instrument (a gateway opens the upgrade
  // when it is selected).
  void Open(std::vector<std::string> more = {"--family", "1"}, std::vector<int> item = {0},
            const std::function<void()>& beforeSelect = {}) {
    closed_ = false;
    ASSERT_TRUE(OpenUpgradeWindow(rig_, launcher_, SimOptions(std::move(more)), kAccessCode, kPassword, makeView_));
    ASSERT_TRUE(rig_->Search());
    ASSERT_EQ(rig_->Window().RootItem()->childCount(), 1);
    QTreeWidgetItem* selected = rig_->Window().RootItem();
    for (int index : item) {
      ASSERT_LT(index, selected->childCount());
      selected = selected->child(index);
    }
    const auto& records = rig_->Window().Search().Devices().Records();
    ASSERT_FALSE(records.empty());
    id_ = item.size() > 1 ? records.front().subDevices.at(static_cast<std::size_t>(item[1])).model->GetInstrumentId()
                          : records.front().model->GetInstrumentId();
    if (beforeSelect) beforeSelect();
    rig_->Select(selected);
  }

  // The simulator's options for these: the instrument's flash holds the image's layout and its
  // dump goes to dump_ unless they say otherwise.
  std::vector<std::string> SimOptions(std::vector<std::string> more) const {
    std::vector<std::string> options = {"--sn", "SGSIM0000042", "--access-code", kAccessCode, "--flash-layout",
                                        kObjcopyLayout, "--erase-wait", "0", "--write-wait", "0", "--flash-dump",
                                        dump_.string()};
    options.insert(options.end(), more.begin(), more.end());
    return options;
  }

  void TearDown() override {
    if (rig_ && !closed_) CloseWindow();
  }
  void CloseWindow() {
    closed_ = true;
    rig_->CloseWindow();
  }

  // moduleMcu: the sensor modules' ids get an entry of their own naming that Mcu_id. special: a
  // boot loader image for the instrument too, at kBootloaderAt. withoutImage: the instrument's
  // own entry holds no image. ownImage: the Intel HEX text of the instrument's own entry.
  QString Package(const std::string& name, bool damaged = false, std::vector<std::uint32_t> more = {},
                  const std::optional<std::string>& moduleMcu = std::nullopt, bool special = false,
                  bool withoutImage = false, const std::optional<std::string>& ownImage = std::nullopt) {
    package_writer::Package p;
    p.ids = {ObjcopyImage::Hex8(id_)};
    p.version = "9.0.0";
    p.latest = "0.0.1~8.9.9";
    p.content = package_writer::Base64(image_.hexText);
    std::vector<package_writer::Package> entries = {p};
    if (withoutImage) entries.front().content.clear();
    if (ownImage) entries.front().content = package_writer::Base64(*ownImage);
    if (moduleMcu && !more.empty()) {
      entries.push_back(p);
      entries.back().ids.clear();
      entries.back().mcuId = moduleMcu;
    }
    for (std::uint32_t id : more) entries.back().ids.push_back(ObjcopyImage::Hex8(id));
    if (special) {
      package_writer::Package b = p;
      b.specialFlag = "Special";
      b.address = "08030000";
      b.bootloader = "9.0.0.0";
      b.content = package_writer::Base64(IntelHexText({{kBootloaderAt, std::vector<std::uint8_t>(256, 0xA5)}}));
      entries.insert(entries.begin(), b);
    }
    std::string manifest = package_writer::Manifest(package_writer::Multi(entries));
    if (damaged) manifest[manifest.find("9.0.0")] = '8';
    const fs::path path = dir_.path() / name;
    EXPECT_TRUE(package_writer::WritePackage(path, GetFileCipher(), manifest));
    return QString::fromStdString(path.string());
  }

  // act runs while the dialog is open.
  void ExpectDialog(std::function<void(CDlgFirmwareUpgrade&)> act) {
    rig_->Prompt().ExpectModal(
        [act = std::move(act)](QDialog& dialog) { act(static_cast<CDlgFirmwareUpgrade&>(dialog)); });
  }
  // Presses Firmware Upgrade; act runs while the dialog is open.
  void Upgrade(const std::function<void(CDlgFirmwareUpgrade&)>& act) {
    const int runs = rig_->Prompt().modalRuns;
    ExpectDialog(act);
    rig_->Button(VorneCtrl::kFirmwareUpgrade)->setEnabled(true);
    rig_->Button(VorneCtrl::kFirmwareUpgrade)->click();
    ASSERT_TRUE(WaitFor([&] { return rig_->Prompt().modalRuns > runs && rig_->Window().Workers().Running() == 0; }));
  }

  void Browse(CDlgFirmwareUpgrade& d, const QString& path) {
    rig_->Prompt().ExpectOpenFile(path);
    d.findChild<QPushButton*>(QString::number(CDlgFirmwareUpgrade::kBrowseId))->click();
  }
  static void Press(CDlgFirmwareUpgrade& d) {
    d.findChild<QPushButton*>(QString::number(CDlgFirmwareUpgrade::kUpgradeId))->click();
  }

  // While an operation holds the window: every button that is on, Search, another tree item and
  // a view's own device button are each refused. The captions of the buttons clicked.
  std::vector<std::string> PressEverything() {
    std::vector<std::string> clicked;
    EXPECT_TRUE(rig_->Window().OperationHeld());
    const QString refused = UiText(196);
    for (const int id : {VorneCtrl::kRead, VorneCtrl::kWrite, VorneCtrl::kLoad, VorneCtrl::kSave,
                         VorneCtrl::kFirmwareUpgrade, VorneCtrl::kDownload, VorneCtrl::kClear, VorneCtrl::kSearch}) {
      QPushButton* button = rig_->Button(id);
      if (!button->isEnabled()) continue;
      clicked.push_back(button->text().toStdString());
      button->click();
      EXPECT_EQ(rig_->StatusText(), refused.toStdString()) << button->text().toStdString() << " was taken";
    }
    QTreeWidget& tree = Tree();
    QTreeWidgetItem* selected = tree.currentItem();
    tree.setCurrentItem(rig_->Window().RootItem());
    EXPECT_EQ(tree.currentItem(), selected) << "the selection moved";
    bool viewPressRan = false;
    EXPECT_FALSE(rig_->Window().Host().Press([&] { viewPressRan = true; })) << "a view's press was taken";
    EXPECT_FALSE(viewPressRan) << "a view's press ran";
    return clicked;
  }

  QTreeWidget& Tree() { return *rig_->Window().findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree)); }
  // The tree item at these child indexes below the root; null when there is none.
  QTreeWidgetItem* ItemAt(const std::vector<int>& indexes) {
    QTreeWidgetItem* item = rig_->Window().RootItem();
    for (int index : indexes) {
      if (item == nullptr || index >= item->childCount()) return nullptr;
      item = item->child(index);
    }
    return item;
  }
  bool WindowFree() {
    return WaitFor([&] { return rig_->Window().Workers().Running() == 0 && !rig_->Window().OperationHeld(); });
  }
  // What an item listed in its boot loader offers once nothing runs: the tree, Search and Read,
  // which opens its upgrade.
  void ExpectBootloaderItemOffered() {
    EXPECT_TRUE(Tree().isEnabled()) << "the tree is off";
    EXPECT_TRUE(rig_->Button(VorneCtrl::kSearch)->isEnabled()) << "Search is off";
    EXPECT_TRUE(rig_->Button(VorneCtrl::kRead)->isEnabled()) << "Read is off";
    EXPECT_FALSE(rig_->Button(VorneCtrl::kFirmwareUpgrade)->isEnabled()) << "Firmware Upgrade would read its serial number";
  }

  TempDir dir_;
  ObjcopyImage image_{dir_.path()};
  fs::path dump_ = dir_.path() / "flash.bin";
  std::optional<WindowSimRig> rig_;
  std::optional<DialogFirmwareUpgradeLauncher> launcher_;
  WindowSimRig::ViewMaker makeView_ = &MakeTestDeviceView;
  std::uint32_t id_ = 0;
  bool closed_ = false;
};

TEST_F(FirmwareUpgradeWindowSim, ADamagedPackageSendsNothingAndAGoodOneIsWritten) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const QString good = Package("good.kfw");
  const QString damaged = Package("damaged.kfw", true);

  // Browse accepts the good file; the damaged one typed in afterwards never reaches the link.
  Upgrade([&](CDlgFirmwareUpgrade& d) {
    Browse(d, good);
    d.findChild<QLineEdit*>(QString::number(CDlgFirmwareUpgrade::kPathId))->setText(damaged);
    const std::size_t before = rig_->Sim().JournalLines("request ").size();
    rig_->Prompt().ExpectMessage(Prompt::Answer::kOk, UiText(202));
    Press(d);
    EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); }));
    EXPECT_EQ(rig_->Sim().JournalLines("request ").size(), before);
    EXPECT_EQ(rig_->Prompt().prompts.back().icon, Prompt::Icon::kError);
  });

  Upgrade([&](CDlgFirmwareUpgrade& d) {
    Browse(d, good);
    rig_->Prompt().ExpectMessage(Prompt::Answer::kOk, UiText(213));
    Press(d);
    // Shown once the worker has named the product and its version step.
    EXPECT_TRUE(WaitFor([&] { return !d.Pane(1)->text().isEmpty() || !d.isVisible(); }));
    if (d.isVisible()) RenderPage(&d, "firmware_upgrade_running");
    EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); }));
    EXPECT_EQ(rig_->Prompt().prompts.back().icon, Prompt::Icon::kInformation);
  });
  EXPECT_TRUE(rig_->Prompt().Done());
  // On its own line the image travels at 9600 bit/s.
  const auto writes = rig_->Sim().JournalLines("request FFFB07 ");
  ASSERT_FALSE(writes.empty());
  for (const std::string& line : writes) EXPECT_NE(line.find(" baud 9600"), std::string::npos) << line;
  CloseWindow();
  rig_->Sim().Stop();
  image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
}

TEST_F(FirmwareUpgradeWindowSim, QuittingWaitsForTheRunningUpgrade) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const QString good = Package("good.kfw");
  DialogFirmwareUpgradeLauncher& launcher = *launcher_;
  QuitSignals quit([&launcher] { launcher.RequestQuit(); });
  Upgrade([&](CDlgFirmwareUpgrade& d) {
    Browse(d, good);
    rig_->Prompt().ExpectMessage(Prompt::Answer::kOk, UiText(203));
    Press(d);
    // The worker's first report waits for this thread: the upgrade is running.
    EXPECT_TRUE(launcher.IsUpgrading());
    rig_->Window().close();
    EXPECT_TRUE(rig_->Window().isVisible());
    rig_->Prompt().ExpectMessage(Prompt::Answer::kOk, UiText(213));
    std::raise(SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); }));
  });
  // The window closes once the dialog has gone.
  EXPECT_TRUE(WaitFor([&] { return !rig_->Window().isVisible(); }));
  EXPECT_TRUE(rig_->Prompt().Done());
  CloseWindow();
  rig_->Sim().Stop();
  image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
}

class FirmwareUpgradeTargetsWindowSim : public FirmwareUpgradeWindowSim,
                                        public ::testing::WithParamInterface<TargetCase> {};

TEST_P(FirmwareUpgradeTargetsWindowSim, EveryFlashEqualsTheImage) {
  const TargetCase& c = GetParam();
  QStringList lines;
  for (int id : c.message) lines << UiText(id);
  if (c.textLines) lines << QString();
  QString package;
  const auto act = [&](CDlgFirmwareUpgrade& d) {
    Browse(d, package);
    rig_->Prompt().ExpectMessage(Prompt::Answer::kOk, lines.join('\n'));
    Press(d);
    EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); }));
    EXPECT_EQ(rig_->Prompt().prompts.back().icon, Prompt::Icon::kInformation);
  };
  ASSERT_NO_FATAL_FAILURE(Open(c.options, c.item, [&] {
    package = Package("good.kfw", false, c.moreIds, c.moduleMcu, c.special);
    if (c.opensOnSelect) ExpectDialog(act);
  }));
  if (c.opensOnSelect) {
    ASSERT_TRUE(WaitFor([&] { return rig_->Prompt().modalRuns == 1 && rig_->Window().Workers().Running() == 0; }));
  } else {
    Upgrade(act);
  }
  EXPECT_TRUE(rig_->Prompt().Done());
  for (const std::string& line : c.journal) EXPECT_FALSE(rig_->Sim().JournalLines(line).empty()) << line;
  CloseWindow();
  rig_->Sim().Stop();
  for (const std::string& suffix : c.written) {
    SCOPED_TRACE(suffix);
    image_.ExpectIn(ObjcopyImage::ReadBytes(dump_.string() + suffix));
  }
  if (c.special) {
    const auto flash = ObjcopyImage::ReadBytes(dump_);
    ASSERT_GT(flash.size(), kBootloaderAt - kObjcopyFlashBase);
    EXPECT_EQ(flash[kBootloaderAt - kObjcopyFlashBase], 0xA5);
  }
  for (const std::string& suffix : c.untouched) {
    const auto flash = ObjcopyImage::ReadBytes(dump_.string() + suffix);
    EXPECT_FALSE(flash.empty()) << suffix;
    EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b == 0xFF; })) << suffix;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FirmwareUpgradeTargetsWindowSim,
    ::testing::Values(
        TargetCase{"Docked", {"--family", "7", "--docked", "2"}, {0, 1}, {}, {".sub2"}, {"", ".sub1"}},
        TargetCase{"Station", {"--family", "7"}, {0}, {}, {""}, {}},
        TargetCase{"MultiGasWithModules",
                   {"--family", "11", "--sensors", "1,2", "--module-bootloaders", "--module-in-bootloader", "2",
                    "--running-mode", "2"},
                   {0},
                   {0xFFFE0001, 0xFFFE0002},
                   {"", ".sub1", ".sub2"},
                   {},
                   {"request 001E 08"}},
        // Powered off: the detector is written, its modules are not.
        TargetCase{"MultiGasPoweredOff",
                   {"--family", "11", "--sensors", "1,2", "--module-bootloaders", "--running-mode", "7"},
                   {0},
                   {0xFFFE0001, 0xFFFE0002},
                   {""},
                   {".sub1", ".sub2"},
                   {},
                   {224, 213}},
        TargetCase{"Gateway", {"--family", "24"}, {0}, {}, {""}, {}, {}, {213}, true},
        TargetCase{"MultiGas8", {"--family", "8"}, {0}, {}, {""}, {}},
        TargetCase{"Formaldehyde", {"--family", "9"}, {0}, {}, {""}, {}},
        // The module's entry is chosen by the MCU id its boot loader reports.
        TargetCase{"PhotoIonisationWithModule",
                   {"--family", "10", "--sub-devices", "1", "--module-mcu-id", "0x1234", "--running-mode", "3"},
                   {0}, {0xFFFE0006}, {"", ".sub1"}, {}, {"request 001E 08"}, {213}, false, "1234"},
        // Selected, it is read and its upgrade opens; its settings and its sensor unit's identity
        // go back after the rewrite.
        TargetCase{"FixedWithOneUnit", {"--family", "26", "--product-id", "0x00080002", "--sub-devices", "1"},
                   {0}, {0xFFFE002B}, {"", ".sub1"}, {}, {"factory settings", "request 0018 "}, {213}, true},
        // The new boot loader talks at 19200 bit/s, and so does everything after it.
        TargetCase{"DiffusionBootloaderAndApplication", {"--family", "14"}, {0}, {}, {""}, {},
                   {"baud-switch 19200"}, {213}, false, std::nullopt, true, true},
        // Docked in a station: written through the station's relay, the station left alone.
        TargetCase{"DockedDiffusion", {"--family", "15", "--docked", "1"}, {0, 0}, {}, {".sub1"}, {""},
                   {"request FFF501 0000"}, {213}, false, std::nullopt, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

// Whole upgrades on a fresh window and simulator each, with faults added to a case's options.
class FirmwareUpgradeRunsWindowSim : public FirmwareUpgradeWindowSim {
 protected:
  struct Run {
    Prompt::Icon icon = Prompt::Icon::kNone;
    QString text;
    std::vector<std::string> journal;
    std::uint32_t repliesBefore = 0;
    long long faultToEndMs = -1;
  };

  // The flash of an instrument whose application an earlier upgrade wrote.
  std::vector<std::uint8_t> ApplicationFlash() const {
    std::vector<std::uint8_t> application(0x40000, 0xFF);
    std::copy(image_.binary.begin(), image_.binary.end(),
              application.begin() + static_cast<std::ptrdiff_t>(ObjcopyImage::kPieces[0].address - kObjcopyFlashBase));
    return application;
  }

  // One upgrade with these faults, every message allowed; the flash dumps are those of this run.
  // withoutImage: the instrument's own entry holds no image.
  Run UpgradeWith(const TargetCase& c, const std::vector<std::string>& faults, bool withoutImage = false) {
    std::vector<std::string> options = c.options;
    options.insert(options.end(), faults.begin(), faults.end());
    std::vector<fs::path> dumps;
    for (const auto& file : fs::directory_iterator(dir_.path())) {
      if (file.path().filename().string().rfind(dump_.filename().string(), 0) == 0) dumps.push_back(file.path());
    }
    for (const fs::path& dump : dumps) fs::remove(dump);
    Run run;
    QString package;
    [&] {
      ASSERT_NO_FATAL_FAILURE(Open(options, c.item, [&] {
        package = Package("good.kfw", false, c.moreIds, std::nullopt, c.special, withoutImage);
      }));
    }();
    if (!rig_ || closed_) return run;
    EXPECT_TRUE(AppRegistry().Set(std::string(InstrumentCodes::kGroup), "FlashWaitLimitMs", "2000"));
    rig_->Prompt().AllowMessages();
    run.repliesBefore = rig_->Sim().ReplyCount();
    SimFaultClock clock(rig_->Sim().JournalPath());
    Upgrade([&](CDlgFirmwareUpgrade& d) {
      Browse(d, package);
      Press(d);
      EXPECT_TRUE(WaitFor([&] {
        clock.Poll();
        return !d.isVisible();
      }, 600000));
      run.faultToEndMs = clock.SinceFaultMs();
    });
    if (!rig_->Prompt().prompts.empty()) {
      run.icon = rig_->Prompt().prompts.back().icon;
      run.text = rig_->Prompt().prompts.back().text;
    }
    run.journal = rig_->Sim().Journal();
    CloseWindow();
    rig_->Sim().Stop();
    return run;
  }

  // The journal lines of the run's upgrade, from its first request on.
  static std::vector<std::string> UpgradeLines(const Run& run) {
    const auto before = std::find_if(run.journal.begin(), run.journal.end(), [&](const std::string& l) {
      return l.rfind("reply ", 0) == 0 && std::stoul(l.substr(6)) == run.repliesBefore;
    });
    return before == run.journal.end() ? std::vector<std::string>{} : std::vector<std::string>(before + 1, run.journal.end());
  }
};

// One reply missed while the boot loader is entered, while a sector is erased and while one is
// written: the step is tried again and the flash equals the image. The instrument lost right
// after the last flash write, its link dropped or the instrument silent from there on: the
// sector past the image is not erased and the application does not start, so the upgrade fails,
// within the flash-wait limit plus 5 s of the last reply (set to 2 s here).
class FirmwareUpgradeFaultsWindowSim : public FirmwareUpgradeRunsWindowSim,
                                       public ::testing::WithParamInterface<TargetCase> {
 protected:
  Run UpgradeWith(const std::vector<std::string>& faults) {
    return FirmwareUpgradeRunsWindowSim::UpgradeWith(GetParam(), faults);
  }
};

// The reply sequence number of the n-th request (from 0, negative from the end) that starts with
// the prefix; 0 when there is none.
std::uint32_t ReplyOf(const std::vector<std::string>& journal, const std::string& prefix, int n) {
  std::vector<std::size_t> asked;
  for (std::size_t i = 0; i < journal.size(); ++i) {
    if (journal[i].rfind(prefix, 0) == 0) asked.push_back(i);
  }
  if (asked.empty()) return 0;
  const auto at = static_cast<std::size_t>(n >= 0 ? n : static_cast<int>(asked.size()) + n);
  for (std::size_t i = asked.at(std::min(at, asked.size() - 1)) + 1; i < journal.size(); ++i) {
    if (journal[i].rfind("reply ", 0) == 0) return static_cast<std::uint32_t>(std::stoul(journal[i].substr(6)));
  }
  return 0;
}

TEST_P(FirmwareUpgradeFaultsWindowSim, AMissedReplyIsAskedAgainAndALostInstrumentFails) {
  const TargetCase& c = GetParam();
  const Run clean = UpgradeWith({});
  ASSERT_EQ(clean.text, UiText(213));
  image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
  const std::vector<std::string>& journal = clean.journal;
  const std::size_t writes = std::count_if(journal.begin(), journal.end(),
                                           [](const std::string& l) { return l.rfind("request FFFB07 ", 0) == 0; });
  ASSERT_GT(writes, 2u);
  const struct {
    const char* step;
    std::uint32_t reply;
  } missed[] = {
      {"boot-loader entry", ReplyOf(journal, "request FFFB0", 0)},
      {"erase", ReplyOf(journal, "request FFFB06 ", 0)},
      {"sector write", ReplyOf(journal, "request FFFB07 ", static_cast<int>(writes / 2))},
  };
  for (const auto& m : missed) {
    SCOPED_TRACE(m.step);
    ASSERT_GT(m.reply, clean.repliesBefore);
    const Run cut = UpgradeWith({"--fault", "silence@" + std::to_string(m.reply)});
    EXPECT_GE(cut.faultToEndMs, 0) << "the reply was not missed";
    EXPECT_EQ(cut.text, UiText(213));
    EXPECT_EQ(cut.icon, Prompt::Icon::kInformation);
    image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
    std::cout << "[ missed upgrade reply ] " << c.name << ", " << m.step << " (reply " << m.reply << ")\n";
  }
  // Lost with the reply to the last flash write.
  const std::uint32_t afterLastWrite = ReplyOf(journal, "request FFFB07 ", -1) + 1;
  for (const std::string kind : {"drop@", "mute@"}) {
    SCOPED_TRACE(kind);
    const Run lost = UpgradeWith({"--fault", kind + std::to_string(afterLastWrite)});
    EXPECT_NE(lost.text, UiText(213)) << "a lost instrument is never told upgraded";
    EXPECT_EQ(lost.icon, Prompt::Icon::kError) << lost.text.toStdString();
    EXPECT_GE(lost.faultToEndMs, 0);
    EXPECT_LT(lost.faultToEndMs, 60000);  // a guard only; the figures are printed
    std::cout << "[ lost after the last write ] " << c.name << ", " << kind << afterLastWrite << ": "
              << lost.faultToEndMs << " ms from the fault to the end, \"" << lost.text.toStdString() << "\"\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Families, FirmwareUpgradeFaultsWindowSim,
                         ::testing::Values(TargetCase{"Station", {"--family", "7"}, {0}, {}, {""}, {}},
                                           TargetCase{"Formaldehyde", {"--family", "9"}, {0}, {}, {""}, {}},
                                           TargetCase{"MultiGas8", {"--family", "8"}, {0}, {}, {""}, {}}),
                         [](const auto& p) { return std::string(p.param.name); });

// The detector's version request unanswered from some point of the upgrade on: the instrument is
// lost there, nothing after it is written and the box names the loss, never a success. cut: the options
// and what the unanswered run must show and write; answered, the same upgrade writes every flash
// of cut.written and cut.untouched and says it upgraded.
struct VersionCase {
  TargetCase cut;
  // Unanswered from the detector's own last version request of the answered run (after its
  // sensor modules), else from the first request of the upgrade.
  bool fromOwnLastRead = false;
  // Instead, only the version request that follows this request line of the answered run goes
  // unanswered (with its repeats); the later ones are answered.
  std::optional<std::string> onlyReadAfter = std::nullopt;
  // The box's first line names the sensor module in this slot (from 1).
  int moduleSlot = 0;
  // The box's first line is the detector's, named beside its modules.
  bool detectorNamed = false;
  // Beside the module in moduleSlot, these modules were written: the box names the detector
  // written, then each module by its slot.
  std::vector<int> writtenSlots = {};
  // The instrument was lost at the first module's version read: the box names the detector and
  // the second module not tried, and the first lost.
  bool lostAtFirstModule = false;
};

// The line of the box that names the sensor module in this slot (from 1) and its failure.
QString SlotLine(int slot, int textId) {
  return UiText(7862) + QStringLiteral(" %1: ").arg(slot) + UiText(textId);
}
QString DetectorName(std::uint32_t id) { return QString::fromStdString(std::string(InstrumentId::GetModelName(id))); }
// What the box says of a part the upgrade did not try because it stopped at the module in this
// slot.
QString Untried(int stoppedAt) { return UiText(7863) + QStringLiteral(" ") + UiText(7866) + QStringLiteral(" %1.").arg(stoppedAt); }
// The line of the detector, named beside its modules, that was written.
QString DetectorWritten(std::uint32_t id) { return DetectorName(id) + QStringLiteral(": ") + UiText(7865); }

// The reply sequence number of the first request that starts with the prefix after the first
// line that starts with `after`; 0 when there is none.
std::uint32_t ReplyAfter(const std::vector<std::string>& journal, const std::string& after, const std::string& prefix) {
  const auto from = std::find_if(journal.begin(), journal.end(), [&](const std::string& l) { return l.rfind(after, 0) == 0; });
  if (from == journal.end()) return 0;
  return ReplyOf(std::vector<std::string>(from, journal.end()), prefix, 0);
}

class FirmwareUpgradeVersionWindowSim : public FirmwareUpgradeRunsWindowSim,
                                        public ::testing::WithParamInterface<VersionCase> {};

TEST_P(FirmwareUpgradeVersionWindowSim, AnUnreadVersionWritesNothingAndIsNoSuccess) {
  const TargetCase& c = GetParam().cut;
  const Run answered = UpgradeWith(c, {});
  EXPECT_EQ(answered.text, UiText(213));
  EXPECT_EQ(answered.icon, Prompt::Icon::kInformation);
  for (const auto* suffixes : {&c.written, &c.untouched}) {
    for (const std::string& suffix : *suffixes) {
      SCOPED_TRACE(suffix);
      image_.ExpectIn(ObjcopyImage::ReadBytes(dump_.string() + suffix));
    }
  }

  const std::optional<std::string>& after = GetParam().onlyReadAfter;
  const std::uint32_t from = after                       ? ReplyAfter(answered.journal, *after, "request 0023 ")
                             : GetParam().fromOwnLastRead ? ReplyOf(answered.journal, "request 0023 ", -1)
                                                          : answered.repliesBefore + 1;
  ASSERT_GT(from, answered.repliesBefore);
  const std::string to = after ? "-" + std::to_string(from) : "";
  const Run cut = UpgradeWith(c, {"--ignore", "0023@" + std::to_string(from) + to});
  QStringList lines;
  for (int id : c.message) lines << UiText(id);
  if (GetParam().moduleSlot != 0) lines.front() = SlotLine(GetParam().moduleSlot, c.message.front());
  if (GetParam().detectorNamed) lines.front() = DetectorName(id_) + QStringLiteral(": ") + lines.front();
  if (!GetParam().writtenSlots.empty()) {
    lines = QStringList{DetectorWritten(id_)};
    const auto& written = GetParam().writtenSlots;
    for (int slot = 1; slot <= std::max(GetParam().moduleSlot, *std::max_element(written.begin(), written.end())); ++slot) {
      if (slot == GetParam().moduleSlot) lines << SlotLine(slot, c.message.front());
      if (std::find(written.begin(), written.end(), slot) != written.end()) lines << SlotLine(slot, 7865);
    }
  }
  if (GetParam().lostAtFirstModule) {
    lines = QStringList{DetectorName(id_) + QStringLiteral(": ") + Untried(1), SlotLine(1, 7869),
                        UiText(7862) + QStringLiteral(" 2: ") + Untried(1)};
  }
  if (c.textLines) lines << QString();
  EXPECT_EQ(cut.text.toStdString(), lines.join('\n').toStdString());
  EXPECT_FALSE(cut.text.contains(UiText(213)));
  // Unanswered on every try, the version request lost the instrument.
  EXPECT_EQ(cut.icon, Prompt::Icon::kError);
  for (const std::string& suffix : c.written) {
    SCOPED_TRACE(suffix);
    image_.ExpectIn(ObjcopyImage::ReadBytes(dump_.string() + suffix));
  }
  for (const std::string& suffix : c.untouched) {
    const auto flash = ObjcopyImage::ReadBytes(dump_.string() + suffix);
    EXPECT_FALSE(flash.empty()) << suffix;
    EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b == 0xFF; })) << suffix;
  }
  if (c.written.empty()) {
    // Its boot loader was not even entered.
    for (const std::string command : {"FFFB01", "FFFB06", "FFFB07"}) {
      EXPECT_TRUE(std::none_of(cut.journal.begin(), cut.journal.end(), [&](const std::string& l) {
        return l.rfind("request " + command + " ", 0) == 0;
      })) << command;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Families, FirmwareUpgradeVersionWindowSim,
    ::testing::Values(
        // A version request unanswered on every try: the instrument is lost.
        VersionCase{TargetCase{"MultiGas", {"--family", "11"}, {0}, {}, {}, {""}, {}, {7869}, false, std::nullopt,
                               false, true}},
        VersionCase{TargetCase{"Formaldehyde", {"--family", "9"}, {0}, {}, {}, {""}, {}, {7869}, false, std::nullopt,
                               false, true}},
        // The sensor modules are written before the detector's own version is read.
        VersionCase{TargetCase{"MultiGasModulesWritten",
                               {"--family", "11", "--sensors", "1,2", "--module-bootloaders", "--running-mode", "2"},
                               {0},
                               {0xFFFE0001, 0xFFFE0002},
                               {".sub1", ".sub2"},
                               {""},
                               {},
                               {7869, 7860},
                               false,
                               std::nullopt,
                               false,
                               true},
                    true, std::nullopt, 0, true},
        // The first module's version unanswered on every try: the instrument is lost there, nothing
        // is written after it, and each part is named.
        VersionCase{TargetCase{"MultiGasModuleVersionUnread",
                               {"--family", "11", "--sensors", "1,2", "--module-bootloaders", "--running-mode", "2"},
                               {0},
                               {0xFFFE0001, 0xFFFE0002},
                               {},
                               {"", ".sub1", ".sub2"},
                               {},
                               {7869},
                               false,
                               std::nullopt,
                               false,
                               true},
                    false, "request FFF501 0000 ", 0, false, {}, true}),
    [](const auto& p) { return std::string(p.param.cut.name); });

// A sensor module that waits in its boot loader but is not in the package is left on its old
// firmware beside a written detector and module: the box names each part by what became of it,
// under the error icon and without the success line.
TEST_F(FirmwareUpgradeRunsWindowSim, AModuleInItsBootloaderNotInThePackageIsNamed) {
  const TargetCase c{"MultiGasModuleNotInThePackage",
                     {"--family", "11", "--sensors", "1,2", "--module-bootloaders", "--module-in-bootloader", "2",
                      "--running-mode", "2"},
                     {0},
                     {0xFFFE0001},
                     {"", ".sub1"},
                     {".sub2"}};
  const Run run = UpgradeWith(c, {});
  EXPECT_EQ(run.text.toStdString(),
            (QStringList{DetectorWritten(id_), SlotLine(1, 7865), SlotLine(2, 231), QString()}.join('\n').toStdString()));
  EXPECT_EQ(run.icon, Prompt::Icon::kError);
  for (const std::string& suffix : c.written) {
    SCOPED_TRACE(suffix);
    image_.ExpectIn(ObjcopyImage::ReadBytes(dump_.string() + suffix));
  }
  const auto flash = ObjcopyImage::ReadBytes(dump_.string() + ".sub2");
  EXPECT_FALSE(flash.empty());
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// The first of two sensor modules refuses the erase of its image: the upgrade stops there. The
// box names the detector and the second module as not tried for that reason and the first as
// failed by the refused erase; nothing is erased or written after the stop.
TEST_F(FirmwareUpgradeRunsWindowSim, AStopAtTheFirstModuleNamesTheDetectorAndTheModuleNotTried) {
  const TargetCase c{"MultiGasStoppedAtTheFirstModule",
                     {"--family", "11", "--sensors", "1,2", "--module-bootloaders", "--running-mode", "2"},
                     {0},
                     {0xFFFE0001, 0xFFFE0002},
                     {},
                     {"", ".sub1", ".sub2"}};
  const Run run = UpgradeWith(c, {"--refuse-erase", "0x08000100"});
  const QStringList expected{DetectorName(id_) + QStringLiteral(": ") + Untried(1), SlotLine(1, 7867),
                             UiText(7862) + QStringLiteral(" 2: ") + Untried(1), QString()};
  EXPECT_EQ(run.text.toStdString(), expected.join('\n').toStdString());
  EXPECT_EQ(run.icon, Prompt::Icon::kError);
  // The first module's erase was asked for and refused; nothing was erased after it.
  const auto refused = std::find_if(run.journal.begin(), run.journal.end(), [](const std::string& l) {
    return l.rfind("request FFFB06 08000000", 0) == 0;
  });
  ASSERT_NE(refused, run.journal.end());
  for (const std::string& suffix : c.untouched) {
    const auto flash = ObjcopyImage::ReadBytes(dump_.string() + suffix);
    EXPECT_FALSE(flash.empty()) << suffix;
    EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](std::uint8_t b) { return b == 0xFF; })) << suffix;
  }
}

// Whether a journal line starts with the prefix.
auto StartingWith(std::string prefix) {
  return [prefix = std::move(prefix)](const std::string& line) { return line.rfind(prefix, 0) == 0; };
}

// A pumped multi-gas detector that leaves its encryption switch unanswered, the one the run sends
// before it knows what runs in the detector, the one before the detector's own image, or both,
// while it answers everything else: the switch is no step of the upgrade, and the detector is
// upgraded.
TEST_F(FirmwareUpgradeRunsWindowSim, UnansweredEncryptionSwitchesLeaveTheUpgradeToSucceed) {
  const TargetCase c{"MultiGas", {"--family", "11"}, {0}, {}, {""}, {}};
  const Run answered = UpgradeWith(c, {});
  ASSERT_EQ(answered.text, UiText(213));
  const std::vector<std::string> lines = UpgradeLines(answered);
  ASSERT_EQ(std::count_if(lines.begin(), lines.end(), StartingWith("request 0014 ")), 2);
  const std::string first = std::to_string(ReplyOf(lines, "request 0014 ", 0));
  const std::string second = std::to_string(ReplyOf(lines, "request 0014 ", 1));
  const struct {
    const char* name;
    std::string ignored;
    bool firstUnanswered;
    bool secondUnanswered;
  } cases[] = {
      {"the first", "0014@" + first + "-" + first, true, false},
      {"the second", "0014@" + second + "-" + second, false, true},
      {"both", "0014@" + first, true, true},
  };
  for (const auto& u : cases) {
    SCOPED_TRACE(u.name);
    const Run cut = UpgradeWith(c, {"--ignore", u.ignored});
    // The first switch comes before the detector's first version request, the other after it.
    const std::vector<std::string> run = UpgradeLines(cut);
    const auto version = std::find_if(run.begin(), run.end(), StartingWith("request 0023 "));
    EXPECT_EQ(std::any_of(run.begin(), version, StartingWith("fault ignore 0014")), u.firstUnanswered);
    EXPECT_EQ(std::any_of(version, run.end(), StartingWith("fault ignore 0014")), u.secondUnanswered);
    EXPECT_EQ(cut.text.toStdString(), UiText(213).toStdString());
    EXPECT_EQ(cut.icon, Prompt::Icon::kInformation);
    image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
    std::cout << "[ unanswered encryption switch ] " << u.name << ": "
              << std::count(run.begin(), run.end(), "fault ignore 0014") << " requests left unanswered\n";
  }
}

// A package whose entry for the instrument brings a boot loader image but no application image
// cannot finish the upgrade: the instrument, holding an application, hears no boot loader request
// and keeps its flash; the box says the device is not supported, never a code.
TEST_F(FirmwareUpgradeRunsWindowSim, APackageWithoutTheApplicationImageWritesNothing) {
  const std::vector<std::uint8_t> application = ApplicationFlash();
  const fs::path loaded = dir_.path() / "application.bin";
  ObjcopyImage::WriteBytes(loaded, application);
  TargetCase c{"FormaldehydeBootloaderWithoutImage", {"--family", "9", "--flash-load", loaded.string()}, {0}, {}, {}, {}};
  c.special = true;
  const Run run = UpgradeWith(c, {}, true);
  EXPECT_EQ(run.text.toStdString(), (QStringList{UiText(231), QString()}.join('\n').toStdString()));
  EXPECT_EQ(run.icon, Prompt::Icon::kError);
  EXPECT_TRUE(std::none_of(run.journal.begin(), run.journal.end(),
                           [](const std::string& l) { return l.rfind("request FFFB", 0) == 0; }));
  EXPECT_TRUE(ObjcopyImage::ReadBytes(dump_) == application) << "the flash changed";
}

// As a user would: a formaldehyde detector holding an application is upgraded with a package
// whose application image cannot be written, after a boot loader image for it. The box names
// why, nothing is erased or written, the flash is as it was, and a Read afterwards completes.
TEST_F(FirmwareUpgradeRunsWindowSim, APackageThatCannotBeWrittenLeavesTheDetectorReadable) {
  const std::vector<std::uint8_t> application = ApplicationFlash();
  const fs::path loaded = dir_.path() / "application.bin";
  ObjcopyImage::WriteBytes(loaded, application);
  std::string damaged = image_.hexText;
  const std::size_t firstData = damaged.find(":10");
  ASSERT_NE(firstData, std::string::npos);
  char& sum = damaged[damaged.find('\n', firstData) - 1];
  sum = sum == '0' ? '1' : '0';
  const struct {
    const char* name;
    std::string hexText;
    unsigned reason;
  } images[] = {
      {"past the flash", IntelHexText({{0x08040100, std::vector<std::uint8_t>(64, 0x5A)}}), 7870},
      {"damaged", damaged, 7876},
      {"without data", IntelHexText({}), 7877},
  };
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    QString package;
    ASSERT_NO_FATAL_FAILURE(Open({"--family", "9", "--flash-load", loaded.string()}, {0}, [&] {
      package = Package("unwritable.kfw", false, {}, std::nullopt, true, false, image.hexText);
    }));
    rig_->Prompt().AllowMessages();
    Upgrade([&](CDlgFirmwareUpgrade& d) {
      Browse(d, package);
      Press(d);
      EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); }, 600000));
    });
    ASSERT_FALSE(rig_->Prompt().prompts.empty());
    EXPECT_EQ(rig_->Prompt().prompts.back().text.toStdString(), (UiText(image.reason) + QStringLiteral("\n")).toStdString());
    EXPECT_EQ(rig_->Prompt().prompts.back().icon, Prompt::Icon::kError);
    const std::vector<std::string> journal = rig_->Sim().Journal();
    EXPECT_TRUE(std::none_of(journal.begin(), journal.end(), [](const std::string& l) {
      return l.rfind("request FFFB06", 0) == 0 || l.rfind("request FFFB07", 0) == 0;
    }));
    EXPECT_EQ(rig_->Press(VorneCtrl::kRead), "Get configurations completed.");
    CloseWindow();
    rig_->Sim().Stop();
    EXPECT_TRUE(ObjcopyImage::ReadBytes(dump_) == application) << "the flash changed";
    rig_.reset();
  }
}

// As a user would: a detector holding an application, a formaldehyde one on its own line or a
// diffusion one docked in a station, falls silent right after the last block of the package's
// boot loader image. The box names the boot loader it may have left incomplete; answering again,
// it is found in its boot loader, the same package upgrades it through the window and a Read
// completes. written: the dump suffix of the detector's flash.
class FirmwareUpgradeBootloaderWindowSim : public FirmwareUpgradeRunsWindowSim,
                                           public ::testing::WithParamInterface<TargetCase> {
 protected:
  // The box's text for a successful upgrade.
  static QString Upgraded(const TargetCase& c) {
    return c.textLines ? UiText(213) + QStringLiteral("\n") : UiText(213);
  }

  // Upgrades once undisturbed to learn the reply to the boot loader image's last block, then, on
  // a fresh window and simulator that withhold every reply after it, upgrades through Firmware
  // Upgrade; asTheDialogEnds runs once the dialog is gone. The box must name the boot loader and
  // the firmware it may have left incomplete. The package of the second window.
  QString UpgradeLostAfterTheBootloader(TargetCase& c, const std::function<void()>& asTheDialogEnds = {}) {
    const fs::path loaded = dir_.path() / "application.bin";
    ObjcopyImage::WriteBytes(loaded, ApplicationFlash());
    c.options.insert(c.options.end(), {"--flash-load", loaded.string()});
    c.special = true;
    const Run clean = UpgradeWith(c, {});
    EXPECT_EQ(clean.text.toStdString(), Upgraded(c).toStdString());
    // Withheld from the reply after the boot loader image's last block on.
    const std::uint32_t lastBlock = LastBlockWriteReply(clean.journal, kBootloaderAt);
    EXPECT_GT(lastBlock, clean.repliesBefore);

    c.options.insert(c.options.end(), {"--fault", "withhold@" + std::to_string(lastBlock + 1)});
    QString package;
    [&] {
      ASSERT_NO_FATAL_FAILURE(
          Open(c.options, c.item, [&] { package = Package("good.kfw", false, {}, std::nullopt, true); }));
    }();
    if (!rig_ || closed_) return package;
    EXPECT_TRUE(AppRegistry().Set(std::string(InstrumentCodes::kGroup), "FlashWaitLimitMs", "2000"));
    rig_->Prompt().AllowMessages();
    Upgrade([&](CDlgFirmwareUpgrade& d) {
      Browse(d, package);
      Press(d);
      EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); }, 600000));
      if (asTheDialogEnds) asTheDialogEnds();
    });
    EXPECT_FALSE(rig_->Prompt().prompts.empty());
    EXPECT_FALSE(rig_->Sim().JournalLines("fault withhold ").empty()) << "the withhold never began";
    if (rig_->Prompt().prompts.empty()) return package;
    const QString lost = rig_->Prompt().prompts.back().text;
    EXPECT_EQ(rig_->Prompt().prompts.back().icon, Prompt::Icon::kError) << lost.toStdString();
    EXPECT_TRUE(lost.contains(UiText(7878) + QStringLiteral(" ") + UiText(7875))) << lost.toStdString();
    return package;
  }

  // The upgrade opened from the item listed in its boot loader ends in success, and a Read
  // completes; the flash then holds both images.
  void ExpectFinishedFrom(QTreeWidgetItem* item, const TargetCase& c, const QString& package,
                          const std::function<void()>& open) {
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1) << item->text(0).toStdString();
    const int runs = rig_->Prompt().modalRuns;
    ExpectDialog([&](CDlgFirmwareUpgrade& d) {
      Browse(d, package);
      Press(d);
      EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); }, 600000));
    });
    open();
    ASSERT_TRUE(WaitFor([&] { return rig_->Prompt().modalRuns > runs && rig_->Window().Workers().Running() == 0; }));
    // Written from its boot loader, every family ends with the success code alone.
    EXPECT_EQ(rig_->Prompt().prompts.back().text.toStdString(), UiText(213).toStdString());
    EXPECT_EQ(rig_->Prompt().prompts.back().icon, Prompt::Icon::kInformation);
    EXPECT_EQ(rig_->StatusText(), UiText(7920).toStdString());
    EXPECT_EQ(rig_->Press(VorneCtrl::kRead), "Get configurations completed.");
    for (const auto& prompt : rig_->Prompt().prompts) {
      EXPECT_EQ(prompt.text.indexOf(UiText(124)), -1) << prompt.text.toStdString();
    }
    CloseWindow();
    rig_->Sim().Stop();
    const auto flash = ObjcopyImage::ReadBytes(dump_.string() + c.written.front());
    image_.ExpectIn(flash);
    ASSERT_GT(flash.size(), kBootloaderAt - kObjcopyFlashBase);
    EXPECT_EQ(flash[kBootloaderAt - kObjcopyFlashBase], 0xA5);
  }
};

TEST_P(FirmwareUpgradeBootloaderWindowSim, LostAfterTheBootloaderIsNamedAndTheNextUpgradeFinishesIt) {
  TargetCase c = GetParam();
  const QString package = UpgradeLostAfterTheBootloader(c);
  ASSERT_TRUE(rig_ && !closed_);
  // Still silent when the window asks it again: the status says so, without calling the
  // instrument upgraded, and the controls are back.
  EXPECT_FALSE(rig_->StatusText().empty()) << "the status says nothing";
  EXPECT_EQ(rig_->StatusText(), UiText(7924).toStdString());
  EXPECT_TRUE(Tree().isEnabled());
  EXPECT_TRUE(rig_->Button(VorneCtrl::kSearch)->isEnabled());

  // Answering again, it waits in its boot loader: a Search lists it so, and its selection opens
  // the upgrade, which lists it as its application afterwards.
  rig_->Sim().ToggleWithhold();
  ASSERT_TRUE(rig_->Search());
  QTreeWidgetItem* item = ItemAt(c.item);
  ExpectFinishedFrom(item, c, package, [&] { rig_->Select(item); });
}

INSTANTIATE_TEST_SUITE_P(
    Families, FirmwareUpgradeBootloaderWindowSim,
    ::testing::Values(TargetCase{"Formaldehyde", {"--family", "9"}, {0}, {}, {""}, {}},
                      TargetCase{"DockedDiffusion", {"--family", "15", "--docked", "1"}, {0, 0}, {}, {".sub1"}, {""},
                                 {}, {213}, false, std::nullopt, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

// Fixed detectors through the window: a selection reads the detector and opens its upgrade, and
// the window searches again once the upgrade has ended.
class FixedDetectorWindowSim : public FirmwareUpgradeRunsWindowSim {
 protected:
  // The detector with that serial number, holding an application written before.
  std::vector<std::string> Detector(const std::string& sn, std::vector<std::string> more = {}) {
    const fs::path loaded = dir_.path() / "application.bin";
    if (!fs::exists(loaded)) ObjcopyImage::WriteBytes(loaded, ApplicationFlash());
    std::vector<std::string> options = {"--family", "26", "--product-id", "0x00080002", "--sub-devices", "1",
                                        "--sn", sn, "--flash-load", loaded.string()};
    options.insert(options.end(), more.begin(), more.end());
    return options;
  }
  // The question the dialog asks before it writes the settings held from that serial number into
  // a detector in its boot loader.
  static QString HeldQuestion(const std::string& sn) {
    return UiText(7900) + QStringLiteral("\n") + QString::fromStdString(sn) + QStringLiteral("\n\n") + UiText(7901);
  }
  // The user's answer to the question about the settings held from serial number heldFrom: the
  // answer given or, without one, Enter pressed on the real message box.
  struct HeldAnswer {
    std::string heldFrom;
    std::optional<Prompt::Answer> answer;
  };
  // In the dialog: chooses the package and upgrades, the user answering the question about held
  // settings, when an answer is given.
  void UpgradeIn(CDlgFirmwareUpgrade& d, const std::optional<HeldAnswer>& question) {
    Browse(d, package_);
    if (question) {
      const QString text = HeldQuestion(question->heldFrom);
      if (question->answer) {
        rig_->Prompt().ExpectMessage(*question->answer, text);
      } else {
        rig_->Prompt().ExpectKeyOnMessage(Qt::Key_Return, text);
      }
    }
    Press(d);
    EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); }, 600000));
  }
  // Opens the window on the detector; its selection reads it and opens the upgrade. True once
  // that has ended.
  bool OpenAndUpgrade(const std::vector<std::string>& options) {
    Open(options, {0}, [&] {
      package_ = Package("good.kfw", false, {}, std::nullopt, true);
      rig_->Prompt().AllowMessages();
      ExpectDialog([&](CDlgFirmwareUpgrade& d) { UpgradeIn(d, std::nullopt); });
    });
    return WaitFor([&] { return rig_->Prompt().modalRuns == 1 && rig_->Window().Workers().Running() == 0; }, 600000);
  }
  // The upgrade the selection of the only item opens, which it must list in its boot loader; the
  // box's prompt at its end.
  FakePrompt::Record FinishListedInItsBootloader(const std::optional<HeldAnswer>& question) {
    EXPECT_TRUE(rig_->Search());
    EXPECT_EQ(rig_->Window().RootItem()->childCount(), 1);
    if (rig_->Window().RootItem()->childCount() != 1) return {};
    QTreeWidgetItem* item = rig_->Window().RootItem()->child(0);
    EXPECT_NE(item->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1) << item->text(0).toStdString();
    const int runs = rig_->Prompt().modalRuns;
    ExpectDialog([&](CDlgFirmwareUpgrade& d) { UpgradeIn(d, question); });
    rig_->Select(item);
    EXPECT_TRUE(WaitFor([&] { return rig_->Prompt().modalRuns > runs && rig_->Window().Workers().Running() == 0; }));
    EXPECT_TRUE(Settled());
    return rig_->Prompt().prompts.back();
  }
  // The search the window starts after a fixed detector's upgrade, and any re-listing, have ended.
  bool Settled() {
    return WaitFor([&] {
      CVorneDlg& window = rig_->Window();
      return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0 &&
             window.Workers().Running() == 0 && !window.OperationHeld();
    }, 600000);
  }
  // What a Search lists and the selection then reads of the only detector, its upgrade closed
  // unused: its serial number, its sensor unit's and its high alarm.
  std::vector<std::string> ListedAndRead() {
    EXPECT_TRUE(rig_->Search());
    if (rig_->Window().RootItem()->childCount() != 1) return {};
    QTreeWidgetItem* item = rig_->Window().RootItem()->child(0);
    std::vector<std::string> read = {item->text(0).toStdString()};
    const int runs = rig_->Prompt().modalRuns;
    rig_->Prompt().ExpectModal([&](QDialog& d) {
      if (auto* fixed = rig_->FirstModel<FixedGas>()) {
        read.insert(read.end(), {fixed->GetProductSn(), fixed->GetDockedSn(), std::to_string(fixed->GetHighAlarm())});
      }
      d.reject();
    });
    rig_->Select(item);
    EXPECT_TRUE(WaitFor([&] { return rig_->Prompt().modalRuns > runs; }));
    EXPECT_TRUE(Settled());
    return read;
  }
  // The detector's upgrade is lost right after its first erase, found from a run without a fault:
  // its settings are held, and the box says they were not restored.
  void LoseTheUpgradeAfterTheFirstErase(std::vector<std::string> options) {
    ASSERT_TRUE(OpenAndUpgrade(options));
    const std::uint32_t firstErase = ReplyOf(rig_->Sim().Journal(), "request FFFB06 ", 0);
    ASSERT_NE(firstErase, 0u);
    CloseWindow();
    rig_->Sim().Stop();
    rig_.reset();
    options.insert(options.end(), {"--fault", "withhold@" + std::to_string(firstErase + 1)});
    ASSERT_TRUE(OpenAndUpgrade(options));
    ASSERT_FALSE(rig_->Prompt().prompts.empty());
    const QString lost = rig_->Prompt().prompts.back().text;
    EXPECT_TRUE(lost.contains(UiText(229))) << lost.toStdString();
    EXPECT_FALSE(lost.contains(UiText(213))) << lost.toStdString();
    ASSERT_TRUE(Settled());
  }
  // Another detector of the model held from, waiting in its boot loader, on the port instead.
  SimProcess& ConnectAnotherInItsBootloader() {
    SimProcess& other = rig_->StartUnconnectedSim(SimOptions(Detector(
        "FIXED0000099", {"--bootloader", "--flash-dump", (dir_.path() / "other-flash.bin").string()})));
    EXPECT_TRUE(other.Running());
    rig_->ConnectToFirstPort(other);
    return other;
  }
  // What the other detector's upgrade left once its question was answered no (end: its result
  // box): the box says it was upgraded, then that neither its settings nor its sensor unit's were
  // restored; the question, asked once, had No as its default. Nothing held reached the detector:
  // a Search lists it and a read shows it with its own serial number and high alarm.
  void ExpectNothingHeldWritten(SimProcess& other, const FakePrompt::Record& end) {
    EXPECT_EQ(end.text.toStdString(), QStringList({UiText(213), UiText(229), UiText(230), QString()}).join('\n').toStdString());
    std::vector<FakePrompt::Record> questions;
    std::copy_if(rig_->Prompt().prompts.begin(), rig_->Prompt().prompts.end(), std::back_inserter(questions),
                 [](const FakePrompt::Record& p) { return p.text.contains(UiText(7901)); });
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].defaultAnswer, Prompt::Answer::kNo);
    EXPECT_FALSE(other.JournalLines("factory settings").empty()) << "its flash was not rewritten";
    EXPECT_FALSE(other.HeardBytes(kHeldFrom)) << "it was sent the first one's serial number";
    const std::vector<std::string> read = ListedAndRead();
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0].find(kHeldFrom), std::string::npos) << read[0];
    EXPECT_NE(read[1], kHeldFrom);
    EXPECT_NE(read[3], kHeldHighAlarm) << "the first one's high alarm";
  }

  // The detector whose settings are held, and its high alarm.
  static constexpr char kHeldFrom[] = "FIXED0000042";
  static constexpr char kHeldHighAlarm[] = "200";
  QString package_;
};

// As a user would: a fixed detector, its settings read by its selection, falls silent right after
// the first erase of the upgrade that selection opened. Answering again, a Search lists it in its
// boot loader; the upgrade its selection opens asks whether it is the detector with that serial
// number and, answered yes, finishes it with its settings back: the box says only that it was
// upgraded, and it is listed with its own serial number again.
TEST_F(FixedDetectorWindowSim, AFixedDetectorFinishedFromItsBootloaderIsListedWithItsOwnSerialNumber) {
  ASSERT_NO_FATAL_FAILURE(LoseTheUpgradeAfterTheFirstErase(Detector(kHeldFrom)));

  rig_->Sim().ToggleWithhold();
  const FakePrompt::Record end = FinishListedInItsBootloader(HeldAnswer{kHeldFrom, Prompt::Answer::kYes});
  EXPECT_EQ(end.text.toStdString(), UiText(213).toStdString());
  EXPECT_EQ(end.icon, Prompt::Icon::kInformation);
  ASSERT_TRUE(rig_->Search());
  ASSERT_EQ(rig_->Window().RootItem()->childCount(), 1);
  const std::string listed = rig_->Window().RootItem()->child(0)->text(0).toStdString();
  EXPECT_NE(listed.find(kHeldFrom), std::string::npos) << listed;
}

// As a user would: a fixed detector's upgrade is lost right after its first erase, and another
// detector of its model, waiting in its boot loader, is connected to the same port. Its upgrade
// asks whether it is the first one, named by serial number; answered no, it never gets the first
// one's serial number or settings, and the box says its settings were not restored. The first
// detector connected again and answered yes gets its own settings back.
TEST_F(FixedDetectorWindowSim, AnotherDetectorOnThePortAnsweredNoGetsNothingHeldAndTheFirstAnsweredYesItsOwn) {
  ASSERT_NO_FATAL_FAILURE(LoseTheUpgradeAfterTheFirstErase(Detector(kHeldFrom)));
  SimProcess& other = ConnectAnotherInItsBootloader();
  ASSERT_TRUE(other.Running());
  const FakePrompt::Record refused = FinishListedInItsBootloader(HeldAnswer{kHeldFrom, Prompt::Answer::kNo});
  ExpectNothingHeldWritten(other, refused);

  rig_->Sim().ToggleWithhold();
  rig_->ConnectToFirstPort(rig_->Sim());
  const FakePrompt::Record finished = FinishListedInItsBootloader(HeldAnswer{kHeldFrom, Prompt::Answer::kYes});
  EXPECT_EQ(finished.text.toStdString(), UiText(213).toStdString());
  EXPECT_TRUE(rig_->Sim().HeardBytes(kHeldFrom)) << "its serial number was not written back";
  const std::vector<std::string> read = ListedAndRead();
  ASSERT_EQ(read.size(), 4u);
  EXPECT_NE(read[0].find(kHeldFrom), std::string::npos) << read[0];
  EXPECT_EQ(std::vector<std::string>(read.begin() + 1, read.end()),
            (std::vector<std::string>{kHeldFrom, "UNIT00000001", kHeldHighAlarm}));
}

// As a user would: the same lost upgrade and the other detector on the port, but the user presses
// Enter on the question's real message box out of habit. Enter answers No: the other detector
// gets nothing held, and the box says its settings were not restored.
TEST_F(FixedDetectorWindowSim, EnterOnTheQuestionWritesNothingHeldIntoAnotherDetector) {
  ASSERT_NO_FATAL_FAILURE(LoseTheUpgradeAfterTheFirstErase(Detector(kHeldFrom)));
  SimProcess& other = ConnectAnotherInItsBootloader();
  ASSERT_TRUE(other.Running());
  ExpectNothingHeldWritten(other, FinishListedInItsBootloader(HeldAnswer{kHeldFrom, std::nullopt}));
}

// As a user would, without a Search: the instrument answers again before the window asks it
// after the run, so the window lists it in its boot loader; every press while it is asked is
// refused, and what the item then offers opens the upgrade that finishes it. A view that held
// the instrument as it was listed before lets it go.
class FirmwareUpgradeFinishWindowSim : public FirmwareUpgradeBootloaderWindowSim {};

TEST_P(FirmwareUpgradeFinishWindowSim, LostAfterTheBootloaderIsFinishedFromTheItemAsListed) {
  TargetCase c = GetParam();
  std::optional<std::vector<std::string>> clicked;
  std::uint32_t repliesAtDialogEnd = 0;
  const QString package = UpgradeLostAfterTheBootloader(c, [&] {
    rig_->Sim().ToggleWithhold();
    repliesAtDialogEnd = rig_->Sim().ReplyCount();
    QTimer::singleShot(0, &rig_->Window(), [&] { clicked = PressEverything(); });
  });
  ASSERT_TRUE(rig_ && !closed_);
  ASSERT_TRUE(WindowFree());
  EXPECT_TRUE(clicked) << "nothing was pressed as the dialog ended";
  EXPECT_GT(rig_->Sim().ReplyCount(), repliesAtDialogEnd) << "the instrument was not asked again";
  QTreeWidgetItem* item = ItemAt(c.item);
  ASSERT_NE(item, nullptr);
  ExpectBootloaderItemOffered();
  ExpectFinishedFrom(item, c, package, [&] { rig_->Button(VorneCtrl::kRead)->click(); });
}

INSTANTIATE_TEST_SUITE_P(
    Families, FirmwareUpgradeFinishWindowSim,
    ::testing::Values(TargetCase{"Formaldehyde", {"--family", "9"}, {0}, {}, {""}, {}},
                      TargetCase{"Diffusion", {"--family", "14"}, {0}, {}, {""}, {}, {}, {213}, false, std::nullopt,
                                 false, true},
                      // Its view holds the detector as it was listed before.
                      TargetCase{"PhotoIonisation", {"--family", "10"}, {0}, {}, {""}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// What the window's pages show a user: the texts of every visible control of every visible view
// (labels, fields, buttons, tabs and the first table rows), the fields open to typing, the tabs,
// and whether a Device User button is among them.
struct PagesShown {
  std::vector<QString> texts;
  int editable = 0;
  int tabs = 0;
  bool deviceUser = false;

  bool Shows(const char* text) const {
    return std::any_of(texts.begin(), texts.end(), [&](const QString& shown) { return shown.contains(text); });
  }
};

void AddCells(const QAbstractItemModel& model, std::vector<QString>& texts) {
  constexpr int kRows = 100;
  for (int row = 0; row < std::min(model.rowCount(), kRows); ++row) {
    for (int column = 0; column < model.columnCount(); ++column) {
      texts.push_back(model.data(model.index(row, column)).toString());
    }
  }
}

PagesShown ShownOnPages(const QWidget& window) {
  PagesShown shown;
  const QString deviceUser = UiText(510);
  for (const DeviceView* view : WidgetsOfClass<DeviceView>(window)) {
    if (!view->isVisible()) continue;
    for (QWidget* widget : view->findChildren<QWidget*>()) {
      if (!widget->isVisible()) continue;
      const bool enabled = widget->isEnabled();
      if (const auto* label = qobject_cast<QLabel*>(widget)) {
        shown.texts.push_back(label->text());
      } else if (const auto* edit = qobject_cast<QLineEdit*>(widget)) {
        shown.texts.push_back(edit->text());
        shown.editable += enabled && !edit->isReadOnly();
      } else if (const auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
        shown.editable += enabled && !spin->isReadOnly();
      } else if (const auto* combo = qobject_cast<QComboBox*>(widget)) {
        shown.texts.push_back(combo->currentText());
        shown.editable += enabled;
      } else if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
        shown.texts.push_back(button->text());
        shown.deviceUser = shown.deviceUser || QString(button->text()).remove('&') == deviceUser;
      } else if (const auto* bar = qobject_cast<QTabBar*>(widget)) {
        shown.tabs += bar->count();
        for (int i = 0; i < bar->count(); ++i) shown.texts.push_back(bar->tabText(i));
      } else if (const auto* table = qobject_cast<QAbstractItemView*>(widget); table && table->model()) {
        AddCells(*table->model(), shown.texts);
      }
    }
  }
  return shown;
}

// As a user would, with the program's own pages: an instrument read and shown on its page falls
// silent right after its new boot loader was written, and answers again as the dialog closes,
// so the window lists it in its boot loader. The page beside that item no longer shows the
// instrument as it was: not its serial number or firmware version, no field to edit, no tabs,
// no Device User.
class FirmwareUpgradeReplacedPageWindowSim : public FirmwareUpgradeBootloaderWindowSim {
 protected:
  void SetUp() override {
    FirmwareUpgradeBootloaderWindowSim::SetUp();
    makeView_ = {};
  }
  // The model object of the tree item at these child indexes, as the Search listed it.
  Product* ModelAt(const std::vector<int>& item) {
    const auto& records = rig_->Window().Search().Devices().Records();
    if (records.empty()) return nullptr;
    if (item.size() < 2) return records.front().model;
    const auto& docked = records.front().subDevices;
    return static_cast<std::size_t>(item[1]) < docked.size() ? docked[static_cast<std::size_t>(item[1])].model : nullptr;
  }
};

TEST_P(FirmwareUpgradeReplacedPageWindowSim, ThePageOfTheInstrumentAsItWasGoesWithItsItem) {
  TargetCase c = GetParam();
  std::string serialNumber;
  std::string version;
  PagesShown before;
  UpgradeLostAfterTheBootloader(c, [&] {
    if (const Product* upgraded = ModelAt(c.item)) {
      serialNumber = upgraded->GetProductSn();
      version = upgraded->GetVersionNumber();
    }
    before = ShownOnPages(rig_->Window());
    RenderPage(&rig_->Window(), std::string("replaced_page_") + c.name + "_before");
    rig_->Sim().ToggleWithhold();
  });
  ASSERT_TRUE(rig_ && !closed_);
  ASSERT_TRUE(WindowFree());
  const QTreeWidgetItem* item = ItemAt(c.item);
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1) << item->text(0).toStdString();
  EXPECT_EQ(Tree().currentItem(), item);
  ASSERT_FALSE(serialNumber.empty());
  // Its page showed it as it was until the window asked it again.
  ASSERT_TRUE(before.Shows(serialNumber.c_str())) << "the page never showed the instrument";
  EXPECT_GT(before.editable, 0);

  const PagesShown after = ShownOnPages(rig_->Window());
  RenderPage(&rig_->Window(), std::string("replaced_page_") + c.name + "_relisted");
  EXPECT_FALSE(after.Shows(serialNumber.c_str())) << serialNumber;
  if (!version.empty()) {
    EXPECT_FALSE(after.Shows(version.c_str())) << version;
  }
  EXPECT_EQ(after.editable, 0);
  EXPECT_EQ(after.tabs, 0);
  EXPECT_FALSE(after.deviceUser);
  std::cout << "[ replaced page ] " << c.name << ": before " << before.texts.size() << " texts, " << before.editable
            << " fields, " << before.tabs << " tabs, Device User " << before.deviceUser << "; after "
            << after.texts.size() << " texts\n";
}

INSTANTIATE_TEST_SUITE_P(
    Families, FirmwareUpgradeReplacedPageWindowSim,
    ::testing::Values(TargetCase{"DockedSingleGas", {"--family", "7", "--docked", "2"}, {0, 1}, {}, {".sub2"}, {}},
                      TargetCase{"PhotoIonisation", {"--family", "10"}, {0}, {}, {""}, {}},
                      TargetCase{"Diffusion", {"--family", "14"}, {0}, {}, {""}, {}, {}, {213}, false, std::nullopt,
                                 false, true},
                      TargetCase{"Formaldehyde", {"--family", "9"}, {0}, {}, {""}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// Each time the window asks an instrument again after its upgrade dialog, the status says what it
// found: silent, it stays listed as it was; answering again at a later asking, it is listed anew,
// and the status no longer says it stayed as it was. Closed unused, the dialog upgraded nothing:
// the status never calls the instrument upgraded.
TEST_F(FirmwareUpgradeWindowSim, TheStatusSaysWhatEachAskingAgainFound) {
  ASSERT_NO_FATAL_FAILURE(Open({"--family", "9", "--bootloader"}, {0}, [&] {
    rig_->Prompt().AllowMessages();
    // The upgrade its selection opens, closed unused as the instrument falls silent.
    rig_->Prompt().ExpectModal([&](QDialog&) { rig_->Sim().ToggleWithhold(); });
  }));
  ASSERT_TRUE(WindowFree());
  EXPECT_EQ(rig_->StatusText(), UiText(7924).toStdString());

  rig_->Sim().ToggleWithhold();
  const int runs = rig_->Prompt().modalRuns;
  rig_->Prompt().ExpectModal();
  rig_->Button(VorneCtrl::kRead)->click();
  ASSERT_TRUE(WaitFor([&] { return rig_->Prompt().modalRuns > runs; }));
  ASSERT_TRUE(WindowFree());
  EXPECT_NE(ItemAt({0})->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1);
  EXPECT_EQ(rig_->StatusText(), UiText(7922).toStdString());
}

// Read on an item listed in its boot loader opens its upgrade. Closed unused or failed, the
// instrument still waits there and stays listed so, every press while it is asked again is
// refused, and afterwards the tree, Search and Read are back: Read opens the upgrade again.
TEST_F(FirmwareUpgradeWindowSim, AReadOpenedUpgradeOfABootloaderItemGivesTheControlsBack) {
  const struct {
    const char* name;
    std::vector<std::string> faults;
    bool writes;
  } cases[] = {{"closed unused", {}, false}, {"failed", {"--refuse-erase", "0x08000100"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = {"--family", "9", "--bootloader"};
    options.insert(options.end(), c.faults.begin(), c.faults.end());
    QString package;
    ASSERT_NO_FATAL_FAILURE(Open(options, {0}, [&] {
      package = Package("good.kfw");
      rig_->Prompt().AllowMessages();
      rig_->Prompt().ExpectModal();  // the upgrade its selection opens, closed unused
    }));
    ASSERT_TRUE(WindowFree());
    const std::string listed = ItemAt({0})->text(0).toStdString();
    EXPECT_NE(listed.find("IN BOOTLOADER"), std::string::npos) << listed;
    ExpectBootloaderItemOffered();

    std::optional<std::vector<std::string>> clicked;
    const int runs = rig_->Prompt().modalRuns;
    ExpectDialog([&](CDlgFirmwareUpgrade& d) {
      if (c.writes) {
        Browse(d, package);
        Press(d);
        EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); }, 600000));
      }
      QTimer::singleShot(0, &rig_->Window(), [&] { clicked = PressEverything(); });
    });
    rig_->Button(VorneCtrl::kRead)->click();
    ASSERT_TRUE(WaitFor([&] { return rig_->Prompt().modalRuns > runs; }));
    ASSERT_TRUE(WindowFree());
    EXPECT_TRUE(clicked) << "nothing was pressed as the dialog ended";
    if (c.writes) {
      EXPECT_EQ(rig_->Prompt().prompts.back().icon, Prompt::Icon::kError) << rig_->Prompt().prompts.back().text.toStdString();
    }
    EXPECT_EQ(ItemAt({0})->text(0).toStdString(), listed);
    ExpectBootloaderItemOffered();

    rig_->Prompt().ExpectModal();
    rig_->Button(VorneCtrl::kRead)->click();
    EXPECT_TRUE(WaitFor([&] { return rig_->Prompt().modalRuns == runs + 2; })) << "Read opened nothing";
    ASSERT_TRUE(WindowFree());
    ExpectBootloaderItemOffered();
    EXPECT_TRUE(rig_->Search());
    CloseWindow();
    rig_->Sim().Stop();
    rig_.reset();
  }
}

// A detector a Search found in its boot loader, upgraded through the dialog its selection opens:
// afterwards its link alone is identified again, within the selection's hold, and it is listed as
// a Search then lists it. Upgraded, it reads as its application and a Read completes, and the
// status says the upgraded instrument is listed anew; when the upgrade failed it still waits in
// its boot loader and stays listed so, and neither the box nor the status calls it upgraded.
struct RelistCase {
  const char* name;
  std::vector<std::string> options;
  bool upgraded;
  const char* readText = "Get configurations completed.";
  bool withoutImage = false;  // the package's entry for it holds no image
};

// Whether a text shown to the user calls the instrument, or a part of it, upgraded.
bool CallsItUpgraded(const QString& text) {
  const int ids[] = {213, 7864, 7865, 7891, 7920, 7921};
  return std::any_of(std::begin(ids), std::end(ids), [&](int id) { return text.contains(UiText(id)); });
}

// What the tree shows of the one instrument.
struct Listed {
  std::string label;
  std::uint32_t data = 0;
  int image = 0;
  bool operator==(const Listed&) const = default;
};

class FirmwareUpgradeRelistWindowSim : public FirmwareUpgradeWindowSim,
                                       public ::testing::WithParamInterface<RelistCase> {
 protected:
  struct Upgraded {
    Listed before;
    Listed after;
    std::uint32_t repliesAtDialogEnd = 0;
    std::vector<std::string> commandsAfterDialog;
  };

  Listed Item() {
    const QTreeWidgetItem* item = rig_->Window().RootItem()->child(0);
    return {item->text(0).toStdString(), item->data(0, Qt::UserRole).toUInt(), item->data(0, Qt::UserRole + 2).toInt()};
  }

  // Searches and selects the instrument, which opens the upgrade; the package is written as
  // GetParam() says. duringRelist(false) runs on the first turn of the event loop after the
  // dialog's end, which comes before anything the identification's worker posts to it, then
  // duringRelist(true) on each turn until everything has ended.
  Upgraded UpgradeFromBootloader(std::vector<std::string> more, const std::function<void(bool)>& duringRelist = {}) {
    Upgraded run;
    std::vector<std::string> options = GetParam().options;
    options.insert(options.end(), more.begin(), more.end());
    QString package;
    bool dialogEnded = false;
    const auto act = [&](CDlgFirmwareUpgrade& d) {
      Browse(d, package);
      if (pauseBeforeUpgrade_) PauseAsAPerson();
      Press(d);
      EXPECT_TRUE(WaitFor([&] { return !d.isVisible(); }, 600000));
      run.repliesAtDialogEnd = rig_->Sim().ReplyCount();
      dialogEnded = true;
      if (duringRelist) QTimer::singleShot(0, &rig_->Window(), [&] { duringRelist(false); });
    };
    // Looks at the simulator on every turn of the event loop while the selection's work runs.
    QTimer watch;
    if (duringRelist) QObject::connect(&watch, &QTimer::timeout, [&] { duringRelist(true); });
    [&] {
      ASSERT_NO_FATAL_FAILURE(Open(options, {0}, [&] {
        package = Package("good.kfw", false, {}, std::nullopt, false, GetParam().withoutImage);
        rig_->Prompt().AllowMessages();
        run.before = Item();
        ExpectDialog(act);
        watch.start(0);
      }));
    }();
    watch.stop();
    if (!rig_ || !dialogEnded) {
      ADD_FAILURE() << "the upgrade dialog did not run to its end";
      return run;
    }
    EXPECT_TRUE(WaitFor([&] { return rig_->Window().Workers().Running() == 0 && !rig_->Window().OperationHeld(); }));
    run.after = Item();
    const std::vector<std::string> journal = rig_->Sim().Journal();
    bool afterDialog = false;
    for (const std::string& line : journal) {
      if (line.rfind("reply ", 0) == 0 && std::stoul(line.substr(6)) == run.repliesAtDialogEnd) afterDialog = true;
      if (!afterDialog || line.rfind("request ", 0) != 0) continue;
      // One asked again at once (a reply missed while the instrument stood still) counts once.
      const std::string command = line.substr(0, line.find(' ', 8));
      if (run.commandsAfterDialog.empty() || run.commandsAfterDialog.back() != command) {
        run.commandsAfterDialog.push_back(command);
      }
    }
    return run;
  }

  bool pauseBeforeUpgrade_ = false;  // a person's pause in the dialog before Upgrade is pressed
};

TEST_P(FirmwareUpgradeRelistWindowSim, IsListedAsItAnswersAfterTheUpgrade) {
  const RelistCase& c = GetParam();
  const Upgraded run = UpgradeFromBootloader({});
  ASSERT_TRUE(rig_);
  EXPECT_NE(run.before.label.find("IN BOOTLOADER"), std::string::npos) << run.before.label;
  EXPECT_NE(run.before.data & 0x80000000u, 0u);
  ASSERT_FALSE(rig_->Prompt().prompts.empty());
  EXPECT_EQ(rig_->Prompt().prompts.back().icon, c.upgraded ? Prompt::Icon::kInformation : Prompt::Icon::kError)
      << rig_->Prompt().prompts.back().text.toStdString();
  EXPECT_FALSE(run.commandsAfterDialog.empty()) << "the instrument was not asked again";
  EXPECT_EQ(BusyCounter().load(), 0);
  if (c.upgraded) {
    EXPECT_EQ(rig_->StatusText(), UiText(7920).toStdString());
    EXPECT_EQ(run.after.label.find("IN BOOTLOADER"), std::string::npos) << run.after.label;
    EXPECT_EQ(run.after.data & 0x80000000u, 0u);
    EXPECT_TRUE(rig_->Button(VorneCtrl::kRead)->isEnabled()) << "Read is not offered";
    EXPECT_EQ(rig_->Press(VorneCtrl::kRead), c.readText);
  } else {
    EXPECT_EQ(rig_->StatusText(), UiText(7922).toStdString());
    for (const FakePrompt::Record& prompt : rig_->Prompt().prompts) {
      EXPECT_FALSE(CallsItUpgraded(prompt.text)) << prompt.text.toStdString();
    }
    EXPECT_EQ(run.after, run.before) << "it still waits in its boot loader";
    // Read opens the upgrade again; the dialog closed unused, the instrument is asked again and
    // stays listed so.
    const std::size_t asked = rig_->Sim().JournalLines("request ").size();
    const int opened = rig_->Prompt().modalRuns;
    rig_->Prompt().ExpectModal();
    const std::string status = rig_->Press(VorneCtrl::kRead);
    EXPECT_FALSE(CallsItUpgraded(QString::fromStdString(status))) << status;
    EXPECT_EQ(rig_->Prompt().modalRuns, opened + 1);
    EXPECT_GT(rig_->Sim().JournalLines("request ").size(), asked);
    EXPECT_EQ(Item(), run.before);
  }
  // What a Search now lists of it.
  const int modals = rig_->Prompt().modalRuns;
  ASSERT_TRUE(rig_->Search());
  EXPECT_EQ(Item(), run.after);
  EXPECT_EQ(rig_->Prompt().modalRuns, modals);
}

// Every button, Search, another tree item and a view's own device button pressed as the upgrade
// dialog ends and while the instrument stands still in the identification after it: each is
// refused or off, the simulator hears the identification alone, and the instrument is listed as
// undisturbed.
TEST_P(FirmwareUpgradeRelistWindowSim, PressesDuringTheIdentificationAreRefused) {
  const RelistCase& c = GetParam();
  const Upgraded undisturbed = UpgradeFromBootloader({});
  ASSERT_TRUE(rig_);
  CloseWindow();
  rig_.reset();

  const std::vector<std::string> frozen = {"--freeze", "2000@" + std::to_string(undisturbed.repliesAtDialogEnd + 1)};
  std::vector<std::string> moments;
  std::vector<std::string> clicked;
  const Upgraded run = UpgradeFromBootloader(frozen, [&](bool polled) {
    const std::string moment = polled ? "the instrument standing still" : "as the dialog ended";
    if (std::find(moments.begin(), moments.end(), moment) != moments.end()) return;
    if (polled && rig_->Sim().JournalLines("freeze ").empty()) return;
    moments.push_back(moment);
    SCOPED_TRACE(moments.back());
    const std::vector<std::string> pressed = PressEverything();
    clicked.insert(clicked.end(), pressed.begin(), pressed.end());
  });
  ASSERT_TRUE(rig_);
  EXPECT_EQ(moments.size(), 2u) << "the identification never stood still";
  // What the instrument heard is what it hears undisturbed, less what came while it stood still
  // (a boot loader that answers no identity request is asked less).
  auto next = undisturbed.commandsAfterDialog.begin();
  for (const std::string& command : run.commandsAfterDialog) {
    next = std::find(next, undisturbed.commandsAfterDialog.end(), command);
    ASSERT_NE(next, undisturbed.commandsAfterDialog.end()) << command << " is no step of the identification";
    ++next;
  }
  EXPECT_EQ(run.after, undisturbed.after);
  EXPECT_EQ(BusyCounter().load(), 0);
  if (c.upgraded) {
    EXPECT_EQ(rig_->Press(VorneCtrl::kRead), c.readText);
  }
  std::cout << "[ identified again ] " << c.name << ": pressed " << moments.size() << " times; asked";
  for (const std::string& command : run.commandsAfterDialog) std::cout << " " << command.substr(8);
  std::cout << "; buttons on to click:";
  for (const std::string& caption : clicked) std::cout << " \"" << caption << "\"";
  std::cout << "; listed \"" << run.after.label << "\"\n";
}

INSTANTIATE_TEST_SUITE_P(
    Families, FirmwareUpgradeRelistWindowSim,
    ::testing::Values(RelistCase{"Formaldehyde", {"--family", "9", "--bootloader"}, true},
                      RelistCase{"MultiGas", {"--family", "11", "--bootloader"}, true},
                      // The upgrade opens its link itself: the link is closed on a worker first.
                      RelistCase{"PhotoIonisation", {"--family", "10", "--bootloader"}, true},
                      // The instrument refuses the erase, or the package holds no image for it:
                      // nothing is written.
                      RelistCase{"FormaldehydeUpgradeFailed",
                                 {"--family", "9", "--bootloader", "--refuse-erase", "0x08000100"}, false},
                      RelistCase{.name = "FormaldehydeWithoutImage",
                                 .options = {"--family", "9", "--bootloader"},
                                 .upgraded = false,
                                 .withoutImage = true}),
    [](const auto& p) { return std::string(p.param.name); });

// Every family on a link of its own, listed in its boot loader and finished after a person's pause
// in the dialog, past the time any model keeps an instrument awake: it ends as one pressed at once,
// upgraded and listed as its application.
class FirmwareUpgradePaceWindowSim : public FirmwareUpgradeRelistWindowSim {};

TEST_P(FirmwareUpgradePaceWindowSim, IsFinishedAtAPersonsPace) {
  pauseBeforeUpgrade_ = true;
  const Upgraded run = UpgradeFromBootloader({});
  ASSERT_TRUE(rig_);
  EXPECT_NE(run.before.label.find("IN BOOTLOADER"), std::string::npos) << run.before.label;
  ASSERT_FALSE(rig_->Prompt().prompts.empty());
  EXPECT_EQ(rig_->Prompt().prompts.back().icon, Prompt::Icon::kInformation) << rig_->Prompt().prompts.back().text.toStdString();
  EXPECT_EQ(run.after.label.find("IN BOOTLOADER"), std::string::npos) << run.after.label;
  CloseWindow();
  image_.ExpectIn(ObjcopyImage::ReadBytes(dump_));
}

INSTANTIATE_TEST_SUITE_P(
    Families, FirmwareUpgradePaceWindowSim,
    ::testing::Values(RelistCase{"SingleGas", {"--family", "1", "--bootloader"}, true},
                      RelistCase{"Station", {"--family", "7", "--bootloader"}, true},
                      RelistCase{"MultiGas", {"--family", "11", "--bootloader"}, true},
                      RelistCase{"MultiGas8", {"--family", "8", "--bootloader"}, true},
                      RelistCase{"Formaldehyde", {"--family", "9", "--bootloader"}, true},
                      RelistCase{"PhotoIonisation", {"--family", "10", "--bootloader"}, true},
                      RelistCase{"Diffusion", {"--family", "14", "--bootloader"}, true},
                      RelistCase{"Fixed", {"--family", "26", "--bootloader"}, true},
                      RelistCase{"Gateway", {"--family", "24", "--bootloader"}, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
