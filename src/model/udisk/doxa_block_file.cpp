/*
 * Reads and writes block files: a product id and part count, then for each part a block count and
 * length-prefixed compressed blocks of at most 2048 plain bytes. Loading walks the structure
 * first, then decompresses the blocks into the config object's image, checks its CRC and parses it
 * into rows. Writing runs the other way, from rows or firmware images through the same image
 * buffer to compressed blocks and a file renamed into place. The templates hold the shared logic,
 * and the public overloads bind them to the two configuration classes. The config object carries
 * the image mode, part sizes and buffer between steps, so those must be set before the image is
 * prepared, filled or compressed.
 */
#include "model/udisk/doxa_block_file.h"

#include <glog/logging.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "model/udisk/config_doxa.h"
#include "model/udisk/config_doxa_dock.h"
#include "platform/atomic_file.h"
#include "protocol/byte_reader.h"
#include "protocol/instrument_id.h"

namespace doxa_block_file {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Serves two limits: the plain size of a slice and the largest compressed length that the walk
// accepts for one block.
constexpr std::uint32_t kBlockSize = DoxaBlockImage::kBlockSize;

// A view into the caller's file bytes, not a copy, so that buffer must outlive the layout and
// every use of its blocks.
struct BlockRef {
  const std::uint8_t* bytes;
  // Counts the compressed bytes only, without the two-byte length prefix before them.
  std::uint16_t length;
};

// The result of a successful walk. Entries of parts at or beyond partCount stay empty.
struct FileLayout {
  std::uint32_t productId = 0;
  std::uint8_t partCount = 0;
  std::vector<BlockRef> parts[DoxaBlockImage::kMaxParts];
};

// Logs the detail before moving it into the result. The product id stays 0 when the failure comes
// before the id is known.
Result Fail(Status status, std::string detail, std::uint32_t productId = 0) {
  LOG(INFO) << "Docking-box file: " << detail;
  return {status, std::move(detail), productId};
}

// Walks the file's structure; every count and length is checked against the bytes present
// before anything is allocated or decompressed.
// A configuration file is read as one image whatever its count byte says (singleImage): the box
// writes the byte but reads only the first image section.
std::optional<FileLayout> WalkFile(std::span<const std::uint8_t> file, std::string& why,
                                   bool singleImage = false) {
  // Must come first: the id and the part count below are read without further bounds checks.
  if (file.size() < kHeaderSize) {
    why = "file of " + std::to_string(file.size()) + " bytes has no header";
    return std::nullopt;
  }
  FileLayout layout;
  layout.productId = ReadU32Le(file.data());
  layout.partCount = singleImage ? std::uint8_t{1} : file[4];
  // Also guards the index into the fixed parts array in the loop below.
  if (layout.partCount < 1 || layout.partCount > DoxaBlockImage::kMaxParts) {
    why = "part count " + std::to_string(layout.partCount) + " is not 1 or 2";
    return std::nullopt;
  }
  std::size_t at = kHeaderSize;
  for (std::uint8_t part = 0; part < layout.partCount; ++part) {
    // The offset never passes the end of the file, because each step is checked before it is
    // taken, so this unsigned subtraction cannot wrap.
    if (file.size() - at < 2) {
      why = "part " + std::to_string(part) + " has no block count";
      return std::nullopt;
    }
    const std::uint16_t blocks = ReadU16Le(file.data() + at);
    at += 2;
    for (std::uint16_t block = 0; block < blocks; ++block) {
      const std::size_t left = file.size() - at;
      // With fewer than two bytes left the length is not read. The zero is only a placeholder, as
      // the next test refuses that case through left < 2.
      const std::uint16_t length = left >= 2 ? ReadU16Le(file.data() + at) : 0;
      // Example: with 6 bytes left a block of length 4 just fits (6 - 2 = 4), while with 5 left it
      // is refused. Testing left < 2 first keeps left - 2 from wrapping.
      if (left < 2 || length > kBlockSize || left - 2 < length) {
        why = "block " + std::to_string(block) + " of part " + std::to_string(part) + " at " +
              std::to_string(at) + " reaches past the " + std::to_string(file.size()) +
              "-byte file or beyond " + std::to_string(kBlockSize) + " bytes";
        return std::nullopt;
      }
      layout.parts[part].push_back({file.data() + at + 2, length});
      at += 2 + std::size_t{length};
    }
  }
  // Bytes after the last walked part are ignored, which lets a configuration file with further
  // sections still load.
  return layout;
}

// Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12. This matches
// ReadU16Le in the walk.
void AppendU16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendHeader(Bytes& out, std::uint32_t productId, std::uint8_t partCount) {
  std::uint8_t header[kHeaderSize];
  WriteU32Le(header, productId);
  header[4] = partCount;
  out.insert(out.end(), header, header + kHeaderSize);
}

// Appends a part's block count and its compressed blocks; false when a slice does not compress.
bool AppendPart(DoxaBlockImage& image, std::uint32_t blocks, int part, Bytes& out,
                std::string& why) {
  AppendU16(out, static_cast<std::uint16_t>(blocks));
  for (std::uint32_t block = 0; block < blocks; ++block) {
    std::uint16_t length = 0;
    // The bytes are copied into the output before the next block is compressed, so no returned
    // pointer is kept across calls.
    const std::uint8_t* compressed = image.CompressBlock(part, block, length);
    if (compressed == nullptr) {
      why = "block " + std::to_string(block) + " of part " + std::to_string(part) +
            " does not compress into " + std::to_string(kBlockSize) + " bytes";
      return false;
    }
    AppendU16(out, length);
    out.insert(out.end(), compressed, compressed + length);
  }
  return true;
}

// The box takes the one file it finds in a folder: a file for the box is made as a temporary in
// the disk's root (tempFolder), never beside it, and renamed into place once complete.
Result WriteWhole(const std::filesystem::path& tempFolder, const std::filesystem::path& path,
                  std::span<const std::uint8_t> bytes, std::uint32_t productId) {
  // A folder that already exists is not an error here, so repeated writes pass straight through.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    return Fail(Status::kWriteFailed,
                "cannot create folder " + path.parent_path().string() + ": " + ec.message(),
                productId);
  }
  std::string error;
  if (!WriteFileAtomicallyVia(path, tempFolder, bytes, &error)) {
    return Fail(Status::kWriteFailed, "cannot write " + path.string() + ": " + error, productId);
  }
  return {Status::kOk, {}, productId};
}

