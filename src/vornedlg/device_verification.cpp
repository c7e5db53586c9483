/*
 * Reads an instrument's identity again and compares its serial number with the one held before.
 * VerifyDevice turns away disks and boot-loader instruments, then asks RouteFor which model
 * object, kind of read and link steps belong to the view code. The read runs through the station's
 * relay for a docked instrument and on its own link otherwise. The known number is copied before
 * the read, because the new one is fetched from the same model object.
 */
#include "vornedlg/device_verification.h"

#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "vornedlg/device_link_watch.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/relay_sequence.h"
#include "vornedlg/selected_device.h"

namespace {

using namespace ViewCode;

enum class IdentityRead { kSerialNumber, kIdentity, kLink };

struct VerifyRoute {
  Product* object = nullptr;
  IdentityRead read = IdentityRead::kSerialNumber;
  bool reopenAt9600 = false;  // single-gas detectors answer on a direct link at 9600 bit/s
  bool relayOffFirst = false; // a station's relay is switched away from every channel first
  bool dockable = false;
  RelayAccept accept = RelayAccept::kNonZero;
};

// An unlisted view code gives no route, and a listed one may still carry a null object;
// VerifyDevice answers kNoAnswer to both.
std::optional<VerifyRoute> RouteFor(const SelectedDevice& d) {
  const std::uint32_t code = d.viewCode;
  if (IsSingleGasCode(code) || code == kSingleGas17) {
    // The single-gas route is the one that reopens at 9600 and the one that asks for kExactlyOne
    // from the relay; the others keep kNonZero.
    return VerifyRoute{d.singleGas, IdentityRead::kSerialNumber, true, false, true, RelayAccept::kExactlyOne};
  }
  switch (code) {
    case kStation5: case kStation7: case kStation13: case kStation16: case kStation12: case kStation15:
      return VerifyRoute{d.station, IdentityRead::kSerialNumber, false, true};
    case kGateway: return VerifyRoute{d.gateway, IdentityRead::kLink};
    case kMultiGas:
    case kMultiGas8: return VerifyRoute{d.multiGas, IdentityRead::kIdentity, false, false, true};
    case kFixed: return VerifyRoute{d.fixed};
    case kPid: return VerifyRoute{d.pid};
    case kFormaldehyde: return VerifyRoute{d.formaldehyde};
    case kDiffusionMultiGas: return VerifyRoute{d.diffusionMultiGas, IdentityRead::kIdentity, false, false, true};
    case kFamily22: return VerifyRoute{d.family22, IdentityRead::kIdentity};
    default: return std::nullopt;
  }
}

// Texts of different length are unequal: "sn12" matches "SN12" but not "SN123". The unsigned char
// parameters keep bytes above 0x7F within the range std::tolower accepts.
bool SameText(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

std::uint8_t VerifyDevice(ModelOperations& models, const SelectedDevice& device) {
  if (device.isUsbDisk) {
    LOG(INFO) << "GX920U.";
    return Verification::kNotSupported;
  }
  if (device.inBootLoader) {
    LOG(INFO) << "Device in bootloader";
    return Verification::kNotSupported;
  }
  const auto route = RouteFor(device);
  if (!route || route->object == nullptr) return Verification::kNoAnswer;
  // One operation on the links: a reply missed is asked again, a lost instrument ends it.
  const DeviceLinkWatch links(models, device);
  Product& object = *route->object;
  const std::string known = models.GetProductSn(object);

  const auto readIdentity = [&] {
    switch (route->read) {
      case IdentityRead::kIdentity: return models.ReadIdentity(object);
      case IdentityRead::kLink: return models.CheckLink(object);
      default: return models.ReadSerialNumber(object);
    }
  };
  bool read = false;
  // All three must hold to go through the station; otherwise the instrument is read on its own
  // link.
  if (route->dockable && device.parentStationFamily != 0 && device.station != nullptr) {
    read = RunThroughStation(models, *device.station, device.channel, route->accept, readIdentity).result;
  } else {
    if (route->reopenAt9600) {
      models.ClosePort(object);
      models.SetBaudRate(object, 9600);
    }
    if (models.OpenPort(object)) {
      if (route->relayOffFirst) models.SetRelayOff(object);
      read = readIdentity();
    }
    // Outside the test of OpenPort, so it runs after a failed open as well.
    models.ClosePort(object);
  }
  // Must come before the comparison: after a failed read the object may still hold the old number,
  // which would match itself.
  if (!read) return Verification::kNoAnswer;
  return SameText(models.GetProductSn(object), known) ? Verification::kSameDevice : Verification::kOtherDevice;
}

int VerificationTextId(std::uint8_t result) {
  switch (result) {
    case Verification::kSameDevice: return 0;
    case Verification::kOtherDevice: return 745;
    case Verification::kNotSupported: return 109;
    default: return 124;
  }
}
