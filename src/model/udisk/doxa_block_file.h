#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "communication/udisk_info.h"

class CCfgDoxa;
class CCfgDoxaDock;
class DoxaBlockImage;

// The docking-box block files on the box's disk and the four ways the USB-disk views use them:
// read a configuration file, write one, write a firmware file of one or two images, expand any
// block file into its plain image.
//
// Block file (little-endian): uint32 product id, uint8 part count, then per part a uint16 block
// count and per block a uint16 length and that many LZSS-compressed bytes of one 2048-byte slice.
// A file is the instrument unit's when its product id belongs to model family 14 and the dock's
// when it belongs to family 16. Files are replaced in one step; a failed write leaves none.
namespace doxa_block_file {

inline constexpr std::size_t kHeaderSize = 5;
// A configuration file holds one block of at most 2048 compressed bytes.
inline constexpr std::uintmax_t kMaxConfigFileBytes = 64 * 1024;
// Two parts of 65535 blocks of at most 2048 compressed bytes each.
inline constexpr std::uintmax_t kMaxFileBytes = kHeaderSize + 2 * (2 + 0xFFFFull * (2 + 2048));

enum class Status {
  kOk,
  kMissing,       // no configuration file: the defaults were loaded
  kRefused,       // CRC error or a length or count beyond the image or the file: defaults loaded
  kWrongProduct,  // the product id is not of the configuration's family: nothing loaded
  kReadFailed,    // the file could not be read: nothing loaded
  kBadImage,      // nothing to write (no or too many images, an image beyond 65535 blocks)
  kWriteFailed,   // a block did not compress or the file could not be written: no file written
};

struct Result {
  Status status = Status::kOk;
  std::string detail;  // why, for the log and the message
  std::uint32_t productId = 0;

  bool ok() const { return status == Status::kOk; }
};

// One firmware image: its bytes, padded with 0xFF up to length.
struct FirmwareImage {
  std::span<const std::uint8_t> bytes;
  std::uint32_t length = 0;
};

// Paths under the disk's mount folder: CONFIG/DOXA/MCFG.BIN and CONFIG/DOCK/DCFG.BIN,
// FIRMWARE/DOXA/MKFW0100.BIN and FIRMWARE/DOCK/DFW0100.BIN.
std::filesystem::path ConfigPath(const UDiskInfo& disk, const CCfgDoxa&);
std::filesystem::path ConfigPath(const UDiskInfo& disk, const CCfgDoxaDock&);
std::filesystem::path FirmwarePath(const UDiskInfo& disk, const CCfgDoxa&);
std::filesystem::path FirmwarePath(const UDiskInfo& disk, const CCfgDoxaDock&);
// FIRMWARE/DOXA and FIRMWARE/DOCK.
std::filesystem::path FirmwareFolder(const UDiskInfo& disk, const CCfgDoxa&);
std::filesystem::path FirmwareFolder(const UDiskInfo& disk, const CCfgDoxaDock&);

// Reads the configuration file into the rows. A missing file loads the defaults (kMissing); a
// file whose CRC fails or whose lengths or counts break the format loads them too (kRefused).
Result ReadConfigFile(const UDiskInfo& disk, CCfgDoxa& config);
Result ReadConfigFile(const UDiskInfo& disk, CCfgDoxaDock& config);
// The same for a configuration file anywhere (a template); a missing one loads the defaults.
// A file's count byte is not read: its first image section is the configuration.
Result ReadConfigFile(const std::filesystem::path& file, CCfgDoxa& config);
Result ReadConfigFile(const std::filesystem::path& file, CCfgDoxaDock& config);
// The same on the bytes of a configuration file.
Result LoadConfigBytes(std::span<const std::uint8_t> file, CCfgDoxa& config);
Result LoadConfigBytes(std::span<const std::uint8_t> file, CCfgDoxaDock& config);

// Builds the image from the rows and replaces the configuration file. productId must belong to
// the configuration's family (0x00120001, 0x00120002, 0x00120003 or 0x00120EFC for the unit).
Result WriteConfigFile(const UDiskInfo& disk, CCfgDoxa& config, std::uint32_t productId);
Result WriteConfigFile(const UDiskInfo& disk, CCfgDoxaDock& config,
                       std::uint32_t productId = 0x00030003);

// Writes one or two firmware images as one block file named fileName (empty: the fixed name
// above) in the unit's or the dock's firmware folder, then removes the folder's other files: the
// box takes the one file it finds there. Fails without a file, and with the old files left in
// place, when any slice does not compress into 2048 bytes or the file cannot be written.
Result WriteFirmwareFile(const UDiskInfo& disk, CCfgDoxa& config,
                         std::span<const FirmwareImage> images, const std::string& fileName = {});
Result WriteFirmwareFile(const UDiskInfo& disk, CCfgDoxaDock& config,
                         std::span<const FirmwareImage> images, const std::string& fileName = {});

// Expands a block file of any product into its plain image: afterwards the first
// GetImageLength() bytes of config.GetData() are the parts joined, part 0 first, and
// GetPartSize gives each part's length. The product id is in the result.
Result ExpandFile(const std::filesystem::path& file, DoxaBlockImage& config);
Result ExpandBytes(std::span<const std::uint8_t> file, DoxaBlockImage& config);
// Expands a block file of the model family into the plain file output (replaced in one step).
// kReadFailed: the source cannot be read; kWrongProduct: its product id is of another family;
// kRefused: it is no block file; kWriteFailed: the output cannot be written.
Result ExpandFileTo(const std::filesystem::path& source, DoxaBlockImage& config,
                    std::uint8_t family, const std::filesystem::path& output);

}  // namespace doxa_block_file
