// As a user would, through the real main window: the first position of a station does not answer
// while it is listed, as a detector switched off, with a flat battery or taken out, so the
// instruments listed after it are not at the position their place in the list names. Each is
// reached at the position it was found at: Read, Write, live readings, Clear Log, the upgrade of
// a running one and the upgrade that finishes one waiting in its boot loader switch the relay to
// that position only, and the other slots' flash stays as it was. An instrument listed in its
// boot loader that runs its application when its upgrade opens is not written at all.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/objcopy_image.h"
#include "e2e_ui/live_readings_page.h"
#include "e2e_ui/upgrade_window_rig.h"
#include "e2e_ui/window_sim_rig.h"
#include "e2e_ui/window_sim_support.h"
#include "model/product/product.h"
#include "platform/app_registry.h"
#include "support/firmware_package_writer.h"
#include "utils/kivrel/kvcrypt.h"
#include "vornedlg/dialog_firmware_upgrade_launcher.h"
#include "vornedlg/firmware_launch.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_ids.h"

namespace {

namespace fs = std::filesystem;
constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kPassword[] = "3A1D0F00-0000-4000-8000-0000000000E2";
constexpr int kUpgraded = 213;
constexpr int kCleared = 155;
constexpr char kReadDone[] = "Get configurations completed.";
constexpr char kReadingMode[] = "request 001E 02";

enum class DockedOperation { kLiveReadings, kClear, kUpgrade };

struct DockedCase {
  const char* name;
  const char* stationFamily;
  const char* serialPrefix;  // of the simulator's docked instruments
  const char* written;       // the status of a Write
  DockedOperation operation = DockedOperation::kLiveReadings;  // of DockedOperationWindowSim
};

// The station switches to these positions from the journal's lines on.
std::vector<std::string> RelayPositions(const std::vector<std::string>& journal, std::size_t from) {
  std::vector<std::string> positions;
  const std::string relayOn = "request FFF501 ";
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (journal[i].rfind(relayOn, 0) == 0) positions.push_back(journal[i].substr(relayOn.size(), 4));
  }
  return positions;
}