// Joins drive, the given top folder and the class's own subfolder, so the two configuration
// classes get separate folders on one disk.
template <class Config>
std::filesystem::path PathOf(const UDiskInfo& disk, const char* folder) {
  return std::filesystem::path(disk.drive) / folder / Config::kSubFolder;
}

// A refused file leaves the configuration with its defaults, as a CRC error does.
template <class Config>
Result RefuseConfig(Config& config, std::string why, std::uint32_t productId) {
  config.SetDefaults();
  return Fail(Status::kRefused, std::move(why), productId);
}

// The checks run from cheap to deep: header, family, structure, blocks, CRC, records. A wrong
// family returns before the config is touched, while every later failure resets it to defaults.
template <class Config>
Result LoadConfig(std::span<const std::uint8_t> file, Config& config) {
  // WalkFile tests this too, but the product id is needed before the walk.
  if (file.size() < kHeaderSize) {
    return RefuseConfig(config, "configuration file of " + std::to_string(file.size()) +
                                    " bytes has no header", 0);
  }
  const std::uint32_t productId = ReadU32Le(file.data());
  if (InstrumentIdToFamily(productId) != Config::kFamily) {
    return Fail(Status::kWrongProduct,
                "product id " + std::to_string(productId) + " is not of model family " +
                    std::to_string(Config::kFamily),
                productId);
  }
  std::string why;
  const auto layout = WalkFile(file, why, true);
  if (!layout) return RefuseConfig(config, why, productId);
  const auto& blocks = layout->parts[0];
  // Mode and block count go in before PrepareImage, and the length is reset before the first
  // append, so blocks of an earlier load do not count toward this image.
  config.SetImageMode(DoxaBlockImage::kConfigImage);
  config.SetPartBlockCount(0, static_cast<std::uint32_t>(blocks.size()));
  if (!config.PrepareImage()) return RefuseConfig(config, "no memory for the image", productId);
  config.ResetImageLength();
  for (std::size_t block = 0; block < blocks.size(); ++block) {
    if (!config.AppendBlock(blocks[block].bytes, blocks[block].length)) {
      return RefuseConfig(config, "configuration block " + std::to_string(block) +
                                      " does not fit the image", productId);
    }
  }
  // CheckCrc returns a text on failure and nothing on success. It runs before ParseConfig so that
  // damaged bytes never reach the rows.
  if (auto crcError = config.CheckCrc()) return RefuseConfig(config, *crcError, productId);
  if (!config.ParseConfig()) {
    return RefuseConfig(config, "configuration records reach beyond the format", productId);
  }
  return {Status::kOk, {}, productId};
}

