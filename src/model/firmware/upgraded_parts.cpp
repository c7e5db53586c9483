#include "model/firmware/upgraded_parts.h"

#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_text.h"

namespace ur = upgrade_result;
using namespace upgrade_text;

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

void UpgradedParts::LeaveModule(std::uint16_t slot, unsigned textId) {
  moduleLines_ += Text(kTextSensorAtSlot) + " " + std::to_string(slot + 1) + ": " + Text(textId) + "\n";
}

std::string UpgradedParts::Lines() const {
  if (detectorWritten_) return ModuleLeft() ? moduleLines_ + Text(kTextOnlyDeviceUpgraded) + "\n" : std::string();
  return modulesWritten_ ? moduleLines_ + Text(kTextOnlySensorsUpgraded) + "\n" : moduleLines_;
}

std::string UpgradedParts::After(const std::string& line) const {
  const std::string lines = Lines();
  return lines.empty() ? line : line + "\n" + lines;
}
