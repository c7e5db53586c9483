// The upgrade worker against scripted model objects and a fake sleeper: the package checks made
// before any link opens, each procedure's failure lines with their code, text and log line, the
// end mapping, and exactly one end per run.
#include "model/firmware/upgrade_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_run_sink.h"
#include "protocol/fmunpackager.h"
#include "support/firmware_package_writer.h"
#include "support/intel_hex_text.h"
#include "support/upgrade_worker_fixture.h"
#include "utils/kivrel/kvcommon.h"

namespace {

namespace ur = upgrade_result;
using Op = FakeBootLoader::Op;
using std::chrono::milliseconds;

constexpr std::uint32_t kSingleGasId = 0x00010001;
constexpr std::uint32_t kDockedProductId = 0x00010003;  // view code with position 3
constexpr std::uint32_t kStationId = 0x00030001;
constexpr std::uint32_t kMultiGasId = 0x00040001;
constexpr std::uint32_t kGatewayId = 0x00020001;
constexpr std::uint32_t kSensorA = 0xFFFE0101;
constexpr std::uint32_t kSensorB = 0xFFFE0202;
// How the end names the detector beside its sensor modules.
const std::string kMultiGasName = "GX900: ";

class UpgradeThreadTest : public UpgradeWorkerFixture {
 protected:
  // A package whose one normal image lists the ids; with sensor ids, a second package for them.
  std::string Package(std::vector<std::uint32_t> ids, std::string version = "2.0.0",
                      bool special = false, std::string latest = "0.0.1~9.9.9") {
    std::vector<package_writer::Package> packages;
    package_writer::Package p;
    for (std::uint32_t id : ids) p.ids.push_back(Hex(id));
    p.ids.erase(p.ids.begin());  // the writer's default id
    p.version = version;
    p.latest = latest;
    p.content = package_writer::Base64(IntelHexText({{0x0100, std::vector<std::uint8_t>(0x80, 0x5A)}}));
    packages.push_back(p);
    if (special) {
      p.specialFlag = "Special";
      p.address = "00001000";
      p.bootloader = "9.0.0.0";
      p.content = package_writer::Base64(IntelHexText({{0x1000, std::vector<std::uint8_t>(0x40, 0x11)}}));
      packages.push_back(p);
    }
    return WritePackage(packages);
  }

  RecordingRunSink::End Run(std::uint32_t productId, FakeUpgradeDevice* attached,
                            const std::string& path, FakeUpgradeDevice* station = nullptr,
                            UpgradeThread::Settings settings = {}) {
    UpgradeThread worker(productId, attached, station, packages_, sleeper_, sink_);
    worker.SetSettings(settings);
    worker.Run(path);
    EXPECT_EQ(sink_.ends.size(), 1u);
    return sink_.ends.empty() ? RecordingRunSink::End{0x1234, "no end"} : sink_.ends.back();
  }

