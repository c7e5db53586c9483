// Upgrades of detectors with sensor modules against dorod-instrument-sim, each module's part of the
// run: an instrument lost in a module's pass ends the run there even when it answers again, a
// module's part is not continued by the next module, and the running mode is put back when the
// detector's own flash was not rewritten.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/firmware_upgrade_sim_fixture.h"
#include "support/hang_guard.h"
#include "utils/kivrel/kvcommon.h"

namespace {

using namespace firmware_sim;

constexpr std::uint32_t kPidModule = 0xFFFE0006;
constexpr std::uint32_t kMultiGasModules[] = {0xFFFE0001, 0xFFFE0002};

std::string Text(unsigned id) { return GetCommonUtils().LoadUiText(id); }
bool Starts(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

// The number of the reply to the first request with the prefix while the run's first module is
// selected (from its relay on to its relay off); 0 when there is none.
std::uint32_t ModuleReplyTo(const std::vector<std::string>& journal, std::size_t from, const std::string& prefix) {
  bool selected = false;
  bool asked = false;
  for (std::size_t at = from; at < journal.size(); ++at) {
    const std::string& line = journal[at];
    if (Starts(line, "request FFF501")) selected = true;
    if (selected && Starts(line, "request FFF502")) return 0;
    if (selected && Starts(line, prefix)) asked = true;
    if (asked && Starts(line, "reply ")) return static_cast<std::uint32_t>(std::stoul(line.substr(6)));
  }
  return 0;
}

// A module of each procedure and where its pass loses the instrument: the first block of its boot
// loader image, the first of its application, its boot loader entry, its selection or its version
// read.
struct LostCase {
  const char* name;
  int family;
  std::uint32_t productId;
  int position;
  std::vector<std::string> options;
  bool bootloaderImage;  // the package brings the first module a boot loader image
  std::string lostAt;    // the request whose reply is the first withheld
  bool flashChanged;     // the module's flash changed before the loss
  // Lost at its selection, the instrument answers again at the first other request: the run
  // ends there, without a relay off.
  bool atSelection = false;
};

class ModuleLostSimTest : public FirmwareSimFixture {
 protected:
  std::vector<std::uint32_t> ModuleIds(const LostCase& c) {
    if (c.family == 10) return {kPidModule};
    if (c.family == 11) return {std::begin(kMultiGasModules), std::end(kMultiGasModules)};
    // A fixed detector's sensor unit's id, read with its settings.
    auto& fixed = static_cast<FixedGas&>(*model_);
    ReadFixedSettings(fixed);
    return {fixed.GetDockedInstrumentId()};
  }
  std::string LostPackage(const LostCase& c) {
    const std::vector<std::uint32_t> modules = ModuleIds(c);
    std::vector<package_writer::Package> entries = {Entry(model_->GetInstrumentId())};
    if (c.bootloaderImage) entries.push_back(BootloaderEntry(modules.front()));
    for (const std::uint32_t id : modules) entries.push_back(Entry(id));
    return Package(entries);
  }
  Case Target(const LostCase& c, std::vector<std::string> more) const {
    Case t{c.family, c.productId, c.position, c.options};
    t.options.insert(t.options.end(), {"--flash-load", loaded_.string()});
    t.options.insert(t.options.end(), more.begin(), more.end());
    return t;
  }
  // Waits for the request the instrument answers again at, after the withhold began: the module's
  // relay off, or for a loss at the selection any request but the selection's. False when the run
  // ended first.
  bool AnsweredAgainAt(const LostCase& c, const std::atomic<bool>& finished) const {
    bool answeredAgain = false;
    sim_->WaitForJournalWhere([&](const std::vector<std::string>& journal) {
      bool withheld = false;
      for (const std::string& line : journal) {
        if (Starts(line, "fault withhold ")) withheld = true;
        const bool answered = c.atSelection ? Starts(line, "request ") && !Starts(line, c.lostAt)
                                            : Starts(line, "request FFF502");
        answeredAgain = answeredAgain || (withheld && answered);
      }
      return answeredAgain || finished;
    });
    return answeredAgain;
  }

  const fs::path loaded_ = dir_.path() / "application.bin";
};

class ModuleLostSim : public ModuleLostSimTest, public ::testing::WithParamInterface<LostCase> {};

// Withheld from the request the case names on, the instrument answers again once the module's relay
// has been let go (lost at its selection: at the next request), as after an instrument stood still
// for seconds: nothing of the boot loader is asked after that, neither the detector's flash nor a
// later module's changes, and the end names the detector and the later modules not tried and the
// module that may be incomplete.
TEST_P(ModuleLostSim, NothingIsWrittenAfterTheLossAndTheEndSaysWhatWasNotTried) {
  const LostCase& c = GetParam();
  const std::vector<std::uint8_t> application = FlashHoldingTheImage();
  ObjcopyImage::WriteBytes(loaded_, application);

  // Where the module's request is answered, from a run without a fault: a simulator started the
  // same way numbers its replies the same.
  Start(Target(c, {}));
  std::string path = LostPackage(c);
  std::size_t from = sim_->Journal().size();
  const EndSink undisturbed = Upgrade(Target(c, {}), path);
  ASSERT_EQ(undisturbed.code, ur::kSuccess) << std::hex << undisturbed.code << " " << undisturbed.text;
  const std::uint32_t reply = ModuleReplyTo(sim_->Journal(), from, c.lostAt);
  ASSERT_NE(reply, 0u) << "no " << c.lostAt << " to the first module";
  TearDown();

  const Case lost = Target(c, {"--fault", "withhold@" + std::to_string(reply)});
  Start(lost);
  const std::string detector(InstrumentId::GetModelName(model_->GetInstrumentId()));
  path = LostPackage(c);
  CommonCom::ReleaseClaims();  // the link goes to the worker's thread
  EndSink end;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    end = Upgrade(lost, path);
    finished = true;
  });
  const bool answeredAgain = AnsweredAgainAt(c, finished);
  sim_->ToggleWithhold();
  worker.join();
  ASSERT_TRUE(answeredAgain || c.atSelection) << "the module's relay was never let go";

