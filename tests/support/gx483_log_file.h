#pragma once

// Writes "GX483.LOG" event logs as a GX483 instrument leaves them on its disk: 32-byte records
// of event code, serial number, big-endian year, month to second, channel, alarm kind, a
// little-endian float reading and five characters of notes.
//
//   Gx483LogFile::Write(disk / "GX483.LOG", {Gx483LogEntry{18}, Gx483LogEntry{23, "SN0000000002"}});
#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct Gx483LogEntry {
  std::uint8_t code = 18;
  std::string serial = "SN1234567890";  // 12 characters at most
  std::uint16_t year = 2024;
  std::uint8_t month = 5, day = 17, hour = 13, minute = 45, second = 30;
  std::uint8_t channel = 2, alarmType = 3;
  float reading = 12.5f;
  std::string notes = "ABCDE";  // 5 characters at most

  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> r(32, 0);
    r[0] = code;
    r[1] = 0x7F;
    std::copy_n(serial.begin(), std::min<std::size_t>(serial.size(), 12), r.begin() + 2);
    r[14] = static_cast<std::uint8_t>(year >> 8);
    r[15] = static_cast<std::uint8_t>(year & 0xFF);
    const std::uint8_t fields[] = {month, day, hour, minute, second, channel, alarmType};
    std::copy(std::begin(fields), std::end(fields), r.begin() + 16);
    const auto bits = std::bit_cast<std::uint32_t>(reading);
    for (int k = 0; k < 4; ++k) r[static_cast<std::size_t>(23 + k)] = static_cast<std::uint8_t>(bits >> (8 * k) & 0xFF);
    std::copy_n(notes.begin(), std::min<std::size_t>(notes.size(), 5), r.begin() + 27);
    return r;
  }
};

struct Gx483LogFile {
  static void Write(const std::filesystem::path& file, const std::vector<Gx483LogEntry>& entries) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const Gx483LogEntry& entry : entries) {
      const std::vector<std::uint8_t> bytes = entry.Bytes();
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
};
