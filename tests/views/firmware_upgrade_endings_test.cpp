// Every ending of a multi-gas, photo-ionisation, fixed and gateway upgrade as the user reads it,
// and a package entry without an image in every family: the worker runs against a scripted
// detector and its sensor modules, and its end goes through the dialog's result table. The
// success line shows only where every image the run meant to write was written; every other
// ending names what became of each part (the detector by its name beside its modules), under its
// failure icon, and never ends in a bare code.
#include <gtest/gtest.h>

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
};

struct Ending {
  const char* name;
  std::uint32_t id;
  Own own;
  std::vector<Module> modules;
  std::string shown;  // the box's text
  Prompt::Icon icon;
};

class FirmwareUpgradeEndingsTest : public UpgradeWorkerFixture,
                                   public ::testing::WithParamInterface<Ending> {
 protected:
  std::string Package(const Ending& e) {
    std::vector<package_writer::Package> packages;
    auto add = [&](std::uint32_t id, bool image) {
      package_writer::Package p;
      p.ids = {Hex(id)};
      p.version = "2.0.0";
      p.latest = "0.0.1~9.9.9";
      if (image) p.content = package_writer::Base64(IntelHexText({{0x0100, std::vector<std::uint8_t>(0x40, 0x5A)}}));
      if (!image) p.content.clear();
      packages.push_back(p);
    };
    add(e.id, e.own != Own::kNoImage && e.own != Own::kBootloaderNoImage);
    if (e.own == Own::kBootloaderSilent || e.own == Own::kBootloaderNoImage) {
      package_writer::Package b = packages.back();
      b.specialFlag = "Special";
      b.address = "00001000";
      b.bootloader = "9.0.0.0";
      b.content = package_writer::Base64(IntelHexText({{0x1000, std::vector<std::uint8_t>(0x40, 0x11)}}));
      packages.push_back(b);
    }
    for (std::size_t i = 0; i < e.modules.size(); ++i) {
      const Module m = e.modules[i];
      if (m != Module::kNotListed && m != Module::kBootloaderNotListed) add(kModuleIds[i], m != Module::kNoImage);
    }
    return WritePackage(packages);
  }

  static FakeUpgradeDevice Detector(const Ending& e) {
    FakeUpgradeDevice d = Device(e.id);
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
// The line of a part the upgrade did not try because it stopped at the module in this slot.
std::string Untried(int stoppedAt) { return Text(7863) + " " + Text(7862) + " " + std::to_string(stoppedAt) + ".\n"; }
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
  // Never a success line under a failure icon.
  if (shown.text.contains(QString::fromStdString(Text(213)))) {
    EXPECT_EQ(icon, Prompt::Icon::kInformation);
  }
}

using M = Module;
const Prompt::Icon kInfo = Prompt::Icon::kInformation;
const Prompt::Icon kWarn = Prompt::Icon::kWarning;
const Prompt::Icon kError = Prompt::Icon::kError;

std::vector<Ending> MultiGasEndings() {
  const std::uint32_t id = kMultiGasId;
  return {
      {"AllWritten", id, Own::kWritten, {M::kWritten, M::kFromBootloader}, Text(213), kInfo},
      {"InItsBootloader", id, Own::kFromBootloader, {M::kWritten}, Text(213), kInfo},
      // A running module the package does not list is information beside the success.
      {"ModuleNotListed", id, Own::kWritten, {M::kWritten, M::kNotListed}, Text(213), kInfo},
      {"ModuleInItsBootloaderNotListed", id, Own::kWritten, {M::kWritten, M::kBootloaderNotListed},
       SlotLine(2, 231) + Line(7861), kError},
      {"ModuleWithoutImage", id, Own::kWritten, {M::kNoImage, M::kWritten}, SlotLine(1, 231) + Line(7861), kError},
      {"ModuleVersionUnread", id, Own::kWritten, {M::kVersionUnread, M::kWritten}, SlotLine(1, 219) + Line(7861),
       kWarn},
      {"ModuleFromItsBootloaderFails", id, Own::kWritten, {M::kBootloaderWriteFails, M::kWritten},
       SlotLine(1, 228) + Line(7861), kError},
      // A running module's failed write stops the run: the detector (its line first) and the
      // modules after it that the run would have written are named as not tried; a module after
      // it that the run would have skipped or refused keeps that ending.
      {"StoppedAfterAWrittenModule", id, Own::kWritten, {M::kWritten, M::kWriteFails},
       Named(id, Untried(2)) + SlotLine(2, 228) + Line(7860), kError},
      {"StoppedAtTheFirstModule", id, Own::kWritten, {M::kWriteFails, M::kWritten},
       Named(id, Untried(1)) + SlotLine(1, 228) + SlotUntried(2, 1), kError},
      {"StoppedBetweenWrittenModules", id, Own::kWritten, {M::kWritten, M::kWriteFails, M::kWritten},
       Named(id, Untried(2)) + SlotLine(2, 228) + SlotUntried(3, 2) + Line(7860), kError},
      {"StoppedBeforeModulesItWouldSkip", id, Own::kWritten, {M::kWriteFails, M::kNotListed, M::kIdUnread},
       Named(id, Untried(1)) + SlotLine(1, 228), kError},
      {"StoppedBeforeModulesItWouldRefuse", id, Own::kWritten,
       {M::kWriteFails, M::kNoImage, M::kVersionUnread, M::kFromBootloader},
       Named(id, Untried(1)) + SlotLine(1, 228) + SlotLine(2, 231) + SlotLine(3, 219) + SlotUntried(4, 1), kError},
      // Lost, the instrument tells nothing of the modules after the stop.
      {"StoppedByALostInstrument", id, Own::kWritten, {M::kLost, M::kNoImage},
       Named(id, Untried(1)) + SlotLine(1, 228) + SlotUntried(2, 1), kError},
      {"VersionUnread", id, Own::kVersionUnread, {M::kFromBootloader}, Named(id, Line(214)) + Line(7860), kWarn},
      {"UpToDate", id, Own::kUpToDate, {M::kFromBootloader}, Named(id, Line(215)) + Line(7860), kInfo},
      {"NotListed", id, Own::kNotListed, {M::kFromBootloader}, Named(id, Line(200)) + Line(7860), kInfo},
      {"NewBootloaderSilent", id, Own::kBootloaderSilent, {M::kFromBootloader},
       Named(id, Line(656)) + Line(7860), kError},
      {"WriteFails", id, Own::kWriteFails, {M::kFromBootloader}, Named(id, Line(228)) + Line(7860), kError},
      {"WriteFailsBesideAFailedModule", id, Own::kWriteFails, {M::kBootloaderWriteFails},
       Named(id, Line(228)) + SlotLine(1, 228), kError},
      // An entry without an image is named as the module lines name it, never by its code.
      {"WithoutImage", id, Own::kNoImage, {M::kWritten}, Named(id, Line(231)) + Line(7860), kError},
      {"WithoutImageAlone", id, Own::kNoImage, {}, Line(231), kError},
      // The boot loader written before the entry was found without an image is named as written.
      {"BootloaderThenWithoutImage", id, Own::kBootloaderNoImage, {}, Line(231) + Line(7864), kError},
      {"BootloaderThenWithoutImageBesideAModule", id, Own::kBootloaderNoImage, {M::kWritten},
       Named(id, Line(231)) + Named(id, Line(7864)) + Line(7860), kError},
  };
}

// The photo-ionisation and the fixed detector share their procedure; a fixed detector upgrades
// its one sensor unit.
std::vector<Ending> ModuleHostEndings(std::uint32_t id) {
  return {
      {"AllWritten", id, Own::kWritten, {M::kWritten}, Text(213), kInfo},
      {"InItsBootloader", id, Own::kFromBootloader, {M::kWritten}, Text(213), kInfo},
      {"ModuleNotListed", id, Own::kWritten, {M::kNotListed}, Line(213), kInfo},
      {"ModuleFromItsBootloader", id, Own::kWritten, {M::kFromBootloader}, Text(213), kInfo},
      {"ModuleInItsBootloaderNotListed", id, Own::kWritten, {M::kBootloaderNotListed}, SlotLine(1, 231) + Line(7861),
       kError},
      {"ModuleWithoutImage", id, Own::kWritten, {M::kNoImage}, SlotLine(1, 231) + Line(7861), kError},
      {"ModuleVersionUnread", id, Own::kWritten, {M::kVersionUnread}, SlotLine(1, 219) + Line(7861), kWarn},
      {"ModuleWriteFails", id, Own::kWritten, {M::kWriteFails}, SlotLine(1, 228) + Line(7861), kError},
      {"ModuleIdUnread", id, Own::kWritten, {M::kIdUnread}, SlotLine(1, 211) + Line(7861), kWarn},
      {"VersionUnread", id, Own::kVersionUnread, {M::kFromBootloader}, Named(id, Line(214)) + Line(7860), kWarn},
      {"UpToDate", id, Own::kUpToDate, {M::kFromBootloader}, Named(id, Line(215)) + Line(7860), kInfo},
      {"NotListed", id, Own::kNotListed, {M::kWritten}, Named(id, Line(200)) + Line(7860), kInfo},
      {"NotListedAlone", id, Own::kNotListed, {}, Text(200), kInfo},
      {"NewBootloaderSilent", id, Own::kBootloaderSilent, {M::kWritten}, Named(id, Line(656)) + Line(7860), kError},
      {"NewBootloaderSilentAlone", id, Own::kBootloaderSilent, {}, Text(228), kError},
      {"WriteFails", id, Own::kWriteFails, {M::kWritten}, Named(id, Line(228)) + Line(7860), kError},
      {"WriteFailsBesideAFailedModule", id, Own::kWriteFails, {M::kWriteFails},
       Named(id, Line(228)) + SlotLine(1, 228), kError},
      {"IdLostAfterItsModule", id, Own::kIdLost, {M::kWritten}, Named(id, Line(211)) + Line(7860), kWarn},
      {"WithoutImage", id, Own::kNoImage, {M::kWritten}, Named(id, Line(231)) + Line(7860), kError},
      {"WithoutImageAlone", id, Own::kNoImage, {}, Line(231), kError},
      {"BootloaderThenWithoutImage", id, Own::kBootloaderNoImage, {}, Line(231) + Line(7864), kError},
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
      {"BootloaderThenWithoutImage", id, Own::kBootloaderNoImage, {}, Line(231) + Line(7864), kWarn},
      {"WriteFails", id, Own::kWriteFails, {}, Text(228), kError},
      {"NewBootloaderSilent", id, Own::kBootloaderSilent, {}, Text(656), kError},
  };
}

// The families without sensor modules: an entry without an image is not supported, whether a
// boot loader image was written before it was found missing or not.
std::vector<Ending> WithoutImageEndings(std::uint32_t id) {
  return {
      {"WithoutImage", id, Own::kNoImage, {}, Line(231), kError},
      {"BootloaderThenWithoutImage", id, Own::kBootloaderNoImage, {}, Line(231) + Line(7864), kError},
  };
}

std::string NameOf(const ::testing::TestParamInfo<Ending>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(MultiGas, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(MultiGasEndings()), NameOf);
INSTANTIATE_TEST_SUITE_P(PhotoIonisation, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(ModuleHostEndings(kPidId)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Fixed, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(ModuleHostEndings(kFixedId)), NameOf);
INSTANTIATE_TEST_SUITE_P(Gateway, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(GatewayEndings()), NameOf);
INSTANTIATE_TEST_SUITE_P(SingleGas, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(WithoutImageEndings(kSingleGasId)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Station, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(WithoutImageEndings(kStationId)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(MultiGas8, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(WithoutImageEndings(kMultiGas8Id)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Formaldehyde, FirmwareUpgradeEndingsTest, ::testing::ValuesIn(WithoutImageEndings(kHchoId)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Diffusion, FirmwareUpgradeEndingsTest,
                         ::testing::ValuesIn(WithoutImageEndings(kDiffusionId)), NameOf);

}  // namespace
