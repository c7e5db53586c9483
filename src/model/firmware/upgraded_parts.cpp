#include "model/firmware/upgraded_parts.h"

#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_text.h"

namespace ur = upgrade_result;
using namespace upgrade_text;

namespace {

std::string SlotName(std::uint16_t slot) { return Text(kTextSensorAtSlot) + " " + std::to_string(slot + 1); }

}  // namespace

std::uint16_t UpgradedParts::AddModule(std::uint16_t slot, std::uint16_t result) {
  switch (ur::RefusedWithoutImage(result)) {
    case ur::kSuccess:
      modulesWritten_ = true;
      return result;
    case ur::kUpToDate: return ur::kSensorUpToDate;  // nothing to write: no failure
    case ur::kNoVersion:
      LeaveModule(slot, kTextNoSensorVersion);
      return ur::kNoSensorVersion;
    case ur::kWrongVersion:
      LeaveModule(slot, kTextNotSupported);
      return ur::kSensorWrongVersion;
    case ur::kNewBootloaderSilent:
      LeaveModule(slot, kTextNewBootloaderSilent);
      return result;
    default:
      LeaveModule(slot, kTextFailed);
      return result;
  }
}

bool UpgradedParts::ImageTaken(std::uint16_t result) {
  return result != ur::kNoVersion && result != ur::kUpToDate && result != ur::kWrongVersion;
}

void UpgradedParts::LeaveModule(std::uint16_t slot, unsigned textId) { LeaveModuleWith(slot, Text(textId)); }

void UpgradedParts::LeaveUntried(std::uint16_t slot) { LeaveModuleWith(slot, UntriedLine()); }

void UpgradedParts::LeaveModuleWith(std::uint16_t slot, const std::string& text) {
  moduleLines_ += SlotName(slot) + ": " + text + "\n";
}

std::string UpgradedParts::UntriedLine() const {
  return Text(kTextNotTried) + " " + SlotName(stoppedAt_.value_or(0)) + ".";
}

std::string UpgradedParts::Lines() const {
  if (detectorWritten_) return ModuleLeft() ? moduleLines_ + Text(kTextOnlyDeviceUpgraded) + "\n" : std::string();
  return modulesWritten_ ? moduleLines_ + Text(kTextOnlySensorsUpgraded) + "\n" : moduleLines_;
}

std::string UpgradedParts::After(const std::string& detectorLines) const {
  const std::string lines = Lines();
  if (lines.empty()) return detectorLines;
  std::string named;
  for (std::size_t from = 0; from < detectorLines.size();) {
    std::size_t end = detectorLines.find('\n', from);
    if (end == std::string::npos) end = detectorLines.size();
    const std::string line = detectorLines.substr(from, end - from);
    named += (detectorName_.empty() ? line : detectorName_ + ": " + line) + "\n";
    from = end + 1;
  }
  return named + lines;
}
