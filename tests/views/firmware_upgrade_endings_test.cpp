// Every ending of a multi-gas, photo-ionisation, fixed and gateway upgrade as the user reads it,
// and a package entry without an image in every family: the worker runs against a scripted
// detector and its sensor modules, and its end goes through the dialog's result table. The
// success line shows only where every image the run meant to write was written; every other
// ending names what became of each part (the detector by its name beside its modules), under its
// failure icon, and never ends in a bare code. A package that holds no image for the detector
// itself is refused before anything reaches the instrument.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "model/firmware/upgrade_thread.h"
#include "protocol/instrument_id.h"
#include "support/firmware_package_writer.h"
#include "support/intel_hex_text.h"
#include "support/upgrade_worker_fixture.h"
#include "views/dlg_firmware_upgrade.h"

namespace {

constexpr std::uint32_t kMultiGasId = 0x00040001;
constexpr std::uint32_t kPidId = 0x000A0001;
constexpr std::uint32_t kFixedId = 0x00080001;
constexpr std::uint32_t kGatewayId = 0x00020001;
constexpr std::uint32_t kSingleGasId = 0x00010001;
constexpr std::uint32_t kStationId = 0x00030001;
constexpr std::uint32_t kMultiGas8Id = 0x00130001;
constexpr std::uint32_t kHchoId = 0x00110001;
constexpr std::uint32_t kDiffusionId = 0x00120001;
constexpr std::uint32_t kModuleIds[] = {0xFFFE0101, 0xFFFE0202, 0xFFFE0303, 0xFFFE0404};
constexpr std::uint32_t kImageAt = 0x0100;
constexpr std::uint32_t kBootloaderAt = 0x1000;  // in the second flash block
constexpr std::uint32_t kOutsideAt = 0x8000;     // past the flash's end at 0x3FFF
// Longer than a module's write takes, shorter than the wait after each slot.
constexpr std::chrono::milliseconds kRelaySwitchTime{2000};

// What becomes of the detector's own image.
enum class Own {
  kWritten,
  kFromBootloader,     // it waits in its boot loader: written without a version
  kUpToDate,
  kVersionUnread,
  kNotListed,          // it identifies as a product the package does not list
  kNoImage,            // its package entry holds no image
  kBootloaderNoImage,  // its boot loader image is written, then its entry is found without one
  kWriteFails,
  kBootloaderSilent,   // its new boot loader never answers after the boot loader image
  kIdLost,             // it still answers with its module's id
  kOutsideFlash,       // its image lies outside the flash its boot loader reports
};

// What becomes of a sensor module's image.
enum class Module {
  kWritten,
  kFromBootloader,
  kVersionUnread,
  kNotListed,
  kBootloaderNotListed,  // it waits in its boot loader, the package does not list it
  kNoImage,
  kWriteFails,
  kBootloaderWriteFails,
  kIdUnread,
  kLost,  // the instrument stops answering while the module is erased
  kEraseRefused,           // its boot loader refuses every erase
  kBootloaderThenNoImage,  // its package entries: a boot loader image, then no image
  kOutsideFlash,
  kLateRelay,  // written; its relay switches only a while after the last module's went off
};

struct Ending {
  const char* name;
  std::uint32_t id;
  Own own;
  std::vector<Module> modules;
  std::string shown;  // the box's text
  Prompt::Icon icon;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class FirmwareUpgradeEndingsTest : public UpgradeWorkerFixture,
                                   public ::testing::WithParamInterface<Ending> {
 protected:
  std::string Package(const Ending& e) {
    std::vector<package_writer::Package> packages;
    // at 0: no image.
    auto add = [&](std::uint32_t id, std::uint32_t at) {
      package_writer::Package p;
      p.ids = {Hex(id)};
      p.version = "2.0.0";
      p.latest = "0.0.1~9.9.9";
      p.content.clear();
      if (at != 0) p.content = package_writer::Base64(IntelHexText({{at, std::vector<std::uint8_t>(0x40, 0x5A)}}));
      packages.push_back(p);
    };
    auto addBootloader = [&] {
      package_writer::Package b = packages.back();
      b.specialFlag = "Special";
      b.address = "00001000";
      b.bootloader = "9.0.0.0";
      b.content = package_writer::Base64(IntelHexText({{kBootloaderAt, std::vector<std::uint8_t>(0x40, 0x11)}}));
      packages.push_back(b);
    };
    const bool ownImage = e.own != Own::kNoImage && e.own != Own::kBootloaderNoImage;
    add(e.id, !ownImage ? 0 : e.own == Own::kOutsideFlash ? kOutsideAt : kImageAt);
    if (e.own == Own::kBootloaderSilent || e.own == Own::kBootloaderNoImage) addBootloader();
    for (std::size_t i = 0; i < e.modules.size(); ++i) {
      const Module m = e.modules[i];
      if (m == Module::kNotListed || m == Module::kBootloaderNotListed) continue;
      const bool image = m != Module::kNoImage && m != Module::kBootloaderThenNoImage;
      add(kModuleIds[i], !image ? 0 : m == Module::kOutsideFlash ? kOutsideAt : kImageAt);
      if (m == Module::kBootloaderThenNoImage) addBootloader();
    }
    return WritePackage(packages);
  }

  FakeUpgradeDevice Detector(const Ending& e) {
    FakeUpgradeDevice d = Device(e.id);
    d.clock = &sleeper_;
    d.inBootloader = e.own == Own::kFromBootloader;
    d.loader.version = e.own == Own::kUpToDate ? "2.0.0" : "1.0.0";
    d.loader.versionReadable = e.own != Own::kVersionUnread;
    d.loader.writesFail = e.own == Own::kWriteFails;
    d.newBootloaderAnswers = e.own == Own::kBootloaderNoImage;
    // Another product of the same family, so that only the package refuses it.
    if (e.own == Own::kNotListed) d.identifiedId = e.id + 1;
    if (e.own == Own::kIdLost) d.identifiedId = kModuleIds[0];
    for (std::size_t i = 0; i < e.modules.size(); ++i) {
      const Module m = e.modules[i];
      FakeUpgradeDevice::Slot s{{m == Module::kIdUnread ? 0u : kModuleIds[i]}};
      s.inBootloader = m == Module::kFromBootloader || m == Module::kBootloaderNotListed ||
                       m == Module::kBootloaderWriteFails;
      s.versionReadable = m != Module::kVersionUnread;
      s.writesFail = m == Module::kWriteFails || m == Module::kBootloaderWriteFails;
      s.erasesUnanswered = m == Module::kLost;
      s.erasesRefused = m == Module::kEraseRefused;
      if (m == Module::kLateRelay) s.lateRelay = kRelaySwitchTime;
      d.modules.push_back(s);
    }
    d.sensorCount = static_cast<std::uint16_t>(e.modules.size());
    return d;
  }
};

std::string Text(unsigned id) { return GetCommonUtils().LoadUiText(id); }
std::string Line(unsigned id) { return Text(id) + "\n"; }
// The line that names the sensor module in this slot (from 1) and its failure.
std::string SlotLine(int slot, unsigned id) { return Text(7862) + " " + std::to_string(slot) + ": " + Line(id); }
// The line of a module in this slot (from 1) that was written.
std::string Written(int slot) { return SlotLine(slot, 7865); }
// The line that names the sensor module in this slot and why its write failed.
std::string SlotFailed(int slot, const std::string& reason) {
  return Text(7862) + " " + std::to_string(slot) + ": " + reason + "\n";
}
// Why a write failed: a boot loader that refuses every block write (after its sector was erased),
// one that refuses every erase, an instrument that stops answering while it is erased.
const std::string kWriteRefused = Text(7868) + " " + Text(7875);
const std::string kEraseRefused = Text(7867);
const std::string kLost = Text(7869) + " " + Text(7875);
// The line of a part the upgrade did not try because it stopped at the module in this slot,
// which the sentence names in lower case.
std::string Untried(int stoppedAt) { return Text(7863) + " " + Text(7866) + " " + std::to_string(stoppedAt) + ".\n"; }
std::string SlotUntried(int slot, int stoppedAt) {
  return Text(7862) + " " + std::to_string(slot) + ": " + Untried(stoppedAt);
}
// The detector's own line beside the lines of its modules.
std::string Named(std::uint32_t id, const std::string& line) {
  return std::string(InstrumentId::GetModelName(id)) + ": " + line;
}

TEST_P(FirmwareUpgradeEndingsTest, TheBoxNamesWhatWasWrittenAndWhatWasNot) {
  const Ending& e = GetParam();
  FakeUpgradeDevice d = Detector(e);
  RecordingRunSink sink;
  UpgradeThread worker(e.id, &d, nullptr, packages_, sleeper_, sink);
  worker.SetSettings({true, false});
  worker.Run(Package(e));
  ASSERT_EQ(sink.ends.size(), 1u);
  const auto shown = CDlgFirmwareUpgrade::MessageFor(sink.ends.back().code, QString::fromStdString(sink.ends.back().text));
  EXPECT_EQ(shown.text.toStdString(), e.shown);
  const Prompt::Icon icon = CDlgFirmwareUpgrade::IconOf(shown.style);
  EXPECT_EQ(icon, e.icon);
  // Never a success line under a failure icon, a bare code or a sentence ended twice.
  if (shown.text.contains(QString::fromStdString(Text(213)))) {
    EXPECT_EQ(icon, Prompt::Icon::kInformation);
  }
  const std::string text = shown.text.toStdString();
  EXPECT_FALSE(std::regex_search(text, std::regex("0x[0-9A-Fa-f]{4}"))) << text;
  EXPECT_EQ(text.find(".:"), std::string::npos) << text;
  // A package without the detector's own image: not even its link was opened.
  if (e.own == Own::kNoImage || e.own == Own::kBootloaderNoImage) {
    EXPECT_TRUE(d.loader.journal.empty());
    EXPECT_EQ(d.Count("OpenPort"), 0u);
  }
  // A module's boot loader image whose application image is missing is never written.
  const bool ownBootloader = e.own == Own::kBootloaderSilent || e.own == Own::kBootloaderNoImage;
  if (!ownBootloader) {
    for (const auto& write : d.loader.Of(FakeBootLoader::Op::kWrite)) {
      EXPECT_FALSE(write.address >= kBootloaderAt && write.address < 0x1800) << std::hex << write.address;
    }
  }
}

using M = Module;
const Prompt::Icon kInfo = Prompt::Icon::kInformation;
const Prompt::Icon kWarn = Prompt::Icon::kWarning;
const Prompt::Icon kError = Prompt::Icon::kError;

std::vector<Ending> MultiGasEndings() {
  const std::uint32_t id = kMultiGasId;
  // Beside a module left on its old firmware, every part is named by what became of it.
  const std::string detectorWritten = Named(id, Line(7865));
  return {
      {"AllWritten", id, Own::kWritten, {M::kWritten, M::kFromBootloader}, Text(213), kInfo},
      {"InItsBootloader", id, Own::kFromBootloader, {M::kWritten}, Text(213), kInfo},
      // A running module the package does not list is information beside the success.
      {"ModuleNotListed", id, Own::kWritten, {M::kWritten, M::kNotListed}, Text(213), kInfo},
      // Read only once its relay has switched, after the wait that follows every slot.
      {"ModuleWhoseRelaySwitchesLate", id, Own::kWritten, {M::kWritten, M::kLateRelay}, Text(213), kInfo},
      {"ModuleInItsBootloaderNotListed", id, Own::kWritten, {M::kWritten, M::kBootloaderNotListed},
       detectorWritten + Written(1) + SlotLine(2, 231), kError},
      {"ModuleWithoutImage", id, Own::kWritten, {M::kNoImage, M::kWritten},
       detectorWritten + SlotLine(1, 231) + Written(2), kError},
      // Its boot loader image is not written when its application image is missing.
      {"ModuleBootloaderThenWithoutImage", id, Own::kWritten, {M::kBootloaderThenNoImage, M::kWritten},
       detectorWritten + SlotLine(1, 231) + Written(2), kError},
      {"ModuleVersionUnread", id, Own::kWritten, {M::kVersionUnread, M::kWritten},
       detectorWritten + SlotLine(1, 219) + Written(2), kWarn},
      {"ModuleFromItsBootloaderFails", id, Own::kWritten, {M::kBootloaderWriteFails, M::kWritten},
       detectorWritten + SlotFailed(1, kWriteRefused) + Written(2), kError},
      // A running module's failed write, or an image of its that cannot be written, stops the
      // run: the detector (its line first) and the modules after it that the run would have
      // written are named as not tried; a module after it that the run would have skipped or
      // refused keeps that ending; a module before it that was written is named so.
      {"StoppedAfterAWrittenModule", id, Own::kWritten, {M::kWritten, M::kWriteFails},
       Named(id, Untried(2)) + Written(1) + SlotFailed(2, kWriteRefused), kError},
      {"StoppedAtARefusedEraseAfterAWrittenModule", id, Own::kWritten, {M::kWritten, M::kEraseRefused},
       Named(id, Untried(2)) + Written(1) + SlotFailed(2, kEraseRefused), kError},
      {"ModuleOutsideTheFlash", id, Own::kWritten, {M::kOutsideFlash, M::kWritten},
       Named(id, Untried(1)) + SlotFailed(1, Text(7870)) + SlotUntried(2, 1), kError},
      {"StoppedAtTheFirstModule", id, Own::kWritten, {M::kWriteFails, M::kWritten},
       Named(id, Untried(1)) + SlotFailed(1, kWriteRefused) + SlotUntried(2, 1), kError},
      {"StoppedBetweenWrittenModules", id, Own::kWritten, {M::kWritten, M::kWriteFails, M::kWritten},
       Named(id, Untried(2)) + Written(1) + SlotFailed(2, kWriteRefused) + SlotUntried(3, 2), kError},
      {"StoppedBeforeModulesItWouldSkip", id, Own::kWritten, {M::kWriteFails, M::kNotListed, M::kIdUnread},
       Named(id, Untried(1)) + SlotFailed(1, kWriteRefused), kError},
      {"StoppedBeforeModulesItWouldRefuse", id, Own::kWritten,
       {M::kWriteFails, M::kNoImage, M::kVersionUnread, M::kFromBootloader},
       Named(id, Untried(1)) + SlotFailed(1, kWriteRefused) + SlotLine(2, 231) + SlotLine(3, 219) + SlotUntried(4, 1),
       kError},
      // Looked at after the stop, a module is read only once its relay has switched.
      {"StoppedBeforeAModuleWhoseRelaySwitchesLate", id, Own::kWritten, {M::kEraseRefused, M::kLateRelay},
       Named(id, Untried(1)) + SlotFailed(1, kEraseRefused) + SlotUntried(2, 1), kError},
      // Lost, the instrument tells nothing of the modules after the stop.
      {"StoppedByALostInstrument", id, Own::kWritten, {M::kLost, M::kNoImage},
       Named(id, Untried(1)) + SlotFailed(1, kLost) + SlotUntried(2, 1), kError},
      {"VersionUnread", id, Own::kVersionUnread, {M::kFromBootloader}, Named(id, Line(214)) + Line(7860), kWarn},
      {"UpToDate", id, Own::kUpToDate, {M::kFromBootloader}, Named(id, Line(215)) + Line(7860), kInfo},
      {"NotListed", id, Own::kNotListed, {M::kFromBootloader}, Named(id, Line(200)) + Line(7860), kInfo},
      {"NewBootloaderSilent", id, Own::kBootloaderSilent, {M::kFromBootloader},
       Named(id, Text(656) + " " + Line(7875)) + Line(7860), kError},
      {"WriteFails", id, Own::kWriteFails, {M::kFromBootloader}, Named(id, kWriteRefused + "\n") + Line(7860), kError},
      {"WriteFailsBesideAFailedModule", id, Own::kWriteFails, {M::kBootloaderWriteFails},
       Named(id, kWriteRefused + "\n") + SlotFailed(1, kWriteRefused), kError},
      {"OutsideTheFlash", id, Own::kOutsideFlash, {M::kWritten}, Named(id, Line(7870)) + Line(7860), kError},
      {"OutsideTheFlashAlone", id, Own::kOutsideFlash, {}, Line(7870), kError},
      // A package without the detector's own image cannot finish: nothing is written, its modules
      // and a boot loader image before the missing one included.
      {"WithoutImage", id, Own::kNoImage, {M::kWritten}, Line(231), kError},
      {"WithoutImageAlone", id, Own::kNoImage, {}, Line(231), kError},
      {"BootloaderThenWithoutImage", id, Own::kBootloaderNoImage, {}, Line(231), kError},
      {"BootloaderThenWithoutImageBesideAModule", id, Own::kBootloaderNoImage, {M::kWritten}, Line(231), kError},
  };
}

// The photo-ionisation and the fixed detector share their procedure; a fixed detector upgrades
// its one sensor unit.
std::vector<Ending> ModuleHostEndings(std::uint32_t id) {
  const std::string detectorWritten = Named(id, Line(7865));
  return {
      {"AllWritten", id, Own::kWritten, {M::kWritten}, Text(213), kInfo},
      {"InItsBootloader", id, Own::kFromBootloader, {M::kWritten}, Text(213), kInfo},
      {"ModuleNotListed", id, Own::kWritten, {M::kNotListed}, Line(213), kInfo},
      {"ModuleFromItsBootloader", id, Own::kWritten, {M::kFromBootloader}, Text(213), kInfo},
      {"ModuleInItsBootloaderNotListed", id, Own::kWritten, {M::kBootloaderNotListed},
       detectorWritten + SlotLine(1, 231), kError},
      {"ModuleWithoutImage", id, Own::kWritten, {M::kNoImage}, detectorWritten + SlotLine(1, 231), kError},
      {"ModuleBootloaderThenWithoutImage", id, Own::kWritten, {M::kBootloaderThenNoImage},
       detectorWritten + SlotLine(1, 231), kError},
      {"ModuleVersionUnread", id, Own::kWritten, {M::kVersionUnread}, detectorWritten + SlotLine(1, 219), kWarn},
      {"ModuleWriteFails", id, Own::kWritten, {M::kWriteFails}, detectorWritten + SlotFailed(1, kWriteRefused),
       kError},
      {"ModuleEraseRefused", id, Own::kWritten, {M::kEraseRefused}, detectorWritten + SlotFailed(1, kEraseRefused),
       kError},
      {"ModuleOutsideTheFlash", id, Own::kWritten, {M::kOutsideFlash}, detectorWritten + SlotFailed(1, Text(7870)),
       kError},
      {"ModuleIdUnread", id, Own::kWritten, {M::kIdUnread}, detectorWritten + SlotLine(1, 211), kWarn},
      {"VersionUnread", id, Own::kVersionUnread, {M::kFromBootloader}, Named(id, Line(214)) + Line(7860), kWarn},
      {"UpToDate", id, Own::kUpToDate, {M::kFromBootloader}, Named(id, Line(215)) + Line(7860), kInfo},
      {"NotListed", id, Own::kNotListed, {M::kWritten}, Named(id, Line(200)) + Line(7860), kInfo},
      {"NotListedAlone", id, Own::kNotListed, {}, Text(200), kInfo},
      {"NewBootloaderSilent", id, Own::kBootloaderSilent, {M::kWritten}, Named(id, Text(656) + " " + Line(7875)) + Line(7860), kError},
      {"NewBootloaderSilentAlone", id, Own::kBootloaderSilent, {}, Text(656) + " " + Line(7875), kError},
      {"WriteFails", id, Own::kWriteFails, {M::kWritten}, Named(id, kWriteRefused + "\n") + Line(7860), kError},
      {"WriteFailsBesideAFailedModule", id, Own::kWriteFails, {M::kWriteFails},
       Named(id, kWriteRefused + "\n") + SlotFailed(1, kWriteRefused), kError},
      {"IdLostAfterItsModule", id, Own::kIdLost, {M::kWritten}, Named(id, Line(211)) + Line(7860), kWarn},
      {"OutsideTheFlash", id, Own::kOutsideFlash, {M::kWritten}, Named(id, Line(7870)) + Line(7860), kError},
      {"WithoutImage", id, Own::kNoImage, {M::kWritten}, Line(231), kError},
      {"WithoutImageAlone", id, Own::kNoImage, {}, Line(231), kError},
      {"BootloaderThenWithoutImage", id, Own::kBootloaderNoImage, {}, Line(231), kError},
  };
}

std::vector<Ending> GatewayEndings() {
  const std::uint32_t id = kGatewayId;
  return {
      {"Written", id, Own::kWritten, {}, Text(213), kInfo},
      {"InItsBootloader", id, Own::kFromBootloader, {}, Text(213), kInfo},
      {"UpToDate", id, Own::kUpToDate, {}, Line(215), kInfo},
      {"VersionUnread", id, Own::kVersionUnread, {}, Line(214), kWarn},
      {"NotListed", id, Own::kNotListed, {}, Text(200), kInfo},
      {"WithoutImage", id, Own::kNoImage, {}, Line(231), kWarn},
      {"BootloaderThenWithoutImage", id, Own::kBootloaderNoImage, {}, Line(231), kWarn},
      {"WriteFails", id, Own::kWriteFails, {}, kWriteRefused + "\n", kError},
      {"OutsideTheFlash", id, Own::kOutsideFlash, {}, Line(7870), kError},
      {"NewBootloaderSilent", id, Own::kBootloaderSilent, {}, Text(656) + " " + Line(7875), kError},
  };
}

// The families without sensor modules: an entry without an image is not supported and nothing
// is written, a boot loader image before it neither; an image outside the flash is named.
std::vector<Ending> OwnImageEndings(std::uint32_t id) {
  return {
      {"WithoutImage", id, Own::kNoImage, {}, Line(231), kError},
      {"BootloaderThenWithoutImage", id, Own::kBootloaderNoImage, {}, Line(231), kError},
      {"OutsideTheFlash", id, Own::kOutsideFlash, {}, Line(7870), kError},
      {"WriteFails", id, Own::kWriteFails, {}, kWriteRefused + "\n", kError},
  };
}

std::string NameOf(const ::testing::TestParamInfo<Ending>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(MultiGas, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(MultiGasEndings()), NameOf);
INSTANTIATE_TEST_SUITE_P(PhotoIonisation, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(ModuleHostEndings(kPidId)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Fixed, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(ModuleHostEndings(kFixedId)), NameOf);
INSTANTIATE_TEST_SUITE_P(Gateway, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(GatewayEndings()), NameOf);
INSTANTIATE_TEST_SUITE_P(SingleGas, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(OwnImageEndings(kSingleGasId)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Station, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(OwnImageEndings(kStationId)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(MultiGas8, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(OwnImageEndings(kMultiGas8Id)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Formaldehyde, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(OwnImageEndings(kHchoId)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Diffusion, FirmwareUpgradeEndingsTest,
                         ::testing::ValuesIn(OwnImageEndings(kDiffusionId)), NameOf);

}  // namespace