// A missing or refused file leaves defaults, but a read error or a wrong family leaves the rows as
// they were. Callers must look at the status to tell these apart.
template <class Config>
Result ReadConfigAt(const std::filesystem::path& path, Config& config) {
  std::error_code ec;
  // With an error code, exists also returns false when the path cannot be queried, so that case is
  // reported as missing too.
  if (!std::filesystem::exists(path, ec)) {
    config.SetDefaults();
    return {Status::kMissing, path.string() + " does not exist", 0};
  }
  const auto size = std::filesystem::file_size(path, ec);
  // If the size cannot be obtained, this test is skipped and ReadWholeFile still gets the same
  // limit.
  if (!ec && size > kMaxConfigFileBytes) {
    return RefuseConfig(config, path.string() + " of " + std::to_string(size) +
                                    " bytes is too large for a configuration", 0);
  }
  std::string content, error;
  if (!ReadWholeFile(path, content, kMaxConfigFileBytes, &error)) {
    return Fail(Status::kReadFailed, "cannot read " + path.string() + ": " + error);
  }
  // The block references made inside LoadConfig point into content, which lives until that call
  // has returned.
  return LoadConfig(std::span(reinterpret_cast<const std::uint8_t*>(content.data()),
                              content.size()),
                    config);
}

template <class Config>
Result ReadConfig(const UDiskInfo& disk, Config& config) {
  if (disk.IsMissing()) {
    config.SetDefaults();
    return {Status::kMissing, "no disk", 0};
  }
  return ReadConfigAt(ConfigPath(disk, config), config);
}

// Removes every file of the folder but keep; a file that stays is logged, the new one is
// already complete.
void RemoveOtherFiles(const std::filesystem::path& keep) {
  std::error_code ec;
  // Paths are collected first and removed afterwards, so the folder does not change while it is
  // being iterated. Subfolders are left alone.
  std::vector<std::filesystem::path> others;
  for (std::filesystem::directory_iterator it(keep.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename() != keep.filename() && !it->is_directory(ec)) {
      others.push_back(it->path());
    }
  }
  for (const auto& other : others) {
    // A file that has already gone gives false without an error code and is not logged.
    if (!std::filesystem::remove(other, ec) && ec) {
      LOG(WARNING) << "Docking-box file: cannot remove " << other << ": " << ec.message();
    }
  }
}

