#pragma once

// A firmware image made by objcopy: two pieces with a gap between them, the second across a
// sector end of the second block of kObjcopyLayout, joined into one Intel HEX text with one end
// record, and objcopy's own binary of that HEX with the gap filled with 0xFF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_command.h"

inline constexpr char kObjcopyLayout[] = "8000000-800FFFF/400,8010000-803FFFF/800";
inline constexpr std::uint32_t kObjcopyFlashBase = 0x08000000;

struct ObjcopyImage {
  struct Piece {
    std::uint32_t address;
    std::size_t size;
  };
  static constexpr Piece kPieces[] = {{0x08000100, 3000}, {0x08012345, 2500}};

  std::string hexText;
  std::vector<std::uint8_t> binary;  // from kPieces[0].address

  static std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string Hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
  }

  // Made in dir; binary stays empty when objcopy failed.
  explicit ObjcopyImage(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::string parts;
    for (std::size_t i = 0; i < std::size(kPieces); ++i) {
      const fs::path bin = dir / ("piece" + std::to_string(i) + ".bin");
      std::vector<char> bytes(kPieces[i].size);
      for (std::size_t k = 0; k < bytes.size(); ++k) {
        bytes[k] = static_cast<char>((k * 31 + i * 17 + (k >> 8)) & 0xFF);
      }
      std::ofstream(bin, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      const fs::path hex = dir / ("piece" + std::to_string(i) + ".hex");
      int status = -1;
      RunCommand("objcopy -I binary -O ihex --change-addresses " + Hex8(kPieces[i].address) + " " +
                     bin.string() + " " + hex.string(),
                 &status);
      if (status != 0) return;
      const auto text = ReadBytes(hex);
      parts.append(text.begin(), text.end());
    }
    // One end record, at the end.
    std::string joined;
    for (std::size_t at = 0; at < parts.size();) {
      const std::size_t eol = parts.find('\n', at);
      const std::string line = parts.substr(at, eol == std::string::npos ? eol : eol - at + 1);
      if (line.rfind(":00000001FF", 0) != 0) joined += line;
      at = eol == std::string::npos ? parts.size() : eol + 1;
    }
    hexText = joined + ":00000001FF\r\n";
    const fs::path whole = dir / "image.hex";
    std::ofstream(whole, std::ios::binary) << hexText;
    int status = -1;
    RunCommand("objcopy -I ihex -O binary --gap-fill 0xFF " + whole.string() + " " +
                   (dir / "image.bin").string(),
               &status);
    if (status == 0) binary = ReadBytes(dir / "image.bin");
  }

  // The whole flash of kObjcopyLayout as an earlier upgrade left it: the binary at its address.
  std::vector<std::uint8_t> Flash() const {
    std::vector<std::uint8_t> flash(0x40000, 0xFF);
    std::copy(binary.begin(), binary.end(),
              flash.begin() + static_cast<std::ptrdiff_t>(kPieces[0].address - kObjcopyFlashBase));
    return flash;
  }

  // The flash dump from the lowest block start holds the binary at its address.
  void ExpectIn(const std::vector<std::uint8_t>& flash) const {
    const std::size_t from = kPieces[0].address - kObjcopyFlashBase;
    ASSERT_FALSE(binary.empty());
    ASSERT_GE(flash.size(), from + binary.size());
    EXPECT_TRUE(std::equal(binary.begin(), binary.end(), flash.begin() + static_cast<std::ptrdiff_t>(from)));
  }
};
