#pragma once

// Event files as instruments leave them on USB disks, for the benchmarks: count alarms (kinds 1,
// 9 and 10 in turn) of a CO sensor in a shuffled time order over three years.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/byte_reader.h"
#include "protocol/crc.h"

inline void PutBenchTime(std::uint8_t* at, int year, int month, int day, int hour) {
  WriteU16Be(at, static_cast<std::uint16_t>(year));
  at[2] = static_cast<std::uint8_t>(month);
  at[3] = static_cast<std::uint8_t>(day);
  at[4] = static_cast<std::uint8_t>(hour);
  at[5] = 0;
  at[6] = 0;
}

// shift moves the shuffle, so that files of one disk differ.
inline std::vector<std::uint8_t> ShuffledAlarmFile(std::uint32_t instrumentId, std::string_view serial, std::size_t count,
                                                   std::size_t shift = 0) {
  std::vector<std::uint8_t> image(18, 0);
  WriteU32Le(image.data(), instrumentId);
  for (std::size_t i = 0; i < 12 && i < serial.size(); ++i) image[4 + i] = static_cast<std::uint8_t>(serial[i]);
  WriteU16Le(image.data() + 16, static_cast<std::uint16_t>(count));
  image.reserve(18 + 32 * count);
  const std::uint8_t kinds[] = {1, 9, 10};
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t p[30] = {};
    WriteU16Be(&p[0], 0x01);
    p[2] = 0x71;
    const std::size_t k = (i * 7919 + shift) % count;  // a stride prime to the count shuffles the days
    const int year = 2022 + static_cast<int>(k % 3);
    const int month = 1 + static_cast<int>(k / 3 % 12);
    const int day = 1 + static_cast<int>(k / 36 % 28);
    const int hour = static_cast<int>(k / 1008 % 22);
    PutBenchTime(&p[3], year, month, day, hour);
    WriteU32Be(&p[14], 52000);
    PutBenchTime(&p[18], year, month, day, hour + 1);
    image.push_back(kinds[i % 3]);
    image.push_back(Crc8(p, static_cast<std::uint16_t>(sizeof p)));
    image.insert(image.end(), p, p + sizeof p);
  }
  return image;
}
