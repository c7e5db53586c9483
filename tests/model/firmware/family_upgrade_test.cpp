// The upgrade procedures of families 8, 9, 10, 14, 22 and 26 through the worker's dispatch,
// against scripted model objects: the shared shape and its end codes, the diffusion detector's
// result lines and station relay, the photo-ionisation detector's running mode, sensor modules
// chosen by MCU id, the boot loader image before the application, and the fixed detector's
// settings written back after its upgrade.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_thread.h"
#include "protocol/instrument_id.h"
#include "support/firmware_package_writer.h"
#include "support/intel_hex_text.h"
#include "support/upgrade_end_texts.h"
#include "support/upgrade_worker_fixture.h"

namespace {

namespace ur = upgrade_result;
using Op = FakeBootLoader::Op;
using std::chrono::milliseconds;

constexpr std::uint32_t kMultiGas8Id = 0x00130001;
constexpr std::uint32_t kHchoId = 0x00110001;
constexpr std::uint32_t kDiffusionId = 0x00120001;
constexpr std::uint32_t kDockedDiffusionId = 0x00120002;  // view code with position 2
constexpr std::uint32_t kStationId = 0x00030001;
constexpr std::uint32_t kPidId = 0x000A0001;
constexpr std::uint32_t kFixedId = 0x00080001;
constexpr std::uint32_t kModuleId = 0xFFFE0006;
constexpr std::uint32_t kOtherId = 0x00020001;

constexpr std::uint32_t kNormalAt = 0x0100;
constexpr std::uint32_t kSpecialAt = 0x1000;
constexpr std::uint32_t kMcuImageAt = 0x0800;  // a sector of its own

struct Entry {
  std::uint32_t id;
  std::uint32_t at = kNormalAt;  // where its image lies
  bool special = false;
  std::string mcu;               // Mcu_id text, empty for none
  std::string latest = "0.0.1~9.9.9";
  std::string version = "2.0.0";
};

class FamilyUpgradeTest : public UpgradeWorkerFixture {
 protected:
  std::string Package(const std::vector<Entry>& entries) {
    std::vector<package_writer::Package> packages;
    for (const Entry& e : entries) {
      package_writer::Package p;
      p.ids = {Hex(e.id)};
      p.version = e.version;
      p.latest = e.latest;
      if (!e.mcu.empty()) p.mcuId = e.mcu;
      if (e.special) {
        p.specialFlag = "Special";
        p.address = "00001000";
        p.bootloader = "9.0.0.0";
      }
      const std::uint8_t fill = e.special ? 0x11 : e.at == kMcuImageAt ? 0x33 : 0x5A;
      p.content = package_writer::Base64(IntelHexText({{e.at, std::vector<std::uint8_t>(0x40, fill)}}));
      packages.push_back(p);
    }
    return WritePackage(packages);
  }

