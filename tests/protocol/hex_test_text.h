#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_command.h"

// Builders of Intel HEX text for the HEX reader tests, and the objcopy round trip.
namespace hex_test {

using Bytes = std::vector<std::uint8_t>;

// One record line with its checksum and CR LF.
inline std::string Record(std::uint8_t type, std::uint16_t address, const Bytes& data) {
  Bytes bytes = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                 static_cast<std::uint8_t>(address), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (auto b : bytes) sum += b;
  bytes.push_back(static_cast<std::uint8_t>(-sum));
  std::string line = ":";
  char pair[3];
  for (auto b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    line += pair;
  }
  return line + "\r\n";
}

inline std::string Data(std::uint16_t address, const Bytes& data) {
  return Record(0x00, address, data);
}

inline std::string Linear(std::uint16_t upper) {
  return Record(0x04, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
}

inline const std::string kEnd = ":00000001FF\r\n";

// n bytes counting up from first.
inline Bytes Counting(std::size_t n, std::uint8_t first) {
  Bytes data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(first + i);
  return data;
}

inline std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// objcopy with the given arguments from one file to another; false when it failed.
inline bool Objcopy(const std::string& arguments, const std::filesystem::path& from,
                    const std::filesystem::path& to) {
  int exitCode = 0;
  RunCommand("objcopy " + arguments + " " + from.string() + " " + to.string() + " 2>&1",
             &exitCode);
  return exitCode == 0;
}

}  // namespace hex_test
