/*
 * Turns plain images into compressed 2048-byte blocks and back, all in one memory buffer. For
 * writing, a caller prepares or builds the image, fills it, and asks for one compressed block at a
 * time. For reading, it prepares the image and appends blocks in file order, since each one lands
 * where the last one ended. Both directions share one offset, so compressing must not be mixed
 * into a run of appends. A separate content length records how many leading bytes are meaningful,
 * and the configuration CRC check looks at those alone.
 */
#include "model/udisk/doxa_block_image.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "protocol/byte_reader.h"
#include "protocol/crc.h"
#include "utils/tool/lzss.h"

namespace {

// CRC and length fields in front of the bytes the CRC covers.
constexpr std::uint32_t kConfigPrefix = 4;

}  // namespace

bool DoxaBlockImage::SetPartSize(int part, std::uint32_t size) {
  if (part < 0 || part >= kMaxParts || size > kMaxPartSize) {
    LOG(INFO) << "Docking-box part " << part << " of " << size << " bytes refused";
    return false;
  }
  partSizes_[part] = size;
  return true;
}

std::uint32_t DoxaBlockImage::GetPartSize(int part) const {
  return (part >= 0 && part < kMaxParts) ? partSizes_[part] : 0;
}

void DoxaBlockImage::SetPartBlockCount(int part, std::uint32_t count) {
  if (part == 0) partBlockCount_ = count;
}

// Dropping the old image first also zeroes the content length, so a configuration check finds no
// content until a block has been appended. The part sizes must be set before this call in firmware
// mode, because they alone decide the buffer's size.
bool DoxaBlockImage::PrepareImage() {
  FreeImage();
  const std::size_t size =
      imageMode_ == kFirmwareImage ? std::size_t{partSizes_[0]} + partSizes_[1] : kBlockSize;
  try {
    image_.assign(size, 0);
  } catch (const std::bad_alloc&) {
    LOG(INFO) << "No memory for a docking-box image of " << size << " bytes";
    image_.clear();
    return false;
  }
  if (imageMode_ == kFirmwareImage) builtLength_ = 0;
  imageOffset_ = 0;
  return true;
}

std::uint32_t DoxaBlockImage::BlockCountOf(int part, std::uint32_t configImageLength) const {
  switch (imageMode_) {
    case kConfigImage:
      // Rounds up, so a partly filled last slice still gets its block: 2049 bytes give (2049 +
      // 2047) / 2048 = 2, 2048 bytes give 1 and 0 bytes give 0.
      return (configImageLength + kBlockSize - 1) / kBlockSize;
    case kFirmwareImage:
      return (GetPartSize(part) + kBlockSize - 1) / kBlockSize;
    default:
      return 0;
  }
}

const std::uint8_t* DoxaBlockImage::CompressBlock(int part, std::uint32_t block,
                                                  std::uint16_t& length) {
  length = 0;
  compressed_.clear();
  if (part < 0 || part >= kMaxParts) return nullptr;
  const std::uint64_t base = part == 1 ? partSizes_[0] : 0;
  const std::uint64_t partEnd = base + partSizes_[part];
  // The 64-bit arithmetic keeps a large block number from wrapping back into the image. With parts
  // of 3000 and 5000 bytes, block 2 of part 1 starts at 3000 + 4096 = 7096 and ends at 8000, a
  // last slice of 904 bytes.
  const std::uint64_t start = base + std::uint64_t{block} * kBlockSize;
  const std::uint64_t end = std::min(start + kBlockSize, partEnd);
  // A block number past the part makes start reach end: block 2 of a 4096-byte part 0 gives 4096
  // for both. The second test catches part sizes changed after the image was prepared.
  if (start >= end || end > image_.size()) {
    LOG(INFO) << "Block " << block << " of part " << part << " lies outside the "
              << image_.size() << "-byte docking-box image";
    return nullptr;
  }
  imageOffset_ = static_cast<std::uint32_t>(start);
  std::vector<std::uint8_t> scratch(kBlockSize);
  LzssBufferDesc desc{image_.data() + start, static_cast<std::uint16_t>(end - start),
                      scratch.data(), static_cast<std::uint16_t>(kBlockSize), 0};
  // An incompressible slice (an enciphered firmware, say) grows under LZSS; a cut block would
  // decompress into a wrong image on the box.
  if (!CompressBuffer(desc)) {
    LOG(INFO) << "Block " << block << " of part " << part << " does not compress into "
              << kBlockSize << " bytes";
    return nullptr;
  }
  compressed_.assign(scratch.begin(), scratch.begin() + desc.outputLength);
  length = desc.outputLength;
  return compressed_.data();
}