  EXPECT_EQ(end.ends, 1);
  EXPECT_NE(end.code, ur::kSuccess);
  const std::string untried = Text(7863) + " " + Text(7866) + " 1.\n";
  EXPECT_EQ(end.text.rfind(detector + ": " + untried + Text(7862) + " 1: ", 0), 0u) << end.text;
  EXPECT_EQ(end.text.find(Text(7875)) != std::string::npos, c.flashChanged) << end.text;
  if (c.family == 11) {
    EXPECT_NE(end.text.find(Text(7862) + " 2: " + untried), std::string::npos) << end.text;
  }
  // Nothing is written back to a fixed detector lost on the way either; the end says so. With its
  // flash unchanged its settings are its own.
  if (c.family == 26 && c.flashChanged) {
    EXPECT_EQ(end.text.substr(end.text.size() - Text(229).size() - 1), Text(229) + "\n") << end.text;
  }
  const std::vector<std::string> journal = sim_->Journal();
  bool withheld = false;
  bool letGoAfter = false;
  for (const std::string& line : journal) {
    if (Starts(line, "fault withhold ")) withheld = true;
    if (withheld && (c.atSelection || Starts(line, "request FFF502"))) letGoAfter = true;
    EXPECT_FALSE(letGoAfter && Starts(line, "request FFFB")) << "after the module's relay went off: " << line;
  }
  std::cout << "[ lost in a module ] " << c.name << ": \"" << end.text << "\"\n";
  model_->ClosePort();
  sim_->Stop();
  EXPECT_TRUE(ObjcopyImage::ReadBytes(dump_) == application) << "the detector's flash changed";
  if (c.family == 11) {
    EXPECT_TRUE(SubFlash(2) == application) << "the second module's flash changed";
  }
}

const std::vector<std::string> kPidModule1 = {"--sub-devices", "1", "--running-mode", "8"};
const std::vector<std::string> kFixedUnit = {"--product-id", "0x00080002", "--sub-devices", "1", "--sn", "FIXED0000042"};
const std::vector<std::string> kMultiGasInBootloader = {"--sensors", "1,2", "--module-bootloaders",
                                                        "--module-in-bootloader", "1", "--running-mode", "2"};