// The family and the disk are checked before the config's mode, image or part sizes change.
template <class Config>
Result WriteConfig(const UDiskInfo& disk, Config& config, std::uint32_t productId) {
  if (InstrumentIdToFamily(productId) != Config::kFamily) {
    return Fail(Status::kWrongProduct,
                "product id " + std::to_string(productId) + " is not of model family " +
                    std::to_string(Config::kFamily),
                productId);
  }
  if (disk.IsMissing()) return Fail(Status::kWriteFailed, "no disk to write to", productId);
  config.SetImageMode(DoxaBlockImage::kConfigImage);
  // Builds the image from the rows first, because its length sets the part size. A full dock
  // configuration has 45 + 2 * (23 + 5 * 8) = 171 bytes, well within one 2048-byte slice.
  const std::uint32_t length = config.BuildConfig();
  (void)config.SetPartSize(0, length);
  config.SetPartCount(1);
  Bytes bytes;
  AppendHeader(bytes, productId, config.GetPartCount());
  std::string why;
  if (!AppendPart(config, config.GetBlockCount(0), 0, bytes, why)) {
    return Fail(Status::kWriteFailed, why, productId);
  }
  return WriteWhole(disk.drive, ConfigPath(disk, config), bytes, productId);
}

// Joins the images in one buffer, compresses each part from it and writes the file. The config's
// image buffer is reused for this, so it no longer holds a configuration image afterwards.
template <class Config>
Result WriteFirmware(const UDiskInfo& disk, Config& config, std::span<const FirmwareImage> images,
                     const std::string& fileName) {
  const std::uint32_t productId = Config::kFirmwareProductId;
  if (images.empty() || images.size() > DoxaBlockImage::kMaxParts) {
    return Fail(Status::kBadImage,
                std::to_string(images.size()) + " firmware images (1 or 2 fit a file)", productId);
  }
  config.SetImageMode(DoxaBlockImage::kFirmwareImage);
  // Drops sizes left by an earlier use, so a file with one image does not inherit a second part.
  config.ResetPartSizes();
  config.SetPartCount(static_cast<std::uint8_t>(images.size()));
  for (std::size_t part = 0; part < images.size(); ++part) {
    const FirmwareImage& image = images[part];
    // An image may have fewer bytes than its declared length, the rest being padded below, but
    // never more. The size must be set for every part before PrepareImage.
    if (image.bytes.size() > image.length || !config.SetPartSize(int(part), image.length)) {
      return Fail(Status::kBadImage,
                  "firmware image " + std::to_string(part) + " of " +
                      std::to_string(image.length) + " bytes does not fit a block file",
                  productId);
    }
  }
  // Tested after the images, so a bad image is reported as such even when no disk is present.
  if (disk.IsMissing()) return Fail(Status::kWriteFailed, "no disk to write to", productId);
  if (!config.PrepareImage()) {
    return Fail(Status::kWriteFailed, "no memory for the firmware image", productId);
  }
  const std::span<std::uint8_t> joined = config.GetData();
  std::size_t at = 0;
  for (const FirmwareImage& image : images) {
    std::copy(image.bytes.begin(), image.bytes.end(), joined.begin() + at);
    // Example: 2500 bytes with a declared length of 3000 get 500 bytes of 0xFF, at offsets 2500 to
    // 2999 of the first part.
    std::fill(joined.begin() + at + image.bytes.size(), joined.begin() + at + image.length,
              std::uint8_t{0xFF});
    // Advances by the declared length, not the bytes supplied, so the next part starts at 3000 in
    // that example.
    at += image.length;
  }
  Bytes bytes;
  AppendHeader(bytes, productId, config.GetPartCount());
  std::string why;
  for (std::size_t part = 0; part < images.size(); ++part) {
    if (!AppendPart(config, config.GetBlockCount(int(part)), int(part), bytes, why)) {
      return Fail(Status::kWriteFailed, why, productId);
    }
  }
  const std::filesystem::path path = FirmwareFolder(disk, config) / fileName;
  Result written = WriteWhole(disk.drive, path, bytes, productId);
  // Old files go only once the new one is in place, so a failed write leaves the folder's previous
  // firmware there.
  if (written.ok()) RemoveOtherFiles(path);
  return written;
}

}  // namespace

