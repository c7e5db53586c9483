#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The plain image behind a docking-box block file and the cutting of it into blocks: the image
// is sliced into 2048-byte pieces, each stored LZSS-compressed. A configuration image (mode 0)
// is one part; a firmware file (mode 1) joins one or two parts, part 0 first. Shared by the
// instrument-unit and the dock configuration classes. Performs no file input or output.
//
// Everything read from a disk is untrusted: appended blocks may not reach past the image, a
// compressed block may not exceed 2048 bytes, and a configuration's length field must lie inside
// the bytes actually read.
class DoxaBlockImage {
 public:
  static constexpr std::uint32_t kBlockSize = 2048;
  static constexpr std::uint32_t kMaxBlocksPerPart = 0xFFFF;  // the block count is a uint16
  static constexpr std::uint32_t kMaxPartSize = kMaxBlocksPerPart * kBlockSize;
  static constexpr std::uint8_t kMaxParts = 2;
  static constexpr std::uint32_t kConfigImage = 0;
  static constexpr std::uint32_t kFirmwareImage = 1;
  static constexpr const char kCrcError[] = "crc error";
  // Folders at the root of the box's disk; each configuration has its own subfolder in both.
  static constexpr const char kConfigFolder[] = "CONFIG";
  static constexpr const char kFirmwareFolder[] = "FIRMWARE";
  // Header keys (byte offsets) that both configuration images share.
  static constexpr std::uint32_t kCrcValueKey = 0;
  static constexpr std::uint32_t kConfigLengthKey = 2;
  static constexpr std::uint32_t kVersionKey = 4;

  DoxaBlockImage() = default;
  virtual ~DoxaBlockImage() = default;
  DoxaBlockImage(const DoxaBlockImage&) = delete;
  DoxaBlockImage& operator=(const DoxaBlockImage&) = delete;

  void SetImageMode(std::uint32_t mode) { imageMode_ = mode; }
  std::uint32_t GetImageMode() const { return imageMode_; }
  void SetPartCount(std::uint8_t count) { partCount_ = count; }
  std::uint8_t GetPartCount() const { return partCount_; }
  void ResetPartSizes() { partSizes_[0] = partSizes_[1] = 0; }
  // False (nothing stored) for a part other than 0 and 1 or a size beyond 65535 blocks.
  bool SetPartSize(int part, std::uint32_t size);
  std::uint32_t GetPartSize(int part) const;
  // Kept for the caller; nothing here reads it.
  void SetPartBlockCount(int part, std::uint32_t count);
  std::uint32_t GetPartBlockCount() const { return partBlockCount_; }

  // A fresh zeroed image: the joined part sizes in mode 1, 2048 bytes otherwise. False when
  // the memory cannot be had.
  bool PrepareImage();
  void ResetImageLength() { imageOffset_ = 0; }
  // The plain bytes appended so far, or the start of the slice compressed last.
  std::uint32_t GetImageLength() const { return imageOffset_; }
  // L + 2 after the last configuration build.
  std::uint32_t GetBuiltLength() const { return builtLength_; }

  // The compressed form of one slice of the part, owned here and valid until the next call,
  // with its byte count in length. Null (length 0, with a log line) when the slice lies outside
  // the part or the image, or when it does not compress into 2048 bytes.
  const std::uint8_t* CompressBlock(int part, std::uint32_t block, std::uint16_t& length);
  // Copies length bytes of the last compressed block; false when it holds fewer.
  bool CopyCompressedBlock(std::uint8_t* destination, std::uint16_t length) const;
  // Decompresses one block and appends its plain bytes to the image. False when the block does
  // not decompress into 2048 bytes or its bytes would reach past the image; nothing is appended.
  bool AppendBlock(const std::uint8_t* bytes, std::uint16_t length);

  // The whole image buffer; the first GetImageLength() bytes of it after appending.
  std::span<const std::uint8_t> GetData() const { return image_; }
  std::span<std::uint8_t> GetData() { return image_; }

 protected:
  // The blocks a part takes; configImageLength is the image length that mode 0 counts.
  std::uint32_t BlockCountOf(int part, std::uint32_t configImageLength) const;
  // Replaces the image by configLength + 2 zeroed bytes with the length at bytes 2 and 3.
  std::span<std::uint8_t> StartConfigImage(std::uint16_t configLength);
  // Stores the CRC over the configuration bytes at bytes 0 and 1 and records the built length.
  std::uint32_t SealConfigImage();
  // The bytes that hold an image: the built image or the plain bytes appended.
  std::span<const std::uint8_t> ConfigContent() const;
  // The CRC check shared by both configurations; nothing when it holds, else "crc error".
  std::optional<std::string> CheckConfigCrc(const char* what) const;
  // Decompresses one block into a 2048-byte scratch; the plain byte count goes to plainLength.
  static bool InflateBlock(const std::uint8_t* bytes, std::uint16_t length,
                           std::vector<std::uint8_t>& scratch, std::uint16_t& plainLength);
  void FreeBuffers();

 private:
  void FreeImage();

  std::uint8_t partCount_ = 0;
  std::uint32_t partSizes_[kMaxParts] = {0, 0};
  std::uint32_t partBlockCount_ = 0;
  std::uint32_t imageMode_ = kConfigImage;
  std::vector<std::uint8_t> compressed_;
  std::vector<std::uint8_t> image_;
  std::uint32_t imageOffset_ = 0;
  std::uint32_t builtLength_ = 0;
  // How many leading bytes of image_ hold an image (built or appended).
  std::uint32_t contentLength_ = 0;
};
