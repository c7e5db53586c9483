#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "utils/kivrel/kvcommon.h"

// The texts and small text helpers the upgrade procedures share.
namespace upgrade_text {

// Ids of the result texts.
constexpr unsigned kTextNotForDevice = 200;
constexpr unsigned kTextUpgraded = 213;
constexpr unsigned kTextNoVersion = 214;
constexpr unsigned kTextUpToDate = 215;
constexpr unsigned kTextNewBootloaderSilent = 656;
constexpr unsigned kTextNoSensorVersion = 219;
constexpr unsigned kTextOnlySensorsUpgraded = 7860;
constexpr unsigned kTextOnlyDeviceUpgraded = 7861;

inline std::string Text(unsigned id) { return GetCommonUtils().LoadUiText(id); }

// The line of a detector with sensor modules that says which part was upgraded when only one
// was: its modules without itself, or itself with a module a failure left on its old firmware.
inline std::string PartlyUpgradedLine(bool detectorWritten, bool modulesWritten, bool moduleFailed) {
  if (detectorWritten) return moduleFailed ? Text(kTextOnlyDeviceUpgraded) + "\n" : std::string();
  return modulesWritten ? Text(kTextOnlySensorsUpgraded) + "\n" : std::string();
}

// An id as the upgrade's log lines show it.
inline std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIx32, value);
  return text;
}

// Versions are compared without a leading V or v.
inline std::string_view SkipLeadingV(std::string_view version) {
  if (!version.empty() && (version.front() == 'V' || version.front() == 'v')) {
    version.remove_prefix(1);
  }
  return version;
}

}  // namespace upgrade_text