  // The one end of the run, with the product names it showed.
  struct Result {
    std::uint16_t code;
    std::string text;
    std::vector<std::uint32_t> names;
  };
  Result Run(std::uint32_t productId, FakeUpgradeDevice& attached, const std::string& path,
             FakeUpgradeDevice* station = nullptr, bool compare = true) {
    RecordingRunSink sink;
    UpgradeThread worker(productId, &attached, station, packages_, sleeper_, sink);
    worker.SetSettings({compare, false});
    worker.Run(path);
    EXPECT_EQ(sink.ends.size(), 1u);
    if (sink.ends.empty()) return {0x1234, "no end", sink.names};
    return {sink.ends.back().code, sink.ends.back().text, sink.names};
  }
};

// ---- families 8 and 9: the shared shape ----

TEST_F(FamilyUpgradeTest, TheSharedShapeForMultiGas8AndFormaldehyde) {
  struct Case {
    const char* name;
    std::string version;
    bool inBootloader;
    std::uint32_t identified;
    bool special;         // a boot loader image whose new boot loader stays silent
    std::uint16_t code;
    std::string text;
    bool written;
  } cases[] = {
      {"written", "1.0.0", false, 0, false, ur::kSuccess, "", true},
      {"in its boot loader, newer than the package", "9.9.9", true, 0, false, ur::kSuccess, "", true},
      {"not listed", "1.0.0", false, kOtherId, false, ur::kNotListed, Text(200), false},
      {"up to date", "2.0.0", false, 0, false, ur::kUpToDate, "", false},
      // The boot loader pass erased the flash's first sector: the application is gone with it.
      {"silent new boot loader", "1.0.0", false, 0, true, ur::kFailed, Text(656) + " " + Text(7875), false},
  };
  for (const std::uint32_t family : {kMultiGas8Id, kHchoId}) {
    for (const Case& c : cases) {
      const std::string name = Hex(family) + " " + c.name;
      FakeUpgradeDevice d = Device(family, c.version);
      d.inBootloader = c.inBootloader;
      if (c.identified != 0) d.identifiedId = c.identified;
      std::vector<Entry> entries = {{family}};
      if (c.special) entries.push_back({family, kSpecialAt, true});
      const Result end = Run(family, d, Package(entries));
      EXPECT_EQ(end.code, c.code) << name;
      EXPECT_EQ(end.text, c.text) << name;
      EXPECT_EQ(d.loader.At(kNormalAt) == 0x5A, c.written) << name;
      EXPECT_EQ(d.calls.back(), "ClosePort") << name;
      if (c.code != ur::kSuccess) {
        EXPECT_TRUE(log_.Contains("There are some issues with upgrade.")) << name;
      }
    }
  }
  EXPECT_TRUE(log_.Contains("Device in bootloader. perform upgrade."));
  EXPECT_TRUE(log_.Contains("firmware is not for product 0x00020001"));
}

// ---- families 14 and 22 ----

TEST_F(FamilyUpgradeTest, DiffusionResultLines) {
  struct Case {
    const char* name;
    std::string version;
    bool versionReadable;
    std::string latest;
    bool special;
    std::uint16_t code;
    std::string text;
  } cases[] = {
      {"written", "1.0.0", true, "0.0.1~9.9.9", false, ur::kSuccess, Text(213) + "\n"},
      {"version unreadable", "1.0.0", false, "0.0.1~9.9.9", false, ur::kNoVersion, Text(214) + "\n"},
      {"up to date", "2.0.0", true, "0.0.1~9.9.9", false, ur::kUpToDate, Text(215) + "\n"},
      {"not for this version", "1.0.0", true, "1.5.0~1.9.9", false, ur::kFailed, Text(200) + "\n"},
      {"silent new boot loader", "1.0.0", true, "0.0.1~9.9.9", true, ur::kSuccess, Text(213) + "\n"},
  };
  for (const Case& c : cases) {
    FakeUpgradeDevice d = Device(kDiffusionId, c.version);
    d.loader.versionReadable = c.versionReadable;
    std::vector<Entry> entries = {{kDiffusionId, kNormalAt, false, "", c.latest}};
    if (c.special) entries.push_back({kDiffusionId, kSpecialAt, true});
    const Result end = Run(kDiffusionId, d, Package(entries));
    EXPECT_EQ(end.code, c.code) << c.name;
    EXPECT_EQ(end.text, c.text) << c.name;
    EXPECT_EQ(d.Count("SwitchRunningMode"), 1u) << c.name;
    EXPECT_EQ(d.calls.back(), "ClosePort") << c.name;
    // The new boot loader of these families is never polled; the link follows it to 19200.
    EXPECT_EQ(d.loader.Count(Op::kBaud), c.special ? 1u : 0u) << c.name;
  }
}

TEST_F(FamilyUpgradeTest, DiffusionFailuresEndTheRun) {
  {
    FakeUpgradeDevice d = Device(kDiffusionId);
    d.runningModeSwitches = false;
    const Result end = Run(kDiffusionId, d, Package({{kDiffusionId}}));
    EXPECT_EQ(end.code, ur::kFailed);
    EXPECT_EQ(end.text, "");
    EXPECT_EQ(d.loader.Count(Op::kWrite), 0u);
  }
  {
    FakeUpgradeDevice d = Device(kDiffusionId);
    d.loader.idReadable = false;
    const Result end = Run(kDiffusionId, d, Package({{kDiffusionId}}));
    EXPECT_EQ(end.code, ur::kNoProductId);
    EXPECT_TRUE(log_.Contains("failed to read id of 0x00120001"));
    EXPECT_EQ(d.loader.Count(Op::kWrite), 0u);
  }
  {
    // Identified as another product after its id was read: not written.
    FakeUpgradeDevice d = Device(kDiffusionId);
    d.identifiedId = kOtherId;
    const Result end = Run(kDiffusionId, d, Package({{kDiffusionId}}));
    EXPECT_EQ(end.code, ur::kFailed);
    EXPECT_EQ(end.text, Text(200));
    EXPECT_EQ(d.loader.Count(Op::kWrite), 0u);
  }
}

TEST_F(FamilyUpgradeTest, DockedDiffusionThroughTheStationsRelay) {
  {
    FakeUpgradeDevice d = Device(kDiffusionId);
    FakeUpgradeDevice station = Device(kStationId);
    const Result end = Run(kDockedDiffusionId, d, Package({{kDiffusionId}, {kStationId}}), &station);
    EXPECT_EQ(end.code, ur::kSuccess);
    EXPECT_EQ(station.relayChannels, std::vector<std::uint16_t>{2});
    EXPECT_EQ(d.Count("SwitchRunningMode"), 0u);  // the station's line keeps its speed
    EXPECT_EQ(d.loader.At(kNormalAt), 0x5A);
  }
  {
    // A relay that does not switch leaves the station answering: nothing is written to it.
    FakeUpgradeDevice d = Device(kDiffusionId);
    FakeUpgradeDevice station = Device(kStationId);
    station.relayOnWorks = false;
    const Result end = Run(kDockedDiffusionId, d, Package({{kDiffusionId}, {kStationId}}), &station);
    EXPECT_EQ(end.code, ur::kRelayFailed);
    EXPECT_TRUE(log_.Contains("can't relay to 1179650"));
    EXPECT_TRUE(d.loader.journal.empty());
    EXPECT_TRUE(station.loader.journal.empty());
    EXPECT_EQ(station.calls.back(), "ClosePort");
  }
}

// ---- family 10: running mode and sensor modules ----

class ModuleUpgradeTest : public FamilyUpgradeTest {
 protected:
  FakeUpgradeDevice Host(std::uint32_t id, std::vector<FakeUpgradeDevice::Slot> slots) {
    FakeUpgradeDevice d = Device(id);
    d.sensorCount = static_cast<std::uint16_t>(slots.size());
    d.modules = std::move(slots);
    return d;
  }
};

TEST_F(ModuleUpgradeTest, PidRunningModeDecidesOnItsModules) {
  struct Case {
    std::uint8_t mode;
    std::vector<std::uint8_t> written;
    std::vector<std::uint32_t> names;
  } cases[] = {
      {7, {}, {kPidId}},                  // powered off: only the detector
      {8, {}, {kModuleId, kPidId}},       // left as it is
      {3, {8}, {kModuleId, kPidId}},      // set to 8 first
  };
  for (const Case& c : cases) {
    FakeUpgradeDevice d = Host(kPidId, {{{kModuleId}}});
    d.runningMode = c.mode;
    const std::size_t waits = SleepsOf(milliseconds(3000));
    const Result end = Run(kPidId, d, Package({{kPidId}, {kModuleId}}));
    EXPECT_EQ(end.code, ur::kSuccess) << int{c.mode};
    EXPECT_EQ(d.writtenModes, c.written) << int{c.mode};
    EXPECT_EQ(end.names, c.names) << int{c.mode};
    EXPECT_EQ(SleepsOf(milliseconds(3000)) - waits, c.mode == 7 ? 0u : 1u) << int{c.mode};
  }
}

TEST_F(ModuleUpgradeTest, PidRunningModeFailuresEndTheRun) {
  for (const bool readFails : {true, false}) {
    FakeUpgradeDevice d = Host(kPidId, {{{kModuleId}}});
    d.runningMode = 3;
    d.runModeReadable = !readFails;
    d.runModeWritable = false;
    const Result end = Run(kPidId, d, Package({{kPidId}, {kModuleId}}));
    EXPECT_EQ(end.code, ur::kFailed);
    EXPECT_EQ(end.text, "");
    EXPECT_TRUE(log_.Contains(readFails ? "Read run mode error of 0x000a0001" : "Failed to set run mode of 0x000a0001"));
    EXPECT_EQ(d.loader.Count(Op::kEnter), 0u);
    EXPECT_EQ(d.calls.back(), "ClosePort");
  }
}

TEST_F(ModuleUpgradeTest, ModuleEntriesWithAnMcuIdNeedTheMcuIdRead) {
  struct Case {
    const char* name;
    int moduleMcu;       // what the module's MCU id read gives
    bool mcuEntryOnly;   // the package has no module entry without Mcu_id
    std::uint8_t atMcu;  // the MCU entry's image
    std::uint8_t at100;  // the module entry's without Mcu_id, and the detector's
    std::uint16_t code;
  } cases[] = {
      {"MCU id matches", 0x1234, false, 0x33, 0x5A, ur::kSuccess},
      {"another MCU: not even the entry without Mcu_id", 0x9999, false, 0xFF, 0x5A, ur::kNotListed},
      {"MCU id unreadable: the entry without Mcu_id", -1, false, 0xFF, 0x5A, ur::kSuccess},
      {"MCU id unreadable, only an MCU entry", -1, true, 0xFF, 0x5A, ur::kNotListed},
  };
  for (const Case& c : cases) {
    FakeUpgradeDevice d = Host(kPidId, {{{kModuleId}, false, c.moduleMcu}});
    std::vector<Entry> entries = {{kPidId}, {kModuleId, kMcuImageAt, false, "1234"}};
    if (!c.mcuEntryOnly) entries.push_back({kModuleId});
    const Result end = Run(kPidId, d, Package(entries));
    EXPECT_EQ(end.code, c.code) << c.name;
    EXPECT_EQ(d.Count("ReadMcuId 0"), 1u) << c.name;  // the module's; the detector has no MCU entry
    EXPECT_EQ(d.loader.At(kMcuImageAt), c.atMcu) << c.name;
    EXPECT_EQ(d.loader.At(kNormalAt), c.at100) << c.name;
  }
  EXPECT_TRUE(log_.Contains("firmware is not for product 0xfffe0006"));
}

TEST_F(ModuleUpgradeTest, ModuleResultsAndAFailedModuleNeverReadsAsSuccess) {
  {
    // The module is up to date (0x8) and the detector written: reported as it is.
    FakeUpgradeDevice d = Host(kPidId, {{{kModuleId}}});
    d.loader.version = "2.0.0";
    const Result end = Run(kPidId, d, Package({{kPidId}, {kModuleId}}));
    EXPECT_EQ(end.code, ur::kUpToDate | ur::kSensorUpToDate);
  }
  {
    // A version the package does not take sets 0x20 on the module and 0x10 on the detector.
    FakeUpgradeDevice d = Host(kPidId, {{{kModuleId}}});
    const Result end = Run(kPidId, d, Package({{kPidId, kNormalAt, false, "", "1.5.0~1.9.9"},
                                                      {kModuleId, kNormalAt, false, "", "1.5.0~1.9.9"}}));
    EXPECT_EQ(end.code, ur::kFailed);
  }
  {
    // Every write to the module fails: 0xFFFF; a second run finds it in its boot loader.
    FakeUpgradeDevice d = Host(kPidId, {{{kModuleId}}});
    for (int i = 1; i <= 9; ++i) d.loader.failingWrites.insert(i);
    Result end = Run(kPidId, d, Package({{kPidId}, {kModuleId}}));
    EXPECT_EQ(end.code, ur::kFailed);

    FakeUpgradeDevice again = Host(kPidId, {{{kModuleId}, true}});
    again.loader.version = "2.0.0";  // the module from its boot loader; the detector up to date
    end = Run(kPidId, again, Package({{kPidId}, {kModuleId}}));
    EXPECT_EQ(end.code, ur::kUpToDate);
    EXPECT_EQ(again.loader.At(kNormalAt), 0x5A);
    EXPECT_TRUE(log_.Contains("Sensor in bootloader. perform upgrade."));
  }
  {
    // A module that gives no id is not matched by the id read before it.
    FakeUpgradeDevice d = Host(kPidId, {{{0}}});
    const Result end = Run(kPidId, d, Package({{kPidId}, {kModuleId}}));
    EXPECT_EQ(end.code, ur::kNoProductId);
    EXPECT_EQ(end.names, std::vector<std::uint32_t>{kPidId});
    EXPECT_TRUE(log_.Contains("failed to get sensor id of 0x000a0001"));
  }
  {
    // The detector still answers with its module's id after the relay went off: its own image
    // is not chosen by that id.
    FakeUpgradeDevice d = Host(kPidId, {{{kModuleId}}});
    d.identifiedId = kModuleId;
    const Result end = Run(kPidId, d, Package({{kPidId}, {kModuleId}}));
    EXPECT_EQ(end.code, ur::kNoProductId);
    EXPECT_EQ(end.names, std::vector<std::uint32_t>{kModuleId});
    EXPECT_TRUE(log_.Contains("failed to read id of 0x000a0001"));
  }
}

// A module waiting in its boot loader is written without a version; the detector after it is
// not: the text names both, never the success line.
TEST_F(ModuleUpgradeTest, ModulesWrittenButNotTheDetectorSaySo) {
  struct Case {
    const char* name;
    std::uint32_t id;
    bool versionReadable;
    std::string version;
    std::uint16_t code;
    unsigned reason;
    std::string named;  // the detector's name on its line
  } cases[] = {
      {"PID, version unread", kPidId, false, "1.0.0", ur::kNoVersion, 214, "GX681: "},
      {"PID, up to date", kPidId, true, "2.0.0", ur::kUpToDate, 215, "GX681: "},
      {"fixed, version unread", kFixedId, false, "1.0.0", ur::kNoVersion, 214, "GX411: "},
  };
  for (const Case& c : cases) {
    FakeUpgradeDevice d = Host(c.id, {{{kModuleId}, true}});
    d.loader.versionReadable = c.versionReadable;
    d.loader.version = c.version;
    const Result end = Run(c.id, d, Package({{c.id}, {kModuleId}}));
    EXPECT_EQ(end.code, c.code) << c.name;
    EXPECT_EQ(end.text, c.named + Text(c.reason) + "\n" + Text(7860) + "\n") << c.name;
    EXPECT_EQ(end.names, std::vector<std::uint32_t>{kModuleId}) << c.name;
  }
}

// The detector written, its module's version unread: the text names the part upgraded besides
// the failure, never the success line.
TEST_F(ModuleUpgradeTest, TheDetectorWrittenButNotItsModuleSaysSo) {
  for (const std::uint32_t id : {kPidId, kFixedId}) {
    FakeUpgradeDevice d = Host(id, {{{kModuleId}, false, -1, false}});
    const Result end = Run(id, d, Package({{id}, {kModuleId}}));
    EXPECT_EQ(end.code, ur::kNoSensorVersion) << id;
    // Each part named by what became of it: the detector by its model.
    EXPECT_EQ(end.text, std::string(InstrumentId::GetModelName(id)) + ": " + Text(7865) + "\n" + Text(7862) + " 1: " +
                            Text(219) + "\n")
        << id;
    EXPECT_EQ(end.names, std::vector<std::uint32_t>{id}) << id;
  }
}

TEST_F(ModuleUpgradeTest, DetectorInItsBootloaderTakesTheBootloaderImageFirst) {
  struct Case {
    const char* name;
    std::string bootloader;  // the present boot loader's version
    bool compare;
    bool special;            // written before the application
  } cases[] = {
      {"older, compared", "0.1.0.0", true, true},
      {"not older, compared", "3.0.0", true, false},
      {"not older, not compared", "3.0.0", false, true},
  };
  for (const Case& c : cases) {
    FakeUpgradeDevice d = Host(kPidId, {});
    d.inBootloader = true;
    d.loader.pollsBeforeAnswer = 0;
    d.loader.bootloaderVersion = c.bootloader;
    const Result end =
        Run(kPidId, d, Package({{kPidId}, {kPidId, kSpecialAt, true}}), nullptr, c.compare);
    EXPECT_EQ(end.code, ur::kSuccess) << c.name;
    EXPECT_EQ(d.loader.At(kSpecialAt) == 0x11, c.special) << c.name;
    EXPECT_EQ(d.loader.At(kNormalAt), 0x5A) << c.name;
    const auto writes = d.loader.Of(Op::kWrite);
    ASSERT_FALSE(writes.empty()) << c.name;
    EXPECT_EQ(writes.front().address == kSpecialAt, c.special) << c.name;
    EXPECT_EQ(writes.back().address, kNormalAt) << c.name;
  }
}

// Its boot loader image is not written before an application image that lies past the flash;
// found in its boot loader, the detector is left there.
TEST_F(ModuleUpgradeTest, DetectorInItsBootloaderTakesNoBootloaderImageBeforeAnImagePastTheFlash) {
  FakeUpgradeDevice d = Host(kPidId, {});
  d.inBootloader = true;
  d.loader.pollsBeforeAnswer = 0;
  d.loader.bootloaderVersion = "0.1.0.0";
  const Result end = Run(kPidId, d, Package({{kPidId, 0x8000}, {kPidId, kSpecialAt, true}}));
  EXPECT_EQ(end.code, ur::kBadLayout);
  EXPECT_EQ(end.text, Text(7870) + "\n");
  EXPECT_EQ(d.loader.Count(Op::kErase) + d.loader.Count(Op::kWrite), 0u);
  EXPECT_EQ(d.loader.Count(Op::kRunApp), 0u);
}

// A boot loader image that lies past the flash is refused before anything is erased, and nothing
// is written after it: neither the application it came with, for a detector running or waiting
// in its boot loader, nor a module's found in its boot loader (the detector goes on, as after
// any failed module).
TEST_F(ModuleUpgradeTest, ABootloaderImagePastTheFlashWritesNothingAfterIt) {
  struct Case {
    const char* name;
    bool detectorInBootloader;
    bool module;
  } cases[] = {
      {"detector running", false, false},
      {"detector in its boot loader", true, false},
      {"module in its boot loader", false, true},
  };
  for (const Case& c : cases) {
    FakeUpgradeDevice d = c.module ? Host(kPidId, {{{kModuleId}, true, 0x1234}}) : Host(kPidId, {});
    d.inBootloader = c.detectorInBootloader;
    d.loader.bootloaderVersion = "0.1.0.0";
    std::vector<Entry> entries = {{kPidId}};
    if (c.module) {
      entries.push_back({kModuleId, kMcuImageAt, false, "1234"});
      entries.push_back({kModuleId, 0x8000, true, "1234"});
    } else {
      entries.push_back({kPidId, 0x8000, true});
    }
    const Result end = Run(kPidId, d, Package(entries));
    EXPECT_NE(end.code, ur::kSuccess) << c.name;
    EXPECT_NE(end.text.find(Text(7870)), std::string::npos) << c.name << ": " << end.text;
    for (const auto& r : d.loader.journal) {
      if (r.op != Op::kErase && r.op != Op::kWrite) continue;
      // A module's refusal leaves the detector to be written, in its own sector.
      EXPECT_TRUE(c.module && r.address < kMcuImageAt) << c.name << ": at " << std::hex << r.address;
    }
    EXPECT_EQ(d.loader.At(kMcuImageAt), 0xFF) << c.name;
  }
}

// Its boot loader pass erased the flash's first sector: a module's application is written after
// it whatever its version reads.
TEST_F(ModuleUpgradeTest, AModuleWhoseBootloaderWasWrittenTakesItsApplicationWhateverItsVersion) {
  FakeUpgradeDevice d = Host(kPidId, {{{kModuleId}, true, 0x1234}});
  d.loader.version = "2.0.0";  // the package's
  d.loader.bootloaderVersion = "0.1.0.0";
  const Result end = Run(kPidId, d,
                         Package({{kPidId}, {kModuleId, kMcuImageAt, false, "1234"}, {kModuleId, kSpecialAt, true, "1234"}}));
  EXPECT_EQ(d.loader.At(kSpecialAt), 0x11);
  EXPECT_EQ(d.loader.At(kMcuImageAt), 0x33) << std::hex << end.code << " " << end.text;
}

// A run that did not rewrite the detector's own flash leaves it in the running mode it found it
// in, unless the instrument was lost on the way.
TEST_F(ModuleUpgradeTest, PidRunningModeIsWrittenBackWhenItsOwnFlashDidNotChange) {
  FakeUpgradeDevice::Slot lostModule{{kModuleId}};
  lostModule.erasesUnanswered = true;
  struct Case {
    const char* name;
    Entry detector;
    const char* version;
    std::vector<FakeUpgradeDevice::Slot> modules;
    std::set<int> unansweredEntries;
    std::vector<std::uint8_t> written;
  } cases[] = {
      {"image past the flash", {kPidId, 0x8000}, "1.0.0", {}, {}, {8, 3}},
      {"up to date", {kPidId}, "2.0.0", {}, {}, {8, 3}},
      {"written", {kPidId}, "1.0.0", {}, {}, {8}},
      {"its module written, its own image refused", {kPidId, kNormalAt, false, "", "1.5.0~1.9.9"}, "1.0.0",
       {{{kModuleId}}}, {}, {8, 3}},
      {"lost at its boot loader entry", {kPidId}, "1.0.0", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {8}},
      {"lost while its module is erased", {kPidId}, "1.0.0", {lostModule}, {}, {8}},
  };
  for (const Case& c : cases) {
    FakeUpgradeDevice d = Host(kPidId, c.modules);
    d.runningMode = 3;
    d.loader.version = c.version;
    d.loader.unansweredEntries = c.unansweredEntries;
    std::vector<Entry> entries = {c.detector};
    if (!c.modules.empty()) entries.push_back({kModuleId});
    Run(kPidId, d, Package(entries));
    EXPECT_EQ(d.writtenModes, c.written) << c.name;
    EXPECT_EQ(d.calls.back(), "ClosePort") << c.name;
  }
}

// The instrument lost in a module's or sensor unit's pass, running or in its boot loader, at its
// selection, its id, in its boot loader pass or its application pass: nothing is entered, erased,
// written or started after it, and the end names the detector and the later modules not tried.
TEST_F(ModuleUpgradeTest, AnInstrumentLostInAModulesPassEndsTheRun) {
  auto lost = [](bool inBootloader, int mcuId = -1) {
    FakeUpgradeDevice::Slot s{{kModuleId}, inBootloader, mcuId};
    s.erasesUnanswered = true;
    return s;
  };
  // Before anything of the module's flash is asked: its selection or its id left unanswered.
  FakeUpgradeDevice::Slot selectionLost{{kModuleId}};
  selectionLost.selectionUnanswered = true;
  FakeUpgradeDevice::Slot idLost{{kModuleId}};
  idLost.idReadsUnanswered = true;
  const std::string untried = Text(7863) + " " + Text(7866) + " 1.\n";
  const std::string slot1 = Text(7862) + " 1: ";
  const std::vector<Entry> withBootloader = {
      {kPidId}, {kModuleId, kMcuImageAt, false, "1234"}, {kModuleId, kSpecialAt, true, "1234"}};
  struct Case {
    const char* name;
    std::uint32_t id;
    std::vector<FakeUpgradeDevice::Slot> slots;
    std::vector<Entry> entries;
    std::size_t entered;  // boot loader entries, all before the loss
    std::string text;
  } cases[] = {
      {"running, its application pass", kPidId, {lost(false)}, {{kPidId}, {kModuleId}}, 1,
       "GX681: " + untried + slot1 + UpgradeEndTexts({7869, 7875}) + "\n"},
      {"running, its boot loader pass", kPidId, {lost(false, 0x1234)}, withBootloader, 1,
       "GX681: " + untried + slot1 + UpgradeEndTexts({7878, 7875}) + "\n"},
      {"in its boot loader, its boot loader pass", kPidId, {lost(true, 0x1234)}, withBootloader, 2,
       "GX681: " + untried + slot1 + UpgradeEndTexts({7878, 7875}) + "\n"},
      {"the first of two", kPidId, {lost(false), {{kModuleId}}}, {{kPidId}, {kModuleId}}, 1,
       "GX681: " + untried + slot1 + UpgradeEndTexts({7869, 7875}) + "\n" + Text(7862) + " 2: " + untried},
      // Lost, the detector's settings are not written back; the end says so.
      {"a fixed detector's sensor unit", kFixedId, {lost(false)}, {{kFixedId}, {kModuleId}}, 1,
       "GX411: " + untried + slot1 + UpgradeEndTexts({7869, 7875}) + "\n" + Text(229) + "\n"},
      {"its selection unanswered", kPidId, {selectionLost, {{kModuleId}}}, {{kPidId}, {kModuleId}}, 0,
       "GX681: " + untried + slot1 + Text(7869) + "\n" + Text(7862) + " 2: " + untried},
      {"its id unanswered", kPidId, {idLost}, {{kPidId}, {kModuleId}}, 0, "GX681: " + untried + slot1 + Text(7869) + "\n"},
      // Nothing was erased: the detector's settings are its own.
      {"a fixed detector's sensor unit, its selection unanswered", kFixedId, {selectionLost}, {{kFixedId}, {kModuleId}},
       0, "GX411: " + untried + slot1 + Text(7869) + "\n"},
  };
  for (const Case& c : cases) {
    FakeUpgradeDevice d = Host(c.id, c.slots);
    d.loader.bootloaderVersion = "0.1.0.0";
    const Result end = Run(c.id, d, Package(c.entries));
    EXPECT_EQ(end.code, ur::kFailed) << c.name;
    EXPECT_EQ(end.text, c.text) << c.name;
    EXPECT_EQ(std::count(end.names.begin(), end.names.end(), c.id), 0) << c.name;
    EXPECT_EQ(d.loader.Count(Op::kEnter), c.entered) << c.name;
    EXPECT_EQ(d.loader.Count(Op::kWrite) + d.loader.Count(Op::kRunApp) + d.loader.Count(Op::kRunAtStart), 0u) << c.name;
    EXPECT_EQ(d.Count("RestoreSettings"), 0u) << c.name;
  }
}

// A module whose selection or id failed with the instrument answering is left: the next module
// and the detector are written.
TEST_F(ModuleUpgradeTest, AModuleFailedWithTheInstrumentAnsweringLeavesTheOthersToBeWritten) {
  const struct {
    const char* name;
    FakeUpgradeDevice::Slot first;
    bool refused;
  } cases[] = {
      {"its selection refused", {{kModuleId}}, true},
      {"no id in its answer", {{0}}, false},
  };
  for (const auto& c : cases) {
    FakeUpgradeDevice d = Host(kPidId, {c.first, {{kModuleId}}});
    if (c.refused) d.failingSelections = {0};
    const Result end = Run(kPidId, d, Package({{kPidId}, {kModuleId}}));
    EXPECT_EQ(end.names, (std::vector<std::uint32_t>{kModuleId, kPidId})) << c.name;
    EXPECT_EQ(end.text.find(Text(7863)), std::string::npos) << c.name << ": " << end.text;
    EXPECT_EQ(d.Count("SelectSensorModule 1"), 1u) << c.name;
  }
}

// The detector found in its boot loader, lost in its boot loader pass: its application pass does
// not follow.
TEST_F(ModuleUpgradeTest, ADetectorInItsBootloaderLostInItsBootloaderPassIsWrittenNothingMore) {
  for (const std::uint32_t id : {kPidId, kFixedId}) {
    FakeUpgradeDevice d = Host(id, {});
    d.inBootloader = true;
    d.loader.pollsBeforeAnswer = 0;
    d.loader.erasesUnanswered = true;
    const Result end = Run(id, d, Package({{id}, {id, kSpecialAt, true}}));
    EXPECT_EQ(end.code, ur::kFailed) << id;
    // A fixed detector's settings cannot be written back to an instrument that is gone.
    const std::string settings = id == kFixedId ? Text(229) + "\n" : "";
    EXPECT_EQ(end.text, UpgradeEndTexts({7878, 7875}) + "\n" + settings) << id;
    EXPECT_EQ(d.Count("RestoreSettings"), 0u) << id;
    EXPECT_EQ(d.loader.Count(Op::kEnter), 1u) << id;
    EXPECT_EQ(d.loader.Count(Op::kWrite) + d.loader.Count(Op::kRunApp) + d.loader.Count(Op::kRunAtStart), 0u) << id;
  }
}

// A module's boot loader pass that failed before it changed anything is no boot loader written:
// the module's application is written, and the end names the boot loader's failure, never an
// up-to-date module.
TEST_F(ModuleUpgradeTest, AModuleWhoseBootloaderPassChangedNothingIsNotTakenAsWritten) {
  FakeUpgradeDevice d = Host(kPidId, {{{kModuleId}, true, 0x1234}});
  d.loader.version = "2.0.0";  // the package's
  d.loader.bootloaderVersion = "0.1.0.0";
  d.loader.failingEntries = {2, 3, 4, 5, 6, 7, 8, 9, 10};  // every entry of its boot loader pass
  const Result end = Run(kPidId, d,
                         Package({{kPidId}, {kModuleId, kMcuImageAt, false, "1234"}, {kModuleId, kSpecialAt, true, "1234"}}));
  EXPECT_EQ(d.loader.At(kSpecialAt), 0xFF);
  EXPECT_EQ(d.loader.At(kMcuImageAt), 0x33) << std::hex << end.code << " " << end.text;
  EXPECT_NE(end.text.find(Text(7862) + " 1: " + UpgradeEndTexts({7879, 7872})), std::string::npos) << end.text;
}

// ---- family 26 ----

TEST_F(ModuleUpgradeTest, FixedDetectorUpgradesItsOneSensorUnitAndRestoresItsSettings) {
  for (const std::size_t units : {std::size_t{1}, std::size_t{2}}) {
    std::vector<FakeUpgradeDevice::Slot> slots(units, FakeUpgradeDevice::Slot{{kModuleId}});
    FakeUpgradeDevice d = Host(kFixedId, slots);
    const Result end = Run(kFixedId, d, Package({{kFixedId}, {kModuleId}}));
    EXPECT_EQ(end.code, ur::kSuccess) << units;
    EXPECT_EQ(end.text, "") << units;
    EXPECT_EQ(end.names, units == 1 ? (std::vector<std::uint32_t>{kModuleId, kFixedId})
                                    : std::vector<std::uint32_t>{kFixedId})
        << units;
    const std::vector<std::string> restore = {"ResetInstrumentBaudRate", "RestoreSettings",
                                              "SelectSensorModule 0", "RestoreIdentity", "SetRelayOff"};
    const auto at = std::find(d.calls.begin(), d.calls.end(), "ResetInstrumentBaudRate");
    ASSERT_NE(at, d.calls.end()) << units;
    EXPECT_TRUE(std::equal(restore.begin(), restore.end(), at)) << units;
  }
}

// A rewritten flash loses the detector's settings: they are written back after any erase or
// write, whether the upgrade succeeded or not, and only then. A written detector is told upgraded
// before the settings that were not written back; a failed one never is.
TEST_F(ModuleUpgradeTest, FixedRestoreRunsAfterAChangedFlashAndOnlyAddsText) {
  enum class Upgrade { kWritten, kWrittenBesideAnUpToDateUnit, kWriteRefused, kBootloaderUnreached };
  const std::string writeRefused = Text(7868) + " " + Text(7875) + "\n";
  struct Case {
    const char* name;
    Upgrade upgrade;
    bool settings;
    bool identity;
    std::uint16_t code;
    std::string text;
  } cases[] = {
      // The failure named by its reason first.
      {"failed upgrade, restored", Upgrade::kWriteRefused, true, true, ur::kFailed, writeRefused},
      {"settings refused", Upgrade::kWritten, false, true, ur::kSuccess, Text(213) + "\n" + Text(229) + "\n"},
      {"both refused", Upgrade::kWritten, false, false, ur::kSuccess,
       Text(213) + "\n" + Text(229) + "\n" + Text(230) + "\n"},
      // Its code alone would be told upgraded too.
      {"settings refused beside an up-to-date sensor unit", Upgrade::kWrittenBesideAnUpToDateUnit, false, true,
       ur::kSensorUpToDate, Text(213) + "\n" + Text(229) + "\n"},
      {"both refused after a failed upgrade", Upgrade::kWriteRefused, false, false, ur::kFailed,
       writeRefused + Text(229) + "\n" + Text(230) + "\n"},
      // Nothing erased: the detector keeps the settings it holds.
      {"refused before any erase", Upgrade::kBootloaderUnreached, false, false, ur::kNotReady, Text(7872) + "\n"},
  };
  for (const Case& c : cases) {
    // Two sensor units: none is upgraded, the first still gets its identity back. One unit whose
    // entry is not newer than it: left as it is.
    const bool oneUnit = c.upgrade == Upgrade::kWrittenBesideAnUpToDateUnit;
    FakeUpgradeDevice d = oneUnit ? Host(kFixedId, {{{kModuleId}}}) : Host(kFixedId, {{{kModuleId}}, {{kModuleId}}});
    if (c.upgrade == Upgrade::kWriteRefused) d.loader.writesFail = true;
    if (c.upgrade == Upgrade::kBootloaderUnreached) d.loader.entryFailures = 100;
    d.restoreSettingsWorks = c.settings;
    d.restoreIdentityWorks = c.identity;
    std::vector<Entry> entries = {{kFixedId}};
    if (oneUnit) entries.push_back({kModuleId, kMcuImageAt, false, "", "0.0.1~9.9.9", d.loader.version});
    const std::size_t waits = SleepsOf(milliseconds(3000));
    const Result end = Run(kFixedId, d, Package(entries));
    EXPECT_EQ(end.code, c.code) << c.name;
    EXPECT_EQ(end.text, c.text) << c.name;
    const bool restored = c.upgrade != Upgrade::kBootloaderUnreached;
    EXPECT_EQ(d.Count("RestoreSettings"), restored ? 1u : 0u) << c.name;
    EXPECT_EQ(d.Count("RestoreIdentity"), restored ? 1u : 0u) << c.name;
    // The detector counts as upgraded whatever its result: the restart wait comes first.
    EXPECT_EQ(SleepsOf(milliseconds(3000)) - waits, restored ? 1u : 0u) << c.name;
  }
  EXPECT_TRUE(log_.Contains("There are some issues with upgrade: " + writeRefused + Text(229)));
  EXPECT_TRUE(log_.Contains("Failed to restore sensor settings"));
}

// Found in its boot loader, the detector's new application starts with its settings at their
// factory values: they are written back after the flash was written, and the end says which were
// not; a run that changed no flash writes nothing back. Every run tells its end whether a flash
// changed, so that settings not written back are held for the next.
TEST_F(ModuleUpgradeTest, FixedDetectorWrittenFromItsBootloaderGetsItsSettingsBack) {
  struct Case {
    const char* name;
    std::uint32_t imageAt;
    bool settings;
    bool identity;
    std::uint16_t code;
    std::string text;
  } cases[] = {
      {"written back", kNormalAt, true, true, ur::kSuccess, ""},
      // Written, it is told upgraded before what was not restored.
      {"sensor unit's refused", kNormalAt, true, false, ur::kSuccess, Text(213) + "\n" + Text(230) + "\n"},
      {"none known", kNormalAt, false, false, ur::kSuccess, Text(213) + "\n" + Text(229) + "\n" + Text(230) + "\n"},
      {"image past the flash", 0x8000, true, true, ur::kBadLayout, Text(7870) + "\n"},
  };
  for (const Case& c : cases) {
    FakeUpgradeDevice d = Host(kFixedId, {{{kModuleId}}});
    d.inBootloader = true;
    d.loader.pollsBeforeAnswer = 0;
    d.restoreSettingsWorks = c.settings;
    d.restoreIdentityWorks = c.identity;
    const Result end = Run(kFixedId, d, Package({{kFixedId, c.imageAt}}));
    EXPECT_EQ(end.code, c.code) << c.name;
    EXPECT_EQ(end.text, c.text) << c.name;
    const bool written = c.imageAt == kNormalAt;
    EXPECT_EQ(d.loader.At(kNormalAt) == 0x5A, written) << c.name;
    const std::vector<std::string> restore = {"ResetInstrumentBaudRate", "RestoreSettings", "SelectSensorModule 0",
                                              "RestoreIdentity", "SetRelayOff", "ClosePort", "EndWriteBack 1"};
    const auto at = std::find(d.calls.begin(), d.calls.end(), restore.front());
    if (written) {
      ASSERT_EQ(d.calls.end() - at, static_cast<std::ptrdiff_t>(restore.size())) << c.name;
      EXPECT_TRUE(std::equal(restore.begin(), restore.end(), at)) << c.name;
    } else {
      EXPECT_EQ(at, d.calls.end()) << c.name;
      EXPECT_EQ(d.calls.back(), "EndWriteBack 0") << c.name;
    }
  }
}

TEST_F(ModuleUpgradeTest, FixedDetectorWhoseIdIsUnreadableIsLeftAlone) {
  FakeUpgradeDevice d = Host(kFixedId, {});
  d.loader.idReadable = false;
  const Result end = Run(kFixedId, d, Package({{kFixedId}}));
  EXPECT_EQ(end.code, ur::kNoProductId);
  EXPECT_TRUE(log_.Contains("failed to read configurations of 0x00080001"));
  EXPECT_EQ(d.Count("RestoreSettings"), 0u);
  EXPECT_EQ(d.loader.Count(Op::kEnter), 0u);
}

}  // namespace