const std::vector<std::string> kMultiGasRunning = {"--sensors", "1,2", "--module-bootloaders", "--running-mode", "2"};

INSTANTIATE_TEST_SUITE_P(
    Table, ModuleLostSim,
    ::testing::Values(
        LostCase{"PidModuleBootloaderPass", 10, 0x000A0000, 3, kPidModule1, true, "request FFFB07 0803", true},
        LostCase{"PidModuleApplicationPass", 10, 0x000A0000, 3, kPidModule1, false, "request FFFB07 ", true},
        LostCase{"FixedSensorUnitBootloaderPass", 26, 0x00080000, 6, kFixedUnit, true, "request FFFB07 0803", true},
        LostCase{"FixedSensorUnitApplicationPass", 26, 0x00080000, 6, kFixedUnit, false, "request FFFB07 ", true},
        LostCase{"MultiGasModuleInItsBootloaderApplicationPass", 11, 0x00040000, 4, kMultiGasInBootloader, false,
                 "request FFFB07 ", true},
        LostCase{"MultiGasModuleInItsBootloaderAtItsEntry", 11, 0x00040000, 4, kMultiGasInBootloader, false,
                 "request FFFB00", false},
        LostCase{"PidModuleAtItsSelection", 10, 0x000A0000, 3, kPidModule1, false, "request FFF501", false, true},
        // Its version request left unanswered on every try: as lost as at any other step.
        LostCase{"PidModuleAtItsVersionRead", 10, 0x000A0000, 3, kPidModule1, false, "request 0023 ", false},
        LostCase{"FixedSensorUnitAtItsVersionRead", 26, 0x00080000, 6, kFixedUnit, false, "request 0023 ", false},
        LostCase{"MultiGasRunningModuleAtItsVersionRead", 11, 0x00040000, 4, kMultiGasRunning, false, "request 0023 ",
                 false}),
    [](const auto& p) { return std::string(p.param.name); });

// A module found in its boot loader whose boot loader information request goes unanswered, and
// only that request (with its repeats): the instrument is lost there, and nothing is entered,
// erased, written or started after it, even though it answers the next command.
TEST_F(ModuleLostSimTest, AModuleInItsBootloaderLostAtItsInformationGetsNothingAfter) {
  const LostCase c{"PidModuleInItsBootloader", 10, 0x000A0000, 3,
                   {"--sub-devices", "1", "--running-mode", "8", "--module-in-bootloader", "1"}, false,
                   "request FFFB00", false};
  const std::vector<std::uint8_t> application = FlashHoldingTheImage();
  ObjcopyImage::WriteBytes(loaded_, application);
  Start(Target(c, {}));
  std::string path = LostPackage(c);
  const std::size_t from = sim_->Journal().size();
  const EndSink undisturbed = Upgrade(Target(c, {}), path);
  ASSERT_EQ(undisturbed.code, ur::kSuccess) << std::hex << undisturbed.code << " " << undisturbed.text;
  const std::uint32_t reply = ModuleReplyTo(sim_->Journal(), from, c.lostAt);
  ASSERT_NE(reply, 0u) << "no " << c.lostAt << " to the module";
  TearDown();

  const std::string ignored = "FFFB00@" + std::to_string(reply) + "-" + std::to_string(reply);
  Start(Target(c, {"--ignore", ignored}));
  path = LostPackage(c);
  const std::string detector(InstrumentId::GetModelName(model_->GetInstrumentId()));
  const EndSink end = Upgrade(Target(c, {"--ignore", ignored}), path);
  EXPECT_EQ(end.ends, 1);
  EXPECT_NE(end.code, ur::kSuccess);
  EXPECT_EQ(end.text.rfind(detector + ": " + Text(7863) + " " + Text(7866) + " 1.\n" + Text(7862) + " 1: " + Text(7869), 0),
            0u)
      << end.text;
  bool unanswered = false;
  for (const std::string& line : sim_->Journal()) {
    if (Starts(line, "unanswered FFFB00") || Starts(line, "ignored FFFB00")) unanswered = true;
    EXPECT_FALSE(unanswered && (Starts(line, "request FFFB0") || Starts(line, "request FFFB1")) &&
                 !Starts(line, "request FFFB00"))
        << "after the loss: " << line;
  }
  model_->ClosePort();
  sim_->Stop();
  EXPECT_TRUE(SubFlash(1) == application) << "the module's flash changed";
  EXPECT_TRUE(ObjcopyImage::ReadBytes(dump_) == application) << "the detector's flash changed";
}