// The config argument only selects the overload by its type, which lets the templates call
// ConfigPath and FirmwareFolder without knowing the class.
std::filesystem::path ConfigPath(const UDiskInfo& disk, const CCfgDoxa&) {
  return PathOf<CCfgDoxa>(disk, CCfgDoxa::kConfigFolder) / CCfgDoxa::kConfigFile;
}
std::filesystem::path ConfigPath(const UDiskInfo& disk, const CCfgDoxaDock&) {
  return PathOf<CCfgDoxaDock>(disk, CCfgDoxaDock::kConfigFolder) / CCfgDoxaDock::kConfigFile;
}
std::filesystem::path FirmwarePath(const UDiskInfo& disk, const CCfgDoxa& config) {
  return FirmwareFolder(disk, config) / CCfgDoxa::kFirmwareFile;
}
std::filesystem::path FirmwarePath(const UDiskInfo& disk, const CCfgDoxaDock& config) {
  return FirmwareFolder(disk, config) / CCfgDoxaDock::kFirmwareFile;
}
std::filesystem::path FirmwareFolder(const UDiskInfo& disk, const CCfgDoxa&) {
  return PathOf<CCfgDoxa>(disk, CCfgDoxa::kFirmwareFolder);
}
std::filesystem::path FirmwareFolder(const UDiskInfo& disk, const CCfgDoxaDock&) {
  return PathOf<CCfgDoxaDock>(disk, CCfgDoxaDock::kFirmwareFolder);
}

Result ReadConfigFile(const UDiskInfo& disk, CCfgDoxa& config) { return ReadConfig(disk, config); }
Result ReadConfigFile(const UDiskInfo& disk, CCfgDoxaDock& config) {
  return ReadConfig(disk, config);
}
// Takes any path and so skips the missing-disk test of the disk overloads. The remaining handling
// is the same.
Result ReadConfigFile(const std::filesystem::path& file, CCfgDoxa& config) {
  return ReadConfigAt(file, config);
}
Result ReadConfigFile(const std::filesystem::path& file, CCfgDoxaDock& config) {
  return ReadConfigAt(file, config);
}
Result LoadConfigBytes(std::span<const std::uint8_t> file, CCfgDoxa& config) {
  return LoadConfig(file, config);
}
Result LoadConfigBytes(std::span<const std::uint8_t> file, CCfgDoxaDock& config) {
  return LoadConfig(file, config);
}

Result WriteConfigFile(const UDiskInfo& disk, CCfgDoxa& config, std::uint32_t productId) {
  return WriteConfig(disk, config, productId);
}
Result WriteConfigFile(const UDiskInfo& disk, CCfgDoxaDock& config, std::uint32_t productId) {
  return WriteConfig(disk, config, productId);
}

// An empty name selects the class's standard file name. Whichever name is used, the other files in
// that folder are removed after a successful write.
Result WriteFirmwareFile(const UDiskInfo& disk, CCfgDoxa& config,
                         std::span<const FirmwareImage> images, const std::string& fileName) {
  return WriteFirmware(disk, config, images,
                       fileName.empty() ? std::string(CCfgDoxa::kFirmwareFile) : fileName);
}
Result WriteFirmwareFile(const UDiskInfo& disk, CCfgDoxaDock& config,
                         std::span<const FirmwareImage> images, const std::string& fileName) {
  return WriteFirmware(disk, config, images,
                       fileName.empty() ? std::string(CCfgDoxaDock::kFirmwareFile) : fileName);
}

