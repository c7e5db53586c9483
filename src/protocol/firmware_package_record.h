#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One firmware package of a ".kfw" file as read. A package that lacks a required element, or
// whose fields break the limits below, is read as an empty record: it is never offered.
struct FirmwarePackageRecord {
  // Field limits: longer texts make the package unreadable rather than being cut.
  static constexpr std::size_t kMcuIdMax = 8;
  static constexpr std::size_t kAddressMax = 9;
  static constexpr std::size_t kProductModelMax = 31;
  // Hexadecimal digits of an id, not counting a leading "0x" or "0X".
  static constexpr std::size_t kIdDigitsMax = 8;
  static constexpr std::size_t kSupportedIdsMax = 1023;

  std::string mcuId;               // "Mcu_id", empty when absent
  bool special = false;            // "Special_flag" is "Special"
  std::string address;             // "Address", special packages only
  std::string mark;                // "Mark"
  std::string productModel;        // "Product_model"
  std::string firmwareVersion;     // "Firmware_version"
  std::string bootloaderVersions;  // "Bootload_support_version", empty when absent
  std::string latestVersions;      // "Lastest_support_version", empty when absent
  bool versionFlag = false;        // set by the first attribute of the two version elements
  std::vector<std::string> supportedIds;  // "Support_product_id" texts in document order
  std::string content;             // the firmware as Intel HEX text, up to its first zero byte

  // Every package read in full lists at least one id.
  bool IsEmpty() const { return supportedIds.empty(); }
};

// What a match search tells of the package it found: both texts trimmed and upper case.
struct FirmwarePackageSummary {
  std::string productModel;
  std::string firmwareVersion;
};
