#pragma once

// Builds fake USB disks of docking units and stations in a temporary folder: the identity file,
// CSV and TXT reports with the texts a test gives, instrument event files (encoded by
// support/event_file_bytes.h), and anything else a test wants beside them.
//
//   FakeReportDisk disk(0x30002);
//   disk.Csv("AB12CD34", "202403", "05101530.CSV", "\r\nCP,...\r\n");
//   disk.Txt("GX800T1_202403", StationReportName("ABCDEFGHIJKL", "202403", "05101530"), text);
//   disk.StationEvent("ABCD", "12345678", "202403.EVT", EventFileBytes(id, "ABCD12345678", records));
//   disk.File("LOGS/0001.BIN", EventFileBytes(id, serial, records));
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "support/event_file_bytes.h"
#include "support/temp_dir.h"

class FakeReportDisk {
 public:
  // Without an id the disk has no identity file.
  explicit FakeReportDisk(std::optional<std::uint32_t> instrumentId) {
    if (!instrumentId) return;
    const std::uint32_t id = *instrumentId;
    const char bytes[4] = {static_cast<char>(id & 0xFF), static_cast<char>(id >> 8 & 0xFF),
                           static_cast<char>(id >> 16 & 0xFF), static_cast<char>(id >> 24 & 0xFF)};
    Write(Root() / "KIVREL.DAT", std::string_view(bytes, 4));
  }

  const std::filesystem::path& Root() const { return dir_.path(); }

  // A CSV report below REPORTS\serial\yyyymm.
  std::filesystem::path Csv(const std::string& serial, const std::string& yyyymm, const std::string& name,
                            std::string_view text) {
    return Write(Root() / "REPORTS" / serial / yyyymm / name, text);
  }
  // A TXT report in a folder of the root.
  std::filesystem::path Txt(const std::string& folder, const std::string& name, std::string_view text) {
    return Write(Root() / folder / name, text);
  }
  // An instrument event file of a station below LOGS\first\second.
  std::filesystem::path StationEvent(const std::string& first, const std::string& second, const std::string& name,
                                     std::string_view bytes) {
    return Write(Root() / "LOGS" / first / second / name, bytes);
  }
  // Any file at a path relative to the root (a docking unit's LOGS\*.BIN event files).
  std::filesystem::path File(const std::filesystem::path& relative, std::string_view bytes) {
    return Write(Root() / relative, bytes);
  }
  static std::filesystem::path Write(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

 private:
  TempDir dir_;
};

// A station report name: six free characters, the serial (12), one free, YYYYMM, DD, one free,
// hhmmss, then ".TXT".
inline std::string StationReportName(const std::string& serial, const std::string& yyyymm, const std::string& ddhhmmss) {
  return "RPT_B_" + serial + "_" + yyyymm + ddhhmmss.substr(0, 2) + "_" + ddhhmmss.substr(2) + ".TXT";
}

// A station report text with the keys the page reads.
inline std::string StationReportText(const std::string& serial, const std::string& time, const std::string& results) {
  return "Overview\r\nDetector info\r\nSN:" + serial + "\r\nTime:" + time + "\r\n" + results;
}
