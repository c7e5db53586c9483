#pragma once

#include <cstdint>
#include <string>

class FirmwareImageWriter;

// The standard procedure for the attached instrument's own image, as the end of every family
// takes its result. An image the package lacks is refused like a version the package does not
// take and named as not supported: the dialog would show its code alone. A failed write is named
// by its reason, and a boot loader image written before it as written.
struct OwnImageUpgrade {
  std::uint16_t result;
  std::string lines;  // each ending with a line break; empty unless the image was missing or failed
};

OwnImageUpgrade UpgradeOwnImage(FirmwareImageWriter& writer, int mcuId);

// The sentence that names why the writer's last image failed with this result (a silent new boot
// loader included), whether its part's flash was left part rewritten, and a boot loader of the
// part that failed beside it; empty where the result is no failure of the writing itself (the
// caller or the dialog names it).
std::string FailureText(const FirmwareImageWriter& writer, std::uint16_t result);
