/*
 * Chooses the firmware for one product id from a list of package records and converts its HEX text
 * into flat bytes. SelectImages makes one pass to find the candidates and converts only the chosen
 * ones, so a faulty record that is not picked does no harm. A missing normal image is an error,
 * while a missing special one is not. On failure the caller's images are not to be used.
 */
#include "model/udisk/doxa_firmware_package.h"

#include <glog/logging.h>

#include <algorithm>

#include "protocol/hex_file_converter.h"
#include "protocol/value_codec.h"

namespace doxa_firmware_package {
namespace {

bool ListsProduct(const FirmwarePackageRecord& package, std::uint32_t productId) {
  return std::any_of(package.supportedIds.begin(), package.supportedIds.end(),
                     [&](const std::string& text) {
                       // Empty entries are skipped so that they cannot be taken for an id. The
                       // others are read as hexadecimal and compared as unsigned 32-bit numbers.
                       return !text.empty() &&
                              static_cast<std::uint32_t>(ValueCodec::HexTextToInt(text)) ==
                                  productId;
                     });
}

Result Fail(Status status, std::string detail) {
  LOG(WARNING) << "Docking-box firmware: " << detail;
  return {status, std::move(detail)};
}

bool ToImage(const std::string& hex, std::vector<std::uint8_t>& image) {
  // The text is gone through twice: the first pass yields the size, the second fills a buffer
  // already set to 0xFF, so gaps between records keep that value.
  HexFileConverter converter;
  if (!converter.MeasureImage(hex.data(), hex.size())) return false;
  image.assign(converter.Size(), 0xFF);
  return converter.ToBinary(hex.data(), hex.size(), image.data(), image.size());
}

}  // namespace

std::optional<std::string> VersionDigits(std::string_view version) {
  std::string digits;
  for (const char c : version) {
    if (c == '.') continue;
    const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                              (c >= 'a' && c <= 'z');
    if (!alphanumeric) return std::nullopt;
    digits += c;
  }
  if (digits.empty()) return std::nullopt;
  return digits;
}

Result SelectImages(std::span<const FirmwarePackageRecord> packages, std::uint32_t productId,
                    Images& images) {
  images = {};
  const FirmwarePackageRecord* special = nullptr;
  const FirmwarePackageRecord* normal = nullptr;
  for (const FirmwarePackageRecord& package : packages) {
    if (!ListsProduct(package, productId)) continue;
    const FirmwarePackageRecord*& slot = package.special ? special : normal;
    // Filled only while empty, so the first match in list order wins and later ones of the same
    // kind are ignored.
    if (slot == nullptr) slot = &package;
  }
  if (normal == nullptr) {
    return Fail(Status::kNoNormalImage,
                "no normal firmware for product id " + std::to_string(productId) + " among " +
                    std::to_string(packages.size()) + " packages");
  }
  if (!ToImage(normal->content, images.normal)) {
    return Fail(Status::kBadContent, "the normal firmware's HEX text does not convert");
  }
  if (special != nullptr) {
    images.special.emplace();
    if (!ToImage(special->content, *images.special)) {
      // The normal image has already been converted here, and clearing it keeps a caller from
      // using half of a pair.
      images = {};
      return Fail(Status::kBadContent, "the special firmware's HEX text does not convert");
    }
  }
  return {};
}

}  // namespace doxa_firmware_package
