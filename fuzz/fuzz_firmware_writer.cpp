// The firmware image writer against a fake boot loader that the input sets up (flash layout,
// buffer size, failing erases and writes, entry failures, boot loader version, family), with
// an image from the input either as raw HEX text or built from its bytes. Every run must end
// within a bounded number of boot loader requests and never erase or write outside a sector.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../tests/support/fake_boot_loader.h"
#include "../tests/support/fake_sleeper.h"
#include "../tests/support/intel_hex_text.h"
#include "model/firmware/firmware_image_writer.h"

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
  std::string Rest() {
    std::string text(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return text;
  }
  bool Empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

constexpr std::uint32_t kIds[] = {0x00010001, 0x00130001, 0x00120001, 0x00170001, 0x00040001,
                                  0x000A0001, 0x00020001, 0xFFFE0001, 0x00140001, 0x00030001};
constexpr std::uint32_t kSectorSizes[] = {0x80, 0x100, 0x400, 0x800, 0x1000, 0xFFFF, 0x10000, 0};
const char* const kVersions[] = {"", "0.0.0.4", "V0.2.0.1", "0.0.7.0", "9.9.9.9", "x"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  FakeBootLoader boot;
  boot.productId = kIds[in.Byte() % std::size(kIds)];
  const std::uint8_t flags = in.Byte();
  const bool special = flags & 1;
  const bool builtImage = flags & 2;
  boot.entryFailures = in.Byte() % 12;
  boot.bootloaderVersion = kVersions[in.Byte() % std::size(kVersions)];
  const std::uint8_t buffer = in.Byte();
  if (buffer != 0xFF) boot.bufferSize = std::uint32_t{buffer} * 32;  // 0 to 8128; 0xFF: fails
  else boot.bufferSize.reset();
  boot.pollsBeforeAnswer = static_cast<int>(in.Byte() % 24) - 1;
  for (int i = 0; i < 4; ++i) boot.failingErases.insert(in.Byte());
  for (int i = 0; i < 4; ++i) boot.failingWrites.insert(in.Byte());

  // One to three blocks of at most 64 sectors, anywhere, sound or not.
  boot.blocks.clear();
  const int blocks = 1 + in.Byte() % 3;
  std::uint32_t start = in.U32() & 0xFFFFFF00;
  for (int i = 0; i < blocks; ++i) {
    const std::uint32_t sector = kSectorSizes[in.Byte() % std::size(kSectorSizes)];
    const std::uint32_t count = in.Byte() % 65;
    const std::uint64_t end = std::uint64_t{start} + std::uint64_t{sector} * count - 1 +
                              (in.Byte() & 0x0F);  // sometimes a partial tail
    boot.blocks.push_back({start, static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFF)),
                           sector});
    start = static_cast<std::uint32_t>(std::min<std::uint64_t>(end + 1 + in.Byte() * 0x100, 0xFFFFFF00));
  }

  FirmwarePackageRecord entry;
  entry.firmwareVersion = "2.0.0";
  entry.latestVersions = "0.0.1~9.9.9";
  entry.bootloaderVersions = "1.0.0.0";
  entry.special = special;
  if (builtImage) {
    // Pieces near the first block: offset, length, then the bytes.
    std::map<std::uint32_t, std::vector<std::uint8_t>> image;
    const std::uint32_t near = boot.blocks.front().start;
    while (!in.Empty() && image.size() < 8) {
      const std::uint32_t offset = (std::uint32_t{in.Byte()} << 8 | in.Byte()) * 4;
      const std::size_t length = 1 + in.Byte() * 8;
      std::vector<std::uint8_t> bytes(length);
      for (auto& b : bytes) b = in.Byte();
      image[near + offset] = std::move(bytes);
    }
    entry.content = IntelHexText(image);
  } else {
    entry.content = in.Rest();
  }

  FakeSleeper sleeper;
  FirmwareImageWriter writer(boot, sleeper, nullptr);
  writer.SetCompareVersions(flags & 4);
  writer.SetProductId(flags & 8 ? 0x000A0001 : boot.productId);
  (void)writer.WriteFirmwareImage(entry, special);

  // Entry, range checks, start and polls, and per sector at most 3 + 9 rewrites of 9 erase
  // tries and its blocks (no more blocks than bytes in a 64 KiB sector).
  const std::size_t sectors = writer.GetSectors().size();
  const std::size_t bound = 64 + sectors * (13 * 9 + 13 * 0x10000);
  if (boot.journal.size() > bound || boot.outsideSector) std::abort();
  return 0;
}
