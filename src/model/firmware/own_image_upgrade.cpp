#include "model/firmware/own_image_upgrade.h"

#include "model/firmware/firmware_image_writer.h"
#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_text.h"

namespace ur = upgrade_result;
using namespace upgrade_text;

OwnImageUpgrade UpgradeOwnImage(FirmwareImageWriter& writer, int mcuId) {
  const int bootloaders = writer.BootloadersWritten();
  const std::uint16_t result = writer.UpgradeProduct(false, mcuId);
  if (result != ur::kNoImage) return {result, {}};
  std::string lines = Text(kTextNotSupported) + "\n";
  if (writer.BootloadersWritten() > bootloaders) lines += Text(kTextBootloaderUpgraded) + "\n";
  return {ur::RefusedWithoutImage(result), lines};
}