using SensorModulePartSimTest = FirmwareSimFixture;

// The first module's new boot loader does not start; the second waits in its boot loader and its
// package brings it only an application: that is a part of its own, written and named so, never an
// application written beside the first module's failed boot loader, whether the two modules are of
// two types or of one (and so share a product id).
TEST_F(SensorModulePartSimTest, AModulesPartIsNotContinuedByTheNextModule) {
  const struct {
    const char* name;
    const char* sensors;
    std::uint32_t second;
  } cases[] = {{"two types", "1,2", kMultiGasModules[1]}, {"one type", "1,1", kMultiGasModules[0]}};
  for (const auto& run : cases) {
    SCOPED_TRACE(run.name);
    const Case c{11, 0x00040000, 4,
                 {"--sensors", run.sensors, "--module-bootloaders", "--module-in-bootloader", "2", "--running-mode",
                  "2", "--new-bootloader-missing"}};
    Start(c);
    std::vector<package_writer::Package> entries = {Entry(model_->GetInstrumentId()),
                                                    BootloaderEntry(kMultiGasModules[0]), Entry(kMultiGasModules[0])};
    if (run.second != kMultiGasModules[0]) entries.push_back(Entry(run.second));
    const EndSink end = Upgrade(c, Package(entries));
    EXPECT_EQ(end.ends, 1);
    EXPECT_NE(end.code, ur::kSuccess);
    EXPECT_NE(end.text.find(Text(7862) + " 1: " + Text(656)), std::string::npos) << end.text;
    EXPECT_NE(end.text.find(Text(7862) + " 2: " + Text(7865) + "\n"), std::string::npos) << end.text;
    EXPECT_EQ(end.text.find(Text(7879)), std::string::npos) << end.text;
    model_->ClosePort();
    sim_->Stop();
    image_.ExpectIn(SubFlash(2));
    TearDown();
  }
}

// A module written, the detector's own image past its flash and so refused before any erase: the
// detector's flash is as it was, and so is the running mode the run switched it from.
TEST_F(SensorModulePartSimTest, ADetectorWhoseOwnImageWasRefusedBesideAWrittenModuleGetsItsRunningModeBack) {
  const std::string pastTheFlash = IntelHexText({{0x08040100, std::vector<std::uint8_t>(64, 0x5A)}});
  const struct {
    const char* name;
    Case target;
    std::vector<std::uint32_t> modules;
    int mode;
  } cases[] = {
      {"photo-ionisation", {10, 0x000A0000, 3, {"--sub-devices", "1", "--running-mode", "3"}}, {kPidModule}, 3},
      {"multi-gas",
       {11, 0x00040000, 4, {"--sensors", "1,2", "--module-bootloaders", "--running-mode", "2"}},
       {std::begin(kMultiGasModules), std::end(kMultiGasModules)},
       2},
  };
  for (const auto& run : cases) {
    SCOPED_TRACE(run.name);
    Start(run.target);
    std::vector<package_writer::Package> entries = {Entry(model_->GetInstrumentId(), std::nullopt, pastTheFlash)};
    for (const std::uint32_t id : run.modules) entries.push_back(Entry(id));
    const EndSink end = Upgrade(run.target, Package(entries));
    EXPECT_EQ(end.ends, 1);
    EXPECT_NE(end.code, ur::kSuccess) << end.text;
    EXPECT_NE(end.text.find(Text(7870)), std::string::npos) << end.text;
    ASSERT_TRUE(model_->OpenPort());
    const int mode = run.target.family == 10 ? static_cast<PidGas&>(*model_).ReadRunModeWithRetry()
                                             : static_cast<MultiGas&>(*model_).ReadRunningMode();
    model_->ClosePort();
    EXPECT_EQ(mode, run.mode);
    sim_->Stop();
    image_.ExpectIn(SubFlash(1));
    TearDown();
  }
}

}  // namespace
