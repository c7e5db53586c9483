#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/tests_bytes.h"
#include "model/udisk/doxa_block_image.h"
#include "protocol/byte_reader.h"
#include "protocol/crc.h"
#include "support/run_command.h"
#include "support/test_paths.h"
#include "utils/tool/lzss.h"

namespace doxa_test {

inline constexpr std::uint32_t kUnitProduct = 0x00120001;
inline constexpr std::uint32_t kDockProduct = 0x00030003;

// The images that tests/scripts/doxa_reference.py builds on its own, by name.
inline std::map<std::string, Bytes> ReferenceImages() {
  int exitCode = 0;
  const std::string output = RunCommand(
      "/usr/bin/python3 " + (TestSourceDir() / "scripts/doxa_reference.py").string(), &exitCode);
  EXPECT_EQ(exitCode, 0) << "doxa_reference.py failed";
  std::map<std::string, Bytes> images;
  std::istringstream lines(output);
  std::string name, hex;
  while (lines >> name >> hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    images[name] = bytes;
  }
  return images;
}

// One slice compressed by the shared LZSS codec, with room for output larger than a block.
inline Bytes Compress(const std::uint8_t* bytes, std::size_t count) {
  Bytes out(8192);
  LzssBufferDesc desc{bytes, static_cast<std::uint16_t>(count), out.data(),
                      static_cast<std::uint16_t>(out.size()), 0};
  EXPECT_TRUE(CompressBuffer(desc));
  out.resize(desc.outputLength);
  return out;
}

inline Bytes Decompress(const Bytes& block, std::size_t capacity = 65535) {
  Bytes out(capacity);
  LzssBufferDesc desc{block.data(), static_cast<std::uint16_t>(block.size()), out.data(),
                      static_cast<std::uint16_t>(capacity), 0};
  EXPECT_TRUE(DecompressBuffer(desc));
  out.resize(desc.outputLength);
  return out;
}

inline void AppendU16(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Firmware of size bytes that compresses, as code does.
inline Bytes Firmware(std::size_t size, std::uint32_t seed) {
  Bytes bytes;
  std::mt19937 random(seed);
  // Compressible, like code: runs of up to 16 bytes drawn from a small alphabet.
  while (bytes.size() < size) {
    const std::size_t run = std::min<std::size_t>(1 + random() % 16, size - bytes.size());
    bytes.insert(bytes.end(), run, static_cast<std::uint8_t>(random() % 4 * 0x11));
  }
  return bytes;
}

// A block file written here, independently of the classes: each part cut into 2048-byte slices.
inline Bytes BlockFile(std::uint32_t productId, const std::vector<Bytes>& parts) {
  Bytes file(5);
  WriteU32Le(file.data(), productId);
  file[4] = static_cast<std::uint8_t>(parts.size());
  for (const Bytes& part : parts) {
    const std::size_t blocks = (part.size() + 2047) / 2048;
    AppendU16(file, blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::size_t count = std::min<std::size_t>(2048, part.size() - b * 2048);
      const Bytes block = Compress(part.data() + b * 2048, count);
      AppendU16(file, block.size());
      file.insert(file.end(), block.begin(), block.end());
    }
  }
  return file;
}

// Gives an image a correct CRC over its length field's bytes (which may lie).
inline void Seal(Bytes& image, std::uint16_t length) {
  WriteU16Le(image.data() + 2, length);
  const std::size_t covered = std::min<std::size_t>(length, image.size() - 2);
  WriteU16Le(image.data(), Crc16Ccitt(image.data() + 2, static_cast<std::uint16_t>(covered)));
}

// Puts an image into a configuration object as a read from disk would.
inline void LoadImage(DoxaBlockImage& config, const Bytes& image) {
  config.SetImageMode(DoxaBlockImage::kConfigImage);
  ASSERT_TRUE(config.PrepareImage());
  config.ResetImageLength();
  const Bytes block = Compress(image.data(), image.size());
  ASSERT_TRUE(config.AppendBlock(block.data(), static_cast<std::uint16_t>(block.size())));
}

inline Bytes Image(const DoxaBlockImage& config, std::size_t length) {
  const auto data = config.GetData();
  return Bytes(data.begin(), data.begin() + std::min(length, data.size()));
}

}  // namespace doxa_test