bool DoxaBlockImage::CopyCompressedBlock(std::uint8_t* destination, std::uint16_t length) const {
  if (destination == nullptr || length > compressed_.size()) return false;
  std::memcpy(destination, compressed_.data(), length);
  return true;
}

bool DoxaBlockImage::InflateBlock(const std::uint8_t* bytes, std::uint16_t length,
                                  std::vector<std::uint8_t>& scratch,
                                  std::uint16_t& plainLength) {
  scratch.assign(kBlockSize, 0);
  LzssBufferDesc desc{bytes, length, scratch.data(), static_cast<std::uint16_t>(kBlockSize), 0};
  // A null pointer stops before the decompressor runs, which leaves the reported plain length at
  // 0.
  const bool ok = bytes != nullptr && DecompressBuffer(desc);
  plainLength = desc.outputLength;
  return ok;
}

bool DoxaBlockImage::AppendBlock(const std::uint8_t* bytes, std::uint16_t length) {
  std::vector<std::uint8_t> scratch;
  std::uint16_t plain = 0;
  if (!InflateBlock(bytes, length, scratch, plain)) {
    LOG(INFO) << "A docking-box block of " << length << " bytes does not decompress into "
              << kBlockSize << " bytes";
    return false;
  }
  // Checked before the copy, so a refused block leaves the image and both lengths as they were.
  if (std::uint64_t{imageOffset_} + plain > image_.size()) {
    LOG(INFO) << "A docking-box block of " << plain << " plain bytes at offset " << imageOffset_
              << " reaches past the " << image_.size() << "-byte image";
    return false;
  }
  std::copy_n(scratch.begin(), plain, image_.begin() + imageOffset_);
  imageOffset_ += plain;
  contentLength_ = imageOffset_;
  return true;
}

std::span<std::uint8_t> DoxaBlockImage::StartConfigImage(std::uint16_t configLength) {
  FreeImage();
  // The two extra bytes are the CRC field, which the length does not count. A length of 100 gives
  // a 102-byte image whose CRC covers bytes 2 to 101, the length field included.
  image_.assign(std::size_t{configLength} + 2, 0);
  WriteU16Le(image_.data() + 2, configLength);
  return image_;
}

std::uint32_t DoxaBlockImage::SealConfigImage() {
  // Relies on the buffer still having the size StartConfigImage gave it. Sealing comes last,
  // because a field changed afterwards would no longer match the stored CRC.
  const auto covered = static_cast<std::uint16_t>(image_.size() - 2);
  WriteU16Le(image_.data(), Crc16Ccitt(image_.data() + 2, covered));
  builtLength_ = static_cast<std::uint32_t>(image_.size());
  contentLength_ = builtLength_;
  return builtLength_;
}

std::span<const std::uint8_t> DoxaBlockImage::ConfigContent() const {
  return std::span<const std::uint8_t>(image_).first(std::min<std::size_t>(contentLength_,
                                                                           image_.size()));
}

std::optional<std::string> DoxaBlockImage::CheckConfigCrc(const char* what) const {
  const auto content = ConfigContent();
  if (content.size() < kConfigPrefix) {
    LOG(INFO) << what << " image of " << content.size() << " bytes has no length field";
    return std::string(kCrcError);
  }
  const std::uint16_t length = ReadU16Le(content.data() + 2);
  // The length comes from the disk: it must not reach past the bytes that were read.
  if (std::size_t{length} + 2 > content.size()) {
    LOG(INFO) << what << " length " << length << " reaches past the " << content.size()
              << "-byte image";
    return std::string(kCrcError);
  }
  const std::uint16_t stored = ReadU16Le(content.data());
  const std::uint16_t computed = Crc16Ccitt(content.data() + 2, length);
  if (stored != computed) {
    LOG(INFO) << what << " CRC " << stored << " differs from the computed " << computed;
    return std::string(kCrcError);
  }
  return std::nullopt;
}

void DoxaBlockImage::FreeImage() {
  image_.clear();
  image_.shrink_to_fit();
  contentLength_ = 0;
}

void DoxaBlockImage::FreeBuffers() {
  FreeImage();
  compressed_.clear();
  compressed_.shrink_to_fit();
}
