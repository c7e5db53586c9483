#pragma once

#include <cstdint>
#include <string>

class FirmwareImageWriter;

// The standard procedure for the attached instrument's own image, as the end of every family
// takes its result. An image the package lacks is refused like a version the package does not
// take and named as not supported: the dialog would show its code alone. A boot loader image
// written before the image was found missing is named as written.
struct OwnImageUpgrade {
  std::uint16_t result;
  std::string lines;  // each ending with a line break; empty unless the image was missing
};

OwnImageUpgrade UpgradeOwnImage(FirmwareImageWriter& writer, int mcuId);