  RecordingRunSink sink_;
};

// ---- before any link ----

TEST_F(UpgradeThreadTest, PackagesRefusedBeforeAnyLinkOpens) {
  const std::string damaged = (dir_.path() / "damaged.kfw").string();
  {
    package_writer::Package p;
    p.ids = {Hex(kSingleGasId)};
    std::string manifest = package_writer::Manifest(package_writer::Single(p));
    manifest[manifest.find("GX680")] = 'H';  // the digest no longer matches
    ASSERT_TRUE(package_writer::WritePackage(damaged, cipher_, manifest));
  }
  // The detector's entry without an image, alone or after a boot loader image for it.
  package_writer::Package withoutImage;
  withoutImage.ids = {Hex(kSingleGasId)};
  withoutImage.version = "2.0.0";
  withoutImage.content.clear();
  package_writer::Package bootloader = withoutImage;
  bootloader.specialFlag = "Special";
  bootloader.address = "00001000";
  bootloader.bootloader = "9.0.0.0";
  bootloader.content = package_writer::Base64(IntelHexText({{0x1000, std::vector<std::uint8_t>(0x40, 0x11)}}));
  struct Case {
    const char* name;
    std::string path;
    std::uint16_t code;
    std::string text;
  } cases[] = {
      {"empty path", "", ur::kFailed, Text(210)},
      {"missing file", (dir_.path() / "none.kfw").string(), ur::kFailed, Text(202)},
      {"damaged digest", damaged, ur::kFailed, Text(202)},
      {"another product", Package({kGatewayId}), ur::kNotListed, Text(200)},
      {"no image of its own", WritePackage({withoutImage}), ur::kFailed, Text(231) + "\n"},
      {"a boot loader image before no image", WritePackage({bootloader, withoutImage}), ur::kFailed,
       Text(231) + "\n"},
  };
  for (const Case& c : cases) {
    sink_.ends.clear();
    FakeUpgradeDevice device = Device(kSingleGasId);
    const auto end = Run(kSingleGasId, &device, c.path);
    EXPECT_EQ(end.code, c.code) << c.name;
    EXPECT_EQ(end.text, c.text) << c.name;
    EXPECT_TRUE(device.calls.empty()) << c.name;
    EXPECT_TRUE(device.loader.journal.empty()) << c.name;
  }
  EXPECT_TRUE(log_.Contains("firmware is not for product 0x00010001"));
  EXPECT_TRUE(log_.Contains("the firmware package holds no image for product 0x00010001"));
}

TEST_F(UpgradeThreadTest, FamiliesWithoutAPathAndADockedInstrumentWithoutStationOpenNoLink) {
  FakeUpgradeDevice device = Device(kSingleGasId);
  const std::string path = Package({kSingleGasId});
  auto end = Run(0x00030002, &device, path);  // family 13
  EXPECT_EQ(end.code, ur::kFailed);
  EXPECT_EQ(end.text, Text(231));

  sink_.ends.clear();
  device.serial = false;
  end = Run(kDockedProductId, &device, path);
  EXPECT_EQ(end.code, ur::kRelayFailed);
  EXPECT_EQ(end.text, "");
  EXPECT_TRUE(device.calls.empty());
}

// ---- B: single-gas on its own line ----

TEST_F(UpgradeThreadTest, SingleGasOnItsOwnLineIsWrittenAt9600) {
  FakeUpgradeDevice device = Device(kSingleGasId);
  const auto end = Run(kSingleGasId, &device, Package({kSingleGasId}));
  EXPECT_EQ(end.code, ur::kSuccess);
  EXPECT_EQ(end.text, "");
  EXPECT_EQ(device.calls.front(), "SetBaudRate 9600");
  EXPECT_EQ(device.calls[1], "OpenPort");
  EXPECT_EQ(device.calls.back(), "ClosePort");
  EXPECT_EQ(device.loader.At(0x0100), 0x5A);
  EXPECT_EQ(sink_.names, std::vector<std::uint32_t>{kSingleGasId});
}

TEST_F(UpgradeThreadTest, SingleGasFailureLinesAndTheEndMapping) {
  struct Case {
    const char* name;
    std::string version;        // the device's
    std::string latest;         // the versions the package accepts
    std::uint32_t identified;   // the id read after the link opened
    bool special;
    std::uint16_t code;
    std::string text;
    const char* log;
  } cases[] = {
      {"listed only by the search", "1.0.0", "0.0.1~9.9.9", 0x000B0001, false, ur::kNotListed, Text(200),
       "firmware is not for product 0x000b0001"},
      {"up to date", "2.0.0", "0.0.1~9.9.9", kSingleGasId, false, ur::kUpToDate, "", "failed to wake up"},
      {"not for this version", "1.0.0", "1.5.0~1.9.9", kSingleGasId, false, ur::kFailed, "", "failed to wake up"},
      // The boot loader pass erased the flash's first sector: the application is gone with it.
      {"silent new boot loader", "1.0.0", "0.0.1~9.9.9", kSingleGasId, true, ur::kFailed,
       Text(656) + " " + Text(7875) + "\n", "failed to test new bootloader after update"},
  };
  for (const Case& c : cases) {
    sink_.ends.clear();
    FakeUpgradeDevice device = Device(kSingleGasId, c.version);
    device.identifiedId = c.identified;
    const auto end = Run(kSingleGasId, &device, Package({kSingleGasId}, "2.0.0", c.special, c.latest));
    EXPECT_EQ(end.code, c.code) << c.name;
    EXPECT_EQ(end.text, c.text) << c.name;
    EXPECT_TRUE(log_.Contains(c.log)) << c.name;
    EXPECT_EQ(device.calls.back(), "ClosePort") << c.name;
  }
}

TEST_F(UpgradeThreadTest, SingleGasInItsBootloaderIsWrittenWithoutVersionChecks) {
  FakeUpgradeDevice device = Device(kSingleGasId, "9.9.9");  // newer than the package
  device.inBootloader = true;
  const auto end = Run(kSingleGasId, &device, Package({kSingleGasId}));
  EXPECT_EQ(end.code, ur::kSuccess);
  EXPECT_EQ(device.Count("ClearCommandResult"), 1u);
  EXPECT_EQ(device.loader.At(0x0100), 0x5A);
  EXPECT_TRUE(log_.Contains("Device in bootloader. perform upgrade."));
}

// ---- B: docked in a station ----

TEST_F(UpgradeThreadTest, DockedInstrumentThroughTheStationsRelay) {
  FakeUpgradeDevice device = Device(kSingleGasId);
  FakeUpgradeDevice station = Device(kStationId);
  device.serial = true;  // the station's link is a serial port too
  const auto end = Run(kDockedProductId, &device, Package({kSingleGasId}), &station);
  EXPECT_EQ(end.code, ur::kSuccess);
  EXPECT_EQ(station.relayChannels, std::vector<std::uint16_t>{3});
  EXPECT_EQ(station.calls, (std::vector<std::string>{"OpenPort", "SetRelayOff", "ClearCommandResult",
                                                     "SetRelayOn", "SetRelayOff"}));
  EXPECT_EQ(device.Count("OpenPort"), 0u);
  EXPECT_EQ(device.loader.At(0x0100), 0x5A);
  EXPECT_EQ(SleepsOf(milliseconds(3000)), 1u);
}

TEST_F(UpgradeThreadTest, DockedFailuresAndTheUnmappedEnd) {
  {
    FakeUpgradeDevice device = Device(kSingleGasId);
    FakeUpgradeDevice station = Device(kStationId);
    station.relayOnWorks = false;
    const auto end = Run(kDockedProductId, &device, Package({kSingleGasId}), &station);
    EXPECT_EQ(end.code, ur::kRelayFailed);
    EXPECT_TRUE(log_.Contains("can't relay to 65539"));
    EXPECT_EQ(station.calls.back(), "ClosePort");
    EXPECT_TRUE(device.loader.journal.empty());
  }
  {
    // The new boot loader stays silent: 0xFFFE goes out as it is; the relay fails to switch off.
    sink_.ends.clear();
    FakeUpgradeDevice device = Device(kSingleGasId);
    FakeUpgradeDevice station = Device(kStationId);
    station.relayOffWorks = false;
    const auto end = Run(kDockedProductId, &device, Package({kSingleGasId}, "2.0.0", true), &station);
    EXPECT_EQ(end.code, ur::kNewBootloaderSilent);
    EXPECT_TRUE(log_.Contains("stop relay failed"));
    EXPECT_EQ(station.Count("ClosePort"), 0u);  // left open for the main window
  }
}

// ---- C: station ----

TEST_F(UpgradeThreadTest, StationWrittenAndItsFailures) {
  {
    FakeUpgradeDevice station = Device(kStationId);
    const auto end = Run(kStationId, &station, Package({kStationId}));
    EXPECT_EQ(end.code, ur::kSuccess);
    EXPECT_EQ(station.calls.back(), "ClosePort");
    EXPECT_EQ(station.Count("SetRelayOff"), 1u);
    EXPECT_EQ(station.loader.At(0x0100), 0x5A);
  }
  {
    sink_.ends.clear();
    FakeUpgradeDevice station = Device(kStationId, "2.0.0");
    const auto end = Run(kStationId, &station, Package({kStationId}));
    EXPECT_EQ(end.code, ur::kUpToDate);
    EXPECT_TRUE(log_.Contains("There are some issues with upgrade."));
  }
  {
    sink_.ends.clear();
    FakeUpgradeDevice station = Device(kStationId);
    const auto end = Run(kStationId, &station, Package({kStationId}, "2.0.0", true));
    EXPECT_EQ(end.code, ur::kFailed);  // 0xFFFE has bit 0x10
  }
}

// ---- D: multi-gas with sensor modules ----

class MultiGasUpgradeTest : public UpgradeThreadTest {
 protected:
  FakeUpgradeDevice Detector(std::vector<FakeUpgradeDevice::Slot> slots) {
    FakeUpgradeDevice d = Device(kMultiGasId);
    d.sensorCount = static_cast<std::uint16_t>(slots.size());
    d.modules = std::move(slots);
    return d;
  }
};

TEST_F(MultiGasUpgradeTest, SensorModulesThenTheDetector) {
  // Slot 1 first reads the detector's own id twice, slot 2 waits in its boot loader.
  FakeUpgradeDevice d = Detector({{{kMultiGasId, kMultiGasId, kSensorA}, false}, {{kSensorB}, true}});
  d.runningMode = 2;
  const auto end = Run(kMultiGasId, &d, Package({kMultiGasId, kSensorA, kSensorB}));
  EXPECT_EQ(end.code, ur::kSuccess);
  EXPECT_EQ(end.text, Text(213));
  EXPECT_EQ(d.writtenModes, std::vector<std::uint8_t>{8});
  EXPECT_EQ(sink_.slots, (std::vector<int>{1, 2}));
  EXPECT_TRUE(log_.Contains("Found sensor id = 0xfffe0101"));
  EXPECT_TRUE(log_.Contains("Sensor in bootloader. perform upgrade."));
  // Sensor A by the standard procedure, B from its boot loader, then the detector.
  EXPECT_EQ(sink_.names, (std::vector<std::uint32_t>{kSensorA, kMultiGasId}));
  EXPECT_EQ(SleepsOf(milliseconds(4000)), 2u);
  EXPECT_EQ(d.calls.back(), "ClosePort");
}

TEST_F(MultiGasUpgradeTest, SlotsThatFailOrReadOnlyTheDetector) {
  // Slot 1's selection fails: no 4000 ms. Slot 2 reads only the detector's family three times
  // and is not in its boot loader: nothing written for it.
  FakeUpgradeDevice d = Detector({{{kSensorA}, false}, {{kMultiGasId, kMultiGasId, kMultiGasId, kSensorB}, false}});
  d.failingSelections = {0};
  const auto end = Run(kMultiGasId, &d, Package({kMultiGasId, kSensorA, kSensorB}));
  EXPECT_EQ(end.code, ur::kSuccess);
  EXPECT_EQ(d.Count("ReadProductId"), 3u + 0u);
  EXPECT_EQ(SleepsOf(milliseconds(4000)), 1u);
  EXPECT_EQ(sink_.names, std::vector<std::uint32_t>{kMultiGasId});
  EXPECT_FALSE(log_.Contains("Found sensor id"));
}

// After a stop at a module, each later slot is looked at as the run would take it: every relay-off
// that let a module go, the stop's included, is followed by the wait after a slot before the next
// selection (none after a selection that failed, none after the last slot), and no slot is shown
// as being upgraded.
TEST_F(MultiGasUpgradeTest, TheLookAfterAStopWaitsAfterEachRelayOffAndShowsNoSlot) {
  FakeUpgradeDevice d = Detector({{{kSensorA}, false}, {{kSensorB}, false}, {{kSensorB}, false}, {{kSensorB}, false}});
  d.modules[0].erasesRefused = true;
  d.failingSelections = {1};
  const auto end = Run(kMultiGasId, &d, Package({kMultiGasId, kSensorA, kSensorB}));
  EXPECT_EQ(end.code, ur::kFailed);
  EXPECT_EQ(sink_.slots, std::vector<int>{1});
  EXPECT_EQ(SleepsOf(milliseconds(4000)), 2u);
  EXPECT_EQ(d.Count("SelectSensorModule 3"), 1u);
  EXPECT_EQ(end.text.find(Text(7863)), 0u + kMultiGasName.size()) << end.text;
  EXPECT_NE(end.text.find(Text(7862) + " 4: " + Text(7863)), std::string::npos) << end.text;
}

// The instrument lost in a sensor module's pass, the module running or waiting in its boot loader,
// at its selection, its id, its boot loader entry or its erase: nothing after it is entered, erased or written, the
// detector and the later module are named not tried, and the running mode the run changed is not
// written to the lost instrument.
TEST_F(MultiGasUpgradeTest, AnInstrumentLostInAModulesPassEndsTheRun) {
  const std::string untried = Text(7863) + " " + Text(7866) + " 1.\n";
  const std::set<int> everyEntry = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const FakeUpgradeDevice::Slot running{{kSensorA}};
  const FakeUpgradeDevice::Slot waiting{{kSensorA}, true};
  FakeUpgradeDevice::Slot erasedLost{{kSensorA}};
  erasedLost.erasesUnanswered = true;
  FakeUpgradeDevice::Slot selectionLost{{kSensorA}};
  selectionLost.selectionUnanswered = true;
  FakeUpgradeDevice::Slot idLost{{kSensorA}};
  idLost.idReadsUnanswered = true;
  struct Case {
    const char* name;
    FakeUpgradeDevice::Slot first;
    std::set<int> unansweredEntries;
    std::uint16_t code;
    std::string reason;
    std::vector<std::uint32_t> names;
    std::size_t entered;
  } cases[] = {
      {"running, at its boot loader entry", running, everyEntry, ur::kNotReady, Text(7869), {kSensorA}, 9},
      {"in its boot loader, at its entry", waiting, everyEntry, ur::kNotReady, Text(7869), {}, 9},
      {"running, at its erase", erasedLost, {}, ur::kFailed, Text(7869) + " " + Text(7875), {kSensorA}, 1},
      {"at its selection", selectionLost, {}, ur::kFailed, Text(7869), {}, 0},
      {"at its id", idLost, {}, ur::kFailed, Text(7869), {}, 0},
  };
  for (const Case& c : cases) {
    sink_.ends.clear();
    sink_.names.clear();
    FakeUpgradeDevice d = Detector({c.first, {{kSensorB}}});
    d.runningMode = 2;
    d.loader.unansweredEntries = c.unansweredEntries;
    const auto end = Run(kMultiGasId, &d, Package({kMultiGasId, kSensorA, kSensorB}));
    EXPECT_EQ(end.code, c.code) << c.name;
    EXPECT_EQ(end.text, kMultiGasName + untried + Text(7862) + " 1: " + c.reason + "\n" + Text(7862) + " 2: " + untried)
        << c.name;
    EXPECT_EQ(sink_.names, c.names) << c.name;
    EXPECT_EQ(d.loader.Count(Op::kEnter), c.entered) << c.name;
    EXPECT_EQ(d.loader.Count(Op::kWrite), 0u) << c.name;
    EXPECT_EQ(d.Count("SelectSensorModule 1"), 0u) << c.name;
    EXPECT_EQ(d.writtenModes, std::vector<std::uint8_t>{8}) << c.name;
  }
}

TEST_F(MultiGasUpgradeTest, RunningMode7UpgradesOnlyTheDetectorAndSaysSoFirst) {
  FakeUpgradeDevice d = Detector({{{kSensorA}, false}});
  d.runningMode = 7;
  const auto end = Run(kMultiGasId, &d, Package({kMultiGasId, kSensorA}));
  EXPECT_EQ(end.code, ur::kSuccess);
  EXPECT_EQ(end.text, Text(224) + "\n" + Text(213));
  EXPECT_EQ(d.Count("SelectSensorModule 0"), 0u);
  EXPECT_EQ(sink_.names, std::vector<std::uint32_t>{kMultiGasId});
}

TEST_F(MultiGasUpgradeTest, CompareTextsWithTheFlagSetAndClear) {
  for (bool compare : {true, false}) {
    sink_.ends.clear();
    FakeUpgradeDevice d = Detector({{{kSensorA}, false}});
    d.loader.version = "2.0.0";  // the detector and its sensor are up to date
    const auto end = Run(kMultiGasId, &d, Package({kMultiGasId, kSensorA}), nullptr, {compare, false});
    if (compare) {
      EXPECT_EQ(end.code, ur::kUpToDate | ur::kSensorUpToDate);
      EXPECT_EQ(end.text, Text(215) + "\n");
    } else {
      EXPECT_EQ(end.code, ur::kSuccess);  // written again without the comparison
      EXPECT_EQ(end.text, Text(213));
    }
  }
}

TEST_F(MultiGasUpgradeTest, FailuresNeverReadAsSuccess) {
  {
    // The detector's boot loader never answers: 0x80 stays whatever the wireless state.
    FakeUpgradeDevice d = Detector({});
    d.loader.entryFailures = 100;
    const auto end = Run(kMultiGasId, &d, Package({kMultiGasId}));
    EXPECT_EQ(end.code, ur::kNotReady);
    EXPECT_EQ(end.text.find(Text(213)), std::string::npos);
  }
  {
    // A sensor from its boot loader fails; the detector's own success does not hide it. Each part
    // is named: the sensor by why it failed and what it was left with.
    sink_.ends.clear();
    FakeUpgradeDevice d = Detector({{{kSensorA}, true}});
    d.loader.failingWrites = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto end = Run(kMultiGasId, &d, Package({kMultiGasId, kSensorA}));
    EXPECT_EQ(end.code, ur::kFailed);
    EXPECT_EQ(end.text, kMultiGasName + Text(7865) + "\n" + Text(7862) + " 1: " + Text(7868) + " " + Text(7875) + "\n");
  }
  {
    // A firmware at most 0.0.7.5 under the record flag.
    sink_.ends.clear();
    FakeUpgradeDevice d = Detector({});
    d.loader.version = "0.0.7.5";
    const auto end = Run(kMultiGasId, &d, Package({kMultiGasId}), nullptr, {true, true});
    EXPECT_EQ(end.code, ur::kFailed);
    EXPECT_EQ(end.text, Text(683));
    EXPECT_TRUE(d.loader.journal.empty() || d.loader.Count(Op::kWrite) == 0);
  }
  {
    // A silent new boot loader of the detector, after its pass erased the flash's first sector.
    sink_.ends.clear();
    FakeUpgradeDevice d = Detector({});
    const auto end = Run(kMultiGasId, &d, Package({kMultiGasId}, "2.0.0", true));
    EXPECT_EQ(end.code, ur::kFailed);
    EXPECT_EQ(end.text, Text(656) + " " + Text(7875));
  }
}

// The detector's own version unreadable: it is not written and is never told upgraded; sensor
// modules written before it are named as the only ones upgraded.
TEST_F(MultiGasUpgradeTest, AnUnreadDetectorVersionIsNoSuccess) {
  {
    FakeUpgradeDevice d = Detector({});
    d.loader.versionReadable = false;
    const auto end = Run(kMultiGasId, &d, Package({kMultiGasId}));
    EXPECT_EQ(end.code, ur::kNoVersion);
    EXPECT_EQ(end.text, Text(214) + "\n");
    EXPECT_EQ(d.loader.Count(Op::kErase) + d.loader.Count(Op::kWrite), 0u);
  }
  {
    // The module waits in its boot loader and is written without a version.
    sink_.ends.clear();
    FakeUpgradeDevice d = Detector({{{kSensorA}, true}});
    d.loader.versionReadable = false;
    const auto end = Run(kMultiGasId, &d, Package({kMultiGasId, kSensorA}));
    EXPECT_EQ(end.code, ur::kNoVersion);
    EXPECT_EQ(end.text, kMultiGasName + Text(214) + "\n" + Text(7860) + "\n");
    EXPECT_GT(d.loader.Count(Op::kWrite), 0u);
    EXPECT_EQ(sink_.names, std::vector<std::uint32_t>{});
  }
}

// Where only the detector or only its sensor modules were written, the end names which was,
// never with the success line.
TEST_F(MultiGasUpgradeTest, APartlyUpgradedDetectorSaysWhichPart) {
  struct Case {
    const char* name;
    std::vector<FakeUpgradeDevice::Slot> slots;
    bool special;                        // the package brings a boot loader image the detector's
                                         // new boot loader never answers after
    std::optional<std::uint32_t> ownId;  // what the detector identifies as after its modules
    std::uint16_t code;
    std::string text;
    std::vector<std::uint32_t> names;
  } cases[] = {
      {"a module's version unread",
       {{{kSensorA}, false, -1, false}, {{kSensorB}, false}},
       false,
       std::nullopt,
       ur::kNoSensorVersion,
       kMultiGasName + Text(7865) + "\n" + Text(7862) + " 1: " + Text(219) + "\n" + Text(7862) + " 2: " + Text(7865) + "\n",
       {kSensorB, kMultiGasId}},
      {"the detector not in the package",
       {{{kSensorA}, true}},
       false,
       kGatewayId,
       ur::kNotListed,
       kMultiGasName + Text(200) + "\n" + Text(7860) + "\n",
       {}},
      {"the detector's new boot loader silent",
       {{{kSensorA}, true}},
       true,
       std::nullopt,
       ur::kFailed,
       kMultiGasName + Text(656) + " " + Text(7875) + "\n" + Text(7860) + "\n",
       {kMultiGasId}},
  };
  for (const Case& c : cases) {
    sink_.ends.clear();
    sink_.names.clear();
    FakeUpgradeDevice d = Detector(c.slots);
    d.identifiedId = c.ownId;
    const auto end = Run(kMultiGasId, &d, Package({kMultiGasId, kSensorA, kSensorB}, "2.0.0", c.special));
    EXPECT_EQ(end.code, c.code) << c.name;
    EXPECT_EQ(end.text, c.text) << c.name;
    EXPECT_EQ(sink_.names, c.names) << c.name;
    EXPECT_GT(d.loader.Count(Op::kWrite), 0u) << c.name;
  }
}

// ---- E: gateway ----

TEST_F(UpgradeThreadTest, GatewayWrittenAndItsUnmappedEnd) {
  {
    FakeUpgradeDevice g = Device(kGatewayId);
    const auto end = Run(kGatewayId, &g, Package({kGatewayId}));
    EXPECT_EQ(end.code, ur::kSuccess);
    EXPECT_EQ(end.text, Text(213));
    EXPECT_EQ(g.loader.At(0x0100), 0x5A);
  }
  {
    sink_.ends.clear();
    FakeUpgradeDevice g = Device(kGatewayId, "2.0.0");
    const auto end = Run(kGatewayId, &g, Package({kGatewayId}));
    EXPECT_EQ(end.code, ur::kUpToDate);
    EXPECT_EQ(end.text, Text(215) + "\n");  // up to date is no success line
  }
  {
    sink_.ends.clear();
    FakeUpgradeDevice g = Device(kGatewayId);
    const auto end = Run(kGatewayId, &g, Package({kGatewayId}, "2.0.0", true));
    EXPECT_EQ(end.code, ur::kNewBootloaderSilent);  // not mapped
    EXPECT_EQ(end.text, Text(656) + " " + Text(7875) + "\n");
  }
  {
    // An entry without an image: nothing written, so no success line; it is named as a version
    // the package does not take, never by its code alone.
    sink_.ends.clear();
    FakeUpgradeDevice g = Device(kGatewayId);
    package_writer::Package p;
    p.ids = {Hex(kGatewayId)};
    p.version = "2.0.0";
    p.content.clear();
    const auto end = Run(kGatewayId, &g, WritePackage({p}));
    EXPECT_EQ(end.code, ur::kWrongVersion);
    EXPECT_EQ(end.text, Text(231) + "\n");
    EXPECT_EQ(g.loader.Count(Op::kWrite), 0u);
  }
}

}  // namespace
