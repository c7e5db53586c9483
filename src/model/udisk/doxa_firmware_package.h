#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/firmware_package_record.h"

// The firmware a docking box takes from its disk, drawn from a ".kfw" package: at most one
// special image (written first) and one normal image, as flat bytes from the packages' Intel HEX.
namespace doxa_firmware_package {

enum class Status {
  kOk,
  kNoNormalImage,  // no package for the product id that is not special
  kBadContent,     // a chosen package's HEX text does not convert
};

struct Images {
  std::optional<std::vector<std::uint8_t>> special;
  std::vector<std::uint8_t> normal;
};

struct Result {
  Status status = Status::kOk;
  std::string detail;  // why, for the log

  bool ok() const { return status == Status::kOk; }
};

// The version text without its dots, which names the firmware file. Nothing when what remains
// is empty or holds anything but ASCII letters and digits: the text comes from the package and
// must not steer the file's path.
std::optional<std::string> VersionDigits(std::string_view version);

// Picks, among the packages that list productId, the first special one and the first normal
// one, and converts each into its flat image (0xFF where the HEX has no data).
Result SelectImages(std::span<const FirmwarePackageRecord> packages, std::uint32_t productId,
                    Images& images);

}  // namespace doxa_firmware_package
