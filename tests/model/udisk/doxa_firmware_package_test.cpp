// The firmware a docking box takes from a package: which packages give its images, and which
// version texts may name its file.
#include "model/udisk/doxa_firmware_package.h"

#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "support/intel_hex_text.h"

namespace {

namespace dfp = doxa_firmware_package;

// Dots are dropped and letters keep their case. Any other character refuses the whole text instead
// of being removed, so separators and parent folders cannot reach the file name. A text with
// nothing left, such as three dots, is refused too.
TEST(DoxaFirmwarePackage, versionDigits_onlyLettersAndDigitsNameAFile) {
  const struct {
    const char* version;
    const char* want;  // null: refused
  } cases[] = {
      {"V1.00", "V100"},      {"1.2.3", "123"},   {"abc", "abc"},   {"1/../2", nullptr},
      {"1\\2", nullptr},      {"1 0", nullptr},   {"...", nullptr}, {"", nullptr},
      {"1.0\xC3\xA9", nullptr}, {"1-0", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const auto digits = dfp::VersionDigits(c.version);
    if (c.want == nullptr) {
      EXPECT_FALSE(digits.has_value());
    } else {
      ASSERT_TRUE(digits.has_value());
      EXPECT_EQ(*digits, c.want);
    }
  }
}

// The content is Intel HEX text for one block in which all bytes equal fill, so the first byte of
// a selected image tells which package it came from.
FirmwarePackageRecord Package(bool special, std::vector<std::string> ids, std::uint8_t fill,
                              std::uint32_t size) {
  FirmwarePackageRecord record;
  record.special = special;
  record.supportedIds = std::move(ids);
  record.content = IntelHexText({{0x08000000, std::vector<std::uint8_t>(size, fill)}});
  return record;
}

TEST(DoxaFirmwarePackage, selectImages_firstSpecialAndFirstNormalOfTheProduct) {
  constexpr std::uint32_t kId = 0x00120002;
  // The wanted product is second in the list, so comparing only the first id would miss it.
  const std::vector<std::string> listed = {"0x00030003", "0x00120002"};
  const std::vector<std::string> other = {"0x00030003"};
  struct Case {
    const char* name;
    std::vector<FirmwarePackageRecord> packages;
    dfp::Status want;
    int specialFill;  // -1: no special image
    // Not compared when the case expects a refusal; those rows hold 0.
    int normalFill;
  };
  // The order in the list decides only among packages of the same kind: a special image is found
  // before or after the normal one. A special image alone is not enough.
  const Case cases[] = {
      {"one normal", {Package(false, listed, 0x11, 100)}, dfp::Status::kOk, -1, 0x11},
      {"special and normal",
       {Package(false, listed, 0x11, 100), Package(true, listed, 0x22, 50)},
       dfp::Status::kOk, 0x22, 0x11},
      {"special only", {Package(true, listed, 0x22, 50)}, dfp::Status::kNoNormalImage, -1, 0},
      {"three packages: the first of each kind",
       {Package(true, listed, 0x22, 50), Package(false, listed, 0x11, 100),
        Package(false, listed, 0x33, 100)},
       dfp::Status::kOk, 0x22, 0x11},
      {"a normal package of another product is passed over",
       {Package(false, other, 0x44, 100), Package(false, listed, 0x11, 100)},
       dfp::Status::kOk, -1, 0x11},
      {"nothing for the product", {Package(false, other, 0x44, 100)},
       dfp::Status::kNoNormalImage, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dfp::Images images;
    const dfp::Result result = dfp::SelectImages(c.packages, kId, images);
    EXPECT_EQ(result.status, c.want) << result.detail;
    // After a refusal the images are not examined.
    if (!result.ok()) continue;
    ASSERT_FALSE(images.normal.empty());
    EXPECT_EQ(images.normal.front(), c.normalFill);
    EXPECT_EQ(images.special.has_value(), c.specialFill >= 0);
    if (images.special) {
      EXPECT_EQ(images.special->front(), c.specialFill);
    }
  }
  FirmwarePackageRecord damaged = Package(false, listed, 0x11, 100);
  // Character 5 lies in the address digits of the first record, after the colon and the two length
  // digits, and G is not a hexadecimal digit.
  damaged.content[5] = 'G';
  dfp::Images images;
  LogLines log;
  EXPECT_EQ(dfp::SelectImages(std::vector{damaged}, kId, images).status, dfp::Status::kBadContent);
  // A package that matches but cannot be decoded ends the selection with an error and leaves no
  // partial image.
  EXPECT_TRUE(images.normal.empty());
}

}  // namespace