// Works in two passes: the first derives every part's plain size so the buffer can be prepared
// once, the second decompresses into it. The family is not checked here, only returned through the
// product id.
Result ExpandBytes(std::span<const std::uint8_t> file, DoxaBlockImage& config) {
  std::string why;
  // Unlike a configuration load, this walk honours the count byte, so a two-part file is expanded
  // completely.
  const auto layout = WalkFile(file, why);
  if (!layout) return Fail(Status::kRefused, why);
  const std::uint32_t productId = layout->productId;
  config.SetImageMode(DoxaBlockImage::kFirmwareImage);
  config.ResetPartSizes();
  config.SetPartCount(layout->partCount);
  for (int part = 0; part < layout->partCount; ++part) {
    const auto& blocks = layout->parts[part];
    std::uint32_t size = 0;
    // A part with no blocks is accepted and gets size 0.
    if (!blocks.empty()) {
      // Holds the compressed length on the way into MeasureBlock and the plain length after it.
      std::uint16_t last = blocks.back().length;
      if (!CCfgDoxa::MeasureBlock(blocks.back().bytes, last)) {
        return Fail(Status::kRefused,
                    "last block of part " + std::to_string(part) + " does not decompress",
                    productId);
      }
      // Only the last block is measured, as the others must be full. Three blocks whose last holds
      // 100 plain bytes give 2 * 2048 + 100 = 4196.
      size = static_cast<std::uint32_t>(blocks.size() - 1) * kBlockSize + last;
    }
    (void)config.SetPartSize(part, size);  // at most 65535 blocks: always within the bound
  }
  if (!config.PrepareImage()) {
    return Fail(Status::kRefused, "no memory for the expanded image", productId);
  }
  config.ResetImageLength();
  for (int part = 0; part < layout->partCount; ++part) {
    const auto& blocks = layout->parts[part];
    for (std::size_t block = 0; block < blocks.size(); ++block) {
      // The growth of the image length across the append is this block's plain size, which the
      // check below compares with a full slice.
      const std::uint32_t before = config.GetImageLength();
      if (!config.AppendBlock(blocks[block].bytes, blocks[block].length)) {
        return Fail(Status::kRefused,
                    "block " + std::to_string(block) + " of part " + std::to_string(part) +
                        " does not fit the image",
                    productId);
      }
      // Every slice but a part's last holds 2048 bytes; a shorter one would shift what follows.
      if (block + 1 < blocks.size() && config.GetImageLength() - before != kBlockSize) {
        return Fail(Status::kRefused,
                    "block " + std::to_string(block) + " of part " + std::to_string(part) +
                        " holds " + std::to_string(config.GetImageLength() - before) +
                        " plain bytes, not " + std::to_string(kBlockSize),
                    productId);
      }
    }
  }
  return {Status::kOk, {}, productId};
}

Result ExpandFile(const std::filesystem::path& file, DoxaBlockImage& config) {
  std::string content, error;
  // Uses the general file limit, not the smaller-purpose configuration limit of ReadConfigAt.
  if (!ReadWholeFile(file, content, kMaxFileBytes, &error)) {
    return Fail(Status::kReadFailed, "cannot read " + file.string() + ": " + error);
  }
  return ExpandBytes(
      std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()), config);
}

Result ExpandFileTo(const std::filesystem::path& source, DoxaBlockImage& config,
                    std::uint8_t family, const std::filesystem::path& output) {
  Result expanded = ExpandFile(source, config);
  // The family is checked only after expansion, so on a mismatch nothing is written but the config
  // already holds the expanded image.
  if (expanded.ok() && InstrumentIdToFamily(expanded.productId) != family) {
    return Fail(Status::kWrongProduct,
                "product id " + std::to_string(expanded.productId) + " is not of model family " +
                    std::to_string(family),
                expanded.productId);
  }
  if (!expanded.ok()) return expanded;
  // Limits the output to the bytes actually decompressed, not the whole buffer.
  const auto plain = std::span<const std::uint8_t>(config.GetData()).first(config.GetImageLength());
  return WriteWhole({}, output, plain, expanded.productId);
}

}  // namespace doxa_block_file