// Every switch of the relay from the journal's line `from` on went to position, and one at least.
::testing::AssertionResult SwitchedOnlyTo(const std::vector<std::string>& journal, std::size_t from,
                                          const std::string& position) {
  const std::vector<std::string> relay = RelayPositions(journal, from);
  if (!relay.empty() && std::all_of(relay.begin(), relay.end(), [&](const std::string& p) { return p == position; })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the relay switched to " << ::testing::PrintToString(relay);
}

bool Holds(const std::vector<std::string>& journal, std::size_t from, const std::string& prefix) {
  return std::any_of(journal.begin() + static_cast<std::ptrdiff_t>(std::min(from, journal.size())), journal.end(),
                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// A request that changes an instrument's flash or what runs in it (boot loader entry, erase,
// write, run) from the journal's lines on.
bool SendsChange(const std::vector<std::string>& journal, std::size_t from) {
  const char* changing[] = {"request FFFB01 ", "request FFFB06 ", "request FFFB07 ", "request FFFB08 ", "request FFFB0A "};
  return std::any_of(std::begin(changing), std::end(changing), [&](const char* prefix) { return Holds(journal, from, prefix); });
}

class DockedPositionWindowSim : public DockedUpgradeWindowFixture<DockedCase> {
 protected:
  DockedPositionWindowSim() : DockedUpgradeWindowFixture(kAccessCode, kPassword) {}

  // Three instruments docked; slot 1 silent while the Search lists them unless every slot answers.
  // makeView: the views' maker (empty: the program's own views).
  void Open(std::vector<std::string> more, bool everySlotAnswers = false,
            const WindowSimRig::ViewMaker& makeView = &MakeTestDeviceView) {
    if (!everySlotAnswers) more.insert(more.begin(), {"--docked-silent", "1"});
    ASSERT_NO_FATAL_FAILURE(OpenSearched(GetParam().stationFamily, "3", more, makeView));
    ASSERT_EQ(rig_->Window().RootItem()->childCount(), 1);
    ASSERT_EQ(Station()->childCount(), everySlotAnswers ? 3 : 2) << "slot 1 was listed as it answered";
  }
  QTreeWidgetItem* Station() { return rig_->Window().RootItem()->child(0); }
  QTreeWidgetItem* Docked(int ordinal) { return Station() != nullptr ? Station()->child(ordinal) : nullptr; }
  Product* DockedModel(std::size_t ordinal) {
    const auto& records = rig_->Window().Search().Devices().Records();
    return records.size() == 1 && ordinal < records.front().subDevices.size() ? records.front().subDevices[ordinal].model
                                                                             : nullptr;
  }
  std::string Serial(int slot) const {
    std::string sn = GetParam().serialPrefix + std::to_string(slot);
    sn.insert(std::string(GetParam().serialPrefix).size(), 12 - sn.size(), '0');
    return sn;
  }
  std::size_t JournalSize() { return rig_->Sim().Journal().size(); }
  bool Idle() { return rig_->Window().Workers().Running() == 0 && !rig_->Window().OperationHeld(); }
  // Selects the docked item, which reads it unless it was read before, and reads it then.
  void SelectRead(int ordinal) {
    rig_->Select(Docked(ordinal));
    if (rig_->StatusText() != kReadDone) {
      EXPECT_EQ(rig_->Press(VorneCtrl::kRead), kReadDone);
    }
  }
  // The upgrade dialog that `open` opens is given the package and run, Upgrade pressed after a
  // person's pause or at once; journal: the simulator's as the dialog closed. Returns once nothing
  // runs any more.
  void RunUpgrade(const QString& package, const std::function<void()>& open, std::vector<std::string>& journal,
                  bool pause = false) {
    const int runs = rig_->Prompt().modalRuns;
    ExpectUpgradeDialog(package, [&] { journal = rig_->Sim().Journal(); }, pause);
    open();
    ASSERT_TRUE(WaitFor([&] { return rig_->Prompt().modalRuns > runs && Idle(); }));
  }

  QString Package(std::uint32_t id) {
    const package_writer::Package application = ApplicationEntry(id, image_);
    const fs::path path = dir_.path() / "docked.kfw";
    EXPECT_TRUE(package_writer::WritePackage(path, GetFileCipher(),
                                             package_writer::Manifest(package_writer::Multi({application}))));
    return QString::fromStdString(path.string());
  }
  // Selects the item, which opens the upgrade of an instrument listed in its boot loader: the
  // package for it is chosen and Upgrade pressed, after a person's pause or at once. journal: the
  // simulator's as the dialog closed.
  void UpgradeFromSelection(int ordinal, bool pause, std::vector<std::string>& journal) {
    QTreeWidgetItem* item = Docked(ordinal);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1) << item->text(0).toStdString();
    ASSERT_NE(DockedModel(static_cast<std::size_t>(ordinal)), nullptr);
    const QString package = Package(DockedModel(static_cast<std::size_t>(ordinal))->GetInstrumentId());
    // Its selection opens the upgrade.
    ASSERT_NO_FATAL_FAILURE(RunUpgrade(package, [&] { rig_->Select(item); }, journal, pause));
  }
  // The slot's flash as the simulator dumped it.
  std::vector<std::uint8_t> Flash(int slot) { return ObjcopyImage::ReadBytes(dump_.string() + ".sub" + std::to_string(slot)); }
};

class DockedReadWriteWindowSim : public DockedPositionWindowSim {};
class DockedFinishWindowSim : public DockedPositionWindowSim {
 protected:
  void FinishSlot3(bool pause, bool everySlotAnswers);
};
class DockedRefusalWindowSim : public DockedPositionWindowSim {};

// One operation on the first item listed, slot 2's instrument, read before: journalFrom_ is the
// journal's length at its press, journal_ the journal once it ended.
class DockedOperationWindowSim : public DockedPositionWindowSim {
 protected:
  void LiveReadings();
  void ClearLog();
  void Upgrade();

  std::size_t journalFrom_ = 0;
  std::vector<std::string> journal_;
};

// Start, the first readings, Stop: the detector's readings come and Stop gives it its mode back.
void DockedOperationWindowSim::LiveReadings() {
  rig_->Window().resize(1280, 800);  // room for the view's tabs
  const LiveReadingsShown shown = ShowLiveReadings(rig_->Window());
  ASSERT_NE(shown.page, nullptr) << "no live readings page";
  journalFrom_ = JournalSize();
  ASSERT_TRUE(StartLiveReadings(*shown.page, 2)) << "no readings";
  EXPECT_FALSE(shown.page->List()->GetItemText(0, 1).isEmpty()) << "a row without the detector's reading";
  shown.page->ClickStartButton();  // Stop
  ASSERT_TRUE(WaitFor([&] { return Idle() && !shown.page->IsReading(); }));
  journal_ = rig_->Sim().Journal();
  ASSERT_TRUE(Holds(journal_, journalFrom_, kReadingMode)) << "the reading mode was never set";
  const std::vector<std::string> modes = rig_->Sim().JournalLines("request 001E");
  EXPECT_NE(modes.back().rfind(kReadingMode, 0), 0u) << "the mode was not given back";
}

void DockedOperationWindowSim::ClearLog() {
  ASSERT_TRUE(rig_->Button(VorneCtrl::kClear)->isEnabled());
  journalFrom_ = JournalSize();
  EXPECT_EQ(rig_->Press(VorneCtrl::kClear), UiText(kCleared).toStdString());
  journal_ = rig_->Sim().Journal();
}

// Slot 2 ends with the image; the station and the other slots keep the application they held.
void DockedOperationWindowSim::Upgrade() {
  ASSERT_NE(DockedModel(0), nullptr);
  const QString package = Package(DockedModel(0)->GetInstrumentId());
  QPushButton* upgrade = rig_->Button(VorneCtrl::kFirmwareUpgrade);
  ASSERT_TRUE(upgrade->isEnabled());
  journalFrom_ = JournalSize();
  ASSERT_NO_FATAL_FAILURE(RunUpgrade(package, [&] { upgrade->click(); }, journal_));
  // A diffusion detector's upgrade ends each line of its text with a line break.
  EXPECT_EQ(QString::fromStdString(BoxText()).trimmed(), UiText(kUpgraded));
  journal_ = rig_->Sim().Journal();  // with what followed the dialog
  EXPECT_TRUE(Holds(journal_, journalFrom_, "request FFFB07 ")) << "nothing was written";
  Close();
  EXPECT_TRUE(ObjcopyImage::ReadBytes(dump_) == application_) << "the station's flash changed";
  EXPECT_TRUE(Flash(1) == application_) << "slot 1's flash changed";
  EXPECT_TRUE(Flash(3) == application_) << "slot 3's flash changed";
  image_.ExpectIn(Flash(2));
}

TEST_P(DockedOperationWindowSim, ReachesOnlyThePositionTheInstrumentWasFoundAt) {
  // The program's own views: the live readings page is one of them.
  ASSERT_NO_FATAL_FAILURE(Open({}, false, {}));
  // The intranet mode offers a docked diffusion detector's Clear Log.
  rig_->Window().SetSysParaFlagReader([](std::string_view name) { return name == "GX920IntraMode"; });
  ASSERT_NO_FATAL_FAILURE(SelectRead(0));
  ASSERT_NE(DockedModel(0), nullptr);
  ASSERT_EQ(DockedModel(0)->GetProductSn(), Serial(2));
  switch (GetParam().operation) {
    case DockedOperation::kLiveReadings: ASSERT_NO_FATAL_FAILURE(LiveReadings()); break;
    case DockedOperation::kClear: ASSERT_NO_FATAL_FAILURE(ClearLog()); break;
    case DockedOperation::kUpgrade: ASSERT_NO_FATAL_FAILURE(Upgrade()); break;
  }
  EXPECT_TRUE(SwitchedOnlyTo(journal_, journalFrom_, "0001"));
}

// Each operation where the station's family offers it: live readings of multi-gas detectors
// only, no Clear Log of single-gas detectors, no upgrade of multi-gas detectors docked.
INSTANTIATE_TEST_SUITE_P(
    Operations, DockedOperationWindowSim,
    ::testing::Values(
        DockedCase{"LiveReadingsMultiGasInStation12", "12", "DOCKMG", "", DockedOperation::kLiveReadings},
        DockedCase{"ClearMultiGasInStation12", "12", "DOCKMG", "", DockedOperation::kClear},
        DockedCase{"ClearDiffusionInStation15", "15", "DOCKDF", "", DockedOperation::kClear},
        DockedCase{"UpgradeSingleGasInStation7", "7", "DOCKED", "", DockedOperation::kUpgrade},
        DockedCase{"UpgradeDiffusionInStation15", "15", "DOCKDF", "", DockedOperation::kUpgrade}),
    [](const auto& p) { return std::string(p.param.name); });

// The first item listed is slot 2's instrument: its Read and its Write reach position 1 alone.
TEST_P(DockedReadWriteWindowSim, ReadAndWriteReachThePositionTheInstrumentWasFoundAt) {
  ASSERT_NO_FATAL_FAILURE(Open({"--docked-in-bootloader", "3"}));
  const std::size_t before = JournalSize();
  SelectRead(0);
  ASSERT_NE(DockedModel(0), nullptr);
  EXPECT_EQ(DockedModel(0)->GetProductSn(), Serial(2)) << "Read showed another slot's instrument";
  EXPECT_TRUE(SwitchedOnlyTo(rig_->Sim().Journal(), before, "0001")) << "the Read";

  const std::size_t beforeWrite = JournalSize();
  EXPECT_EQ(rig_->Press(VorneCtrl::kWrite), GetParam().written);
  EXPECT_TRUE(SwitchedOnlyTo(rig_->Sim().Journal(), beforeWrite, "0001")) << "the Write";
}

INSTANTIATE_TEST_SUITE_P(Stations, DockedReadWriteWindowSim,
                         ::testing::Values(DockedCase{"SingleGasInStation7", "7", "DOCKED",
                                                      "Configuration was written successfully."},
                                           DockedCase{"MultiGasInStation12", "12", "DOCKMG",
                                                      "Configuration was written successfully."}),
                         [](const auto& p) { return std::string(p.param.name); });

// Slot 3 waits in its boot loader, listed second after a silent slot 1 or third: its upgrade
// writes position 2 alone, and the instrument listed before it is still slot 2's when it is read
// after. pause: the user takes a person's time in the dialog before pressing Upgrade.
void DockedFinishWindowSim::FinishSlot3(bool pause, bool everySlotAnswers) {
  ASSERT_NO_FATAL_FAILURE(Open({"--docked-in-bootloader", "3"}, everySlotAnswers));
  const std::size_t before = JournalSize();
  std::vector<std::string> journal;
  ASSERT_NO_FATAL_FAILURE(UpgradeFromSelection(everySlotAnswers ? 2 : 1, pause, journal));
  EXPECT_EQ(BoxText(), UiText(kUpgraded).toStdString());
  EXPECT_TRUE(Holds(journal, before, "request FFFB07 ")) << "nothing was written";
  EXPECT_TRUE(SwitchedOnlyTo(journal, before, "0002")) << "the upgrade";

  // Listed again as the station now answers, slot 1 too: the selection stays on slot 3, and the
  // item of slot 2 is still slot 2's instrument.
  ASSERT_EQ(Station()->childCount(), 3);
  const auto* tree = rig_->Window().findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
  EXPECT_EQ(tree->currentItem(), Docked(2)) << "the re-listing selected another position";
  EXPECT_EQ(Docked(2)->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1) << Docked(2)->text(0).toStdString();
  const std::size_t beforeRead = JournalSize();
  SelectRead(1);
  ASSERT_NE(DockedModel(1), nullptr);
  EXPECT_EQ(DockedModel(1)->GetProductSn(), Serial(2));
  EXPECT_TRUE(SwitchedOnlyTo(rig_->Sim().Journal(), beforeRead, "0001")) << "the Read";
  Close();

  EXPECT_TRUE(Flash(1) == application_) << "slot 1's flash changed";
  EXPECT_TRUE(Flash(2) == application_) << "slot 2's flash changed";
  image_.ExpectIn(Flash(3));
}

TEST_P(DockedFinishWindowSim, TheUpgradeFromItsBootLoaderWritesItsOwnPositionOnly) { FinishSlot3(false, false); }

TEST_P(DockedFinishWindowSim, TheUpgradeStartedAfterAPersonsPauseWritesItsOwnPositionOnly) {
  FinishSlot3(true, false);
  Close();
  FinishSlot3(true, true);
}

// Slot 3, listed in its boot loader, answers nothing more once the launch found its boot loader
// there (switched off while the dialog was open): the run hears neither its application nor its
// boot loader, ends as a failure and sends nothing that changes it.
TEST_P(DockedFinishWindowSim, ABootLoaderThatFallsSilentIsLostWithNothingWritten) {
  // How often the Search switches the relay to slot 3; the launch's check switches it once more.
  ASSERT_NO_FATAL_FAILURE(Open({"--docked-in-bootloader", "3"}));
  const std::vector<std::string> searched = RelayPositions(rig_->Sim().Journal(), 0);
  const auto answered = std::count(searched.begin(), searched.end(), "0002") + 1;
  Close();

  ASSERT_NO_FATAL_FAILURE(Open({"--docked-in-bootloader", "3", "--docked-gone", "3@" + std::to_string(answered)}));
  const std::size_t before = JournalSize();
  std::vector<std::string> journal;
  ASSERT_NO_FATAL_FAILURE(UpgradeFromSelection(1, true, journal));
  const auto gone = std::find(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end(), "docked slot 3 gone");
  ASSERT_NE(gone, journal.end()) << "slot 3 answered the run";
  EXPECT_FALSE(SendsChange(journal, before)) << "a request that changes it was sent";
  EXPECT_TRUE(Holds(journal, static_cast<std::size_t>(gone - journal.begin()), "request FFFB03 "))
      << "the run never asked whether its boot loader answers";
  ASSERT_FALSE(rig_->Prompt().prompts.empty());
  EXPECT_NE(rig_->Prompt().prompts.back().icon, Prompt::Icon::kInformation) << BoxText();
  EXPECT_EQ(BoxText().find(UiText(kUpgraded).toStdString()), std::string::npos) << BoxText();
  Close();
  EXPECT_TRUE(Flash(3) == application_) << "slot 3's flash changed";
}

INSTANTIATE_TEST_SUITE_P(Stations, DockedFinishWindowSim,
                         ::testing::Values(DockedCase{"SingleGasInStation7", "7", "DOCKED", ""},
                                           DockedCase{"SingleGasInStation5", "5", "DOCKED", ""},
                                           DockedCase{"DiffusionInStation15", "15", "DOCKDF", ""}),
                         [](const auto& p) { return std::string(p.param.name); });

// Slot 3 is listed in its boot loader and runs its application by the time its upgrade opens:
// the launch is refused with the reason before anything is sent that changes it, and the Search
// the box offers lists it as it now answers.
TEST_P(DockedRefusalWindowSim, ALaunchWhereTheApplicationNowRunsIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Open({"--docked-in-bootloader", "3@1"}));
  ASSERT_NE(Docked(1)->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1) << Docked(1)->text(0).toStdString();
  const std::size_t before = JournalSize();
  const int runs = rig_->Prompt().modalRuns;
  rig_->Prompt().ExpectMessage(Prompt::Answer::kYes);
  rig_->Select(Docked(1));
  // Yes: the Search lists all three as they now answer.
  ASSERT_TRUE(WaitFor([&] {
    return rig_->Prompt().Done() && rig_->Window().Workers().Running() == 0 && !rig_->Window().OperationHeld() &&
           rig_->Window().Search().Accounting().AllReported() && rig_->Window().Search().RunningWorkers() == 0 &&
           Station() != nullptr && Station()->childCount() == 3;
  })) << "no Search listed the station anew";
  EXPECT_EQ(rig_->Prompt().modalRuns, runs) << "the upgrade dialog opened";
  const std::vector<std::string> journal = rig_->Sim().Journal();
  EXPECT_TRUE(Holds(journal, before, "docked slot 3 runs its application")) << "the check never reached slot 3";
  EXPECT_FALSE(SendsChange(journal, before)) << "a request that changes it was sent";
  const std::vector<std::string> relay = RelayPositions(journal, before);
  ASSERT_FALSE(relay.empty());
  EXPECT_EQ(relay.front(), "0002") << "the check asked another position";
  ASSERT_FALSE(rig_->Prompt().prompts.empty());
  const auto& box = rig_->Prompt().prompts.back();
  EXPECT_EQ(box.buttons, Prompt::Buttons::kYesNo);
  EXPECT_NE(box.text.indexOf(UiText(kTextRunsItsApplication)), -1) << box.text.toStdString();
  EXPECT_NE(box.text.indexOf(UiText(kTextSearchAgain)), -1) << box.text.toStdString();

  EXPECT_EQ(Docked(2)->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1) << Docked(2)->text(0).toStdString();
  Close();
  EXPECT_TRUE(Flash(3) == application_) << "slot 3's flash changed";
}

INSTANTIATE_TEST_SUITE_P(Stations, DockedRefusalWindowSim,
                         ::testing::Values(DockedCase{"SingleGasInStation7", "7", "DOCKED", ""}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// A window whose one link leads to an instrument of the family in its boot loader, searched.
class OwnLinkBootLoaderWindowSim : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!rig_) return;
    rig_->CloseWindow();
    rig_->Sim().Stop();
  }
  void OpenListedInBootLoader(const char* family) {
    App();
    ASSERT_TRUE(OpenUpgradeWindow(rig_, launcher_, {"--family", family, "--bootloader"}, kAccessCode, kPassword));
    rig_->Prompt().AllowMessages();
    ASSERT_TRUE(rig_->Search());
    item_ = rig_->Window().RootItem()->child(0);
    ASSERT_NE(item_, nullptr);
    ASSERT_NE(item_->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1) << item_->text(0).toStdString();
  }
  // Selects the item, which opens its upgrade, and answers the box that refuses it; done once
  // what the answer starts has ended.
  void SelectAndAnswer(Prompt::Answer answer) {
    runs_ = rig_->Prompt().modalRuns;
    rig_->Prompt().ExpectMessage(answer);
    rig_->Select(item_);
    ASSERT_TRUE(WaitFor([&] {
      return rig_->Prompt().Done() && rig_->Window().Workers().Running() == 0 && !rig_->Window().OperationHeld() &&
             rig_->Window().Search().Accounting().AllReported() && rig_->Window().Search().RunningWorkers() == 0;
    }));
    EXPECT_EQ(rig_->Prompt().modalRuns, runs_) << "the upgrade dialog opened";
  }

  std::optional<WindowSimRig> rig_;
  std::optional<DialogFirmwareUpgradeLauncher> launcher_;
  QTreeWidgetItem* item_ = nullptr;
  int runs_ = 0;
};

