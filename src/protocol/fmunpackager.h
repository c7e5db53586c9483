#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/firmware_package_record.h"
#include "utils/kivrel/kvcrypt.h"

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

// Reader of ".kfw" firmware package files. A file is the file cipher's ciphertext of a zlib
// stream; inflated, it is a UTF-8 XML manifest: the root "Firmware_package", one separator
// byte, then "<Sha256>" holding the SHA-256 digest text of everything before that separator.
// A root whose first attribute is "Multi" holds its packages as child "Firmware_package"
// elements; any other root is the one package. The program never writes packages.
//
// Nothing of a file whose digest does not verify is ever returned. Failures are logged with
// their reason and returned as a status; the dialog shows UiTextIdOf(status) where there is one.
class FmUnpackager {
 public:
  enum class Status {
    kOk,
    kEmptyPath,
    kDecipherFailed,    // the cipher has reported it
    kTooShort,          // fewer deciphered bytes than the smallest zlib stream of a manifest
    kInflateFailed,     // not one whole zlib stream
    kTooLarge,          // inflates past kMaxManifestBytes
    kNoMemory,
    kBadXml,
    kNoDigest,          // no "<Sha256>" text closing the manifest
    kDigestMismatch,
    kNoPackage,         // no root "Firmware_package"
    kNoMatch,           // no package supports the instrument id
  };

  static constexpr std::size_t kMinDeflatedBytes = 13;
  // Inflated manifest size allowed: firmware images are a few megabytes of HEX text.
  static constexpr std::size_t kMaxManifestBytes = 64u << 20;
  // HasSensorFirmware looks at this many ids of each package.
  static constexpr std::size_t kSensorIdsScanned = 512;
  static constexpr int kTextNoMemory = 244;
  static constexpr int kTextLoadFailed = 583;  // followed by the path

  // Plain English reason for logs; the UI text of a status, 0 for those without one.
  static const char* StatusText(Status status);
  static int UiTextIdOf(Status status);

  explicit FmUnpackager(FileCipher& cipher = GetFileCipher());
  FmUnpackager(const FmUnpackager&) = delete;
  FmUnpackager& operator=(const FmUnpackager&) = delete;

  // Replaces the list with the packages of the file and copies it to `packages`. On failure
  // both are empty.
  [[nodiscard]] Status LoadPackages(const std::filesystem::path& path,
                                    std::vector<FirmwarePackageRecord>& packages);
  // Appends one record per package of the file (an empty record for a package it cannot read).
  [[nodiscard]] Status LoadPackageFile(const std::filesystem::path& path);
  // The same over the deciphered bytes of a file; `source` names it in log lines.
  [[nodiscard]] Status LoadPackageBytes(std::span<const std::uint8_t> deciphered,
                                        std::string_view source);

  // kOk when a package of the file lists the instrument id; the summary comes from the first
  // such package. The list is left alone.
  [[nodiscard]] Status FindPackageForProduct(const std::filesystem::path& path,
                                             std::uint32_t instrumentId,
                                             FirmwarePackageSummary& summary) const;
  [[nodiscard]] Status FindPackageInBytes(std::span<const std::uint8_t> deciphered,
                                          std::string_view source, std::uint32_t instrumentId,
                                          FirmwarePackageSummary& summary) const;

  // Whether a package of the list supports a bare sensor module.
  bool HasSensorFirmware() const;
  void ClearPackages();
  const std::vector<FirmwarePackageRecord>& Packages() const { return packages_; }

  // One package element read into a record; an empty record when it cannot be read whole.
  static FirmwarePackageRecord ParsePackageElement(const tinyxml2::XMLElement& package);
  // Whether the package lists the id (as "%08X", "0X" removed, case ignored) and names a model
  // and a version; fills the summary when it does.
  static bool MatchProductElement(std::uint32_t instrumentId, const tinyxml2::XMLElement& package,
                                  FirmwarePackageSummary& summary);

 private:
  Status Decipher(const std::filesystem::path& path, std::vector<std::uint8_t>& out) const;

  FileCipher& cipher_;
  std::vector<FirmwarePackageRecord> packages_;
};

// The process's reader, created on first use.
FmUnpackager& GetFmUnpackager();
