#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The summary page's state as a configuration template keeps it; the template reader builds
// it and the page takes it by value.
struct SensorSummaryRecord {
  static constexpr int kRows = 6;
  static constexpr std::size_t kNameSize = 16;

  struct Row {
    std::array<char, kNameSize> name{};  // 8-bit text, zero terminated
    std::uint8_t bumpEnable = 0;         // 0 or 1
    std::uint8_t calibrationEnable = 0;  // 0 or 1
  };

  std::int32_t rowCount = 0;
  std::array<Row, kRows> rows{};
  std::uint16_t applyToAll = 0;           // 0 or 1
  std::uint16_t bumpInterval = 0;         // days
  std::uint16_t calibrationInterval = 0;  // days
};