// An instrument on its own link, listed in its boot loader, that answers nothing by the time its
// upgrade opens: refused as a docked one is, with nothing sent after the ask.
TEST_F(OwnLinkBootLoaderWindowSim, ALaunchWhereNothingAnswersIsRefused) {
  ASSERT_NO_FATAL_FAILURE(OpenListedInBootLoader("9"));
  rig_->Sim().ToggleWithhold();
  const std::size_t before = rig_->Sim().Journal().size();
  ASSERT_NO_FATAL_FAILURE(SelectAndAnswer(Prompt::Answer::kNo));
  EXPECT_EQ(rig_->StatusText(), UiText(kTextNothingAnswers).toStdString());
  EXPECT_FALSE(SendsChange(rig_->Sim().Journal(), before)) << "a request that changes it was sent";
  rig_->Sim().ToggleWithhold();
}

struct OwnLinkCase {
  const char* name;
  const char* family;
};

class OwnLinkApplicationWindowSim : public OwnLinkBootLoaderWindowSim,
                                    public ::testing::WithParamInterface<OwnLinkCase> {};

// The instrument listed in its boot loader runs its application by the time its upgrade opens
// (its link now leads to one that does): the ask sees what a Search of the link lists, so the
// launch is refused with that reason, nothing is sent that changes either, and the Search the box
// offers lists the application.
TEST_P(OwnLinkApplicationWindowSim, ALaunchWhereTheApplicationNowRunsIsRefused) {
  ASSERT_NO_FATAL_FAILURE(OpenListedInBootLoader(GetParam().family));
  // Twelve characters: the simulator pads a shorter serial number with zero bytes, which the
  // identification of most families, a Search's too, rejects.
  SimProcess& application = rig_->StartUnconnectedSim({"--family", GetParam().family, "--sn", "APPSIM000042"});
  ASSERT_TRUE(application.Running());
  rig_->ConnectToFirstPort(application);
  const std::size_t before = rig_->Sim().Journal().size();
  ASSERT_NO_FATAL_FAILURE(SelectAndAnswer(Prompt::Answer::kYes));
  ASSERT_FALSE(rig_->Prompt().prompts.empty());
  const auto& box = rig_->Prompt().prompts.back();
  EXPECT_EQ(box.buttons, Prompt::Buttons::kYesNo);
  EXPECT_NE(box.text.indexOf(UiText(kTextRunsItsApplication)), -1) << box.text.toStdString();
  EXPECT_FALSE(SendsChange(application.Journal(), 0)) << "a request that changes the application was sent";
  EXPECT_FALSE(SendsChange(rig_->Sim().Journal(), before)) << "a request that changes the boot loader was sent";
  const QTreeWidgetItem* listed = rig_->Window().RootItem()->child(0);
  ASSERT_NE(listed, nullptr) << "the Search listed nothing";
  EXPECT_EQ(listed->text(0).indexOf(QStringLiteral("IN BOOTLOADER")), -1) << listed->text(0).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, OwnLinkApplicationWindowSim,
                         ::testing::Values(OwnLinkCase{"SingleGas", "1"}, OwnLinkCase{"Formaldehyde", "9"},
                                           OwnLinkCase{"PhotoIonisation", "10"}, OwnLinkCase{"Station", "7"},
                                           OwnLinkCase{"MultiGas", "11"}, OwnLinkCase{"Diffusion", "14"},
                                           OwnLinkCase{"Fixed", "26"}, OwnLinkCase{"Gateway", "24"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
