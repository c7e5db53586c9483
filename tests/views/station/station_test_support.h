#pragma once

// Stations for the station page tests, filled as a Read fills them, and small page helpers.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "model/station/cal_station.h"
#include "platform/local_time.h"

inline constexpr std::uint32_t kStation5Id = 0x00010F00;   // family 5
inline constexpr std::uint32_t kStation7Id = 0x00030001;   // family 7
inline constexpr std::uint32_t kStation12Id = 0x00040F01;  // family 12
inline constexpr std::uint32_t kStation15Id = 0x00120F01;  // family 15
inline constexpr std::uint32_t kStation16Id = 0x00030003;  // family 16

inline constexpr std::uint16_t kGasCo = 0x0250, kGasH2s = 0x0840, kGasO2 = 0x0BB0, kGasCh4 = 0x0990;

// "Now" of the page tests: 14 December 2026, 09:30.
inline LocalTime StationTestNow() { return MakeLocalTime(2026, 12, 14, 9, 30); }

struct StationTestGas {
  std::uint16_t id;
  std::uint32_t concentration;
  std::uint32_t decimals;
  std::uint8_t unit;
};

class TestStation : public CalStation {
 public:
  explicit TestStation(std::uint32_t instrumentId) {
    SetInstrumentId(instrumentId);
    std::strcpy(MutableProductSn(), "stn000000042");
    std::strcpy(MutableVersionNumber(), "v2.1.0");
    SetHibernateTimeout(600);
    SetLocationText("Bay 3", 5);
    SetRtcValue({0x07, 0xEA, 11, 2, 8, 15, 30});
  }

  // A channel with its lot, expiry (year, month, day) and gases; its bit joins the bitmap.
  TestStation& Channel(std::size_t channel, std::string_view lot, int year, int month, int day,
                       std::initializer_list<StationTestGas> gases) {
    SetGasChannelBitmap(static_cast<std::uint16_t>(GetGasChannelBitmap() | 1U << channel));
    SetChannelBottleLot(channel, lot.data(), lot.size());
    SetChannelExpiration(channel, {static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year & 0xFF),
                                   static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day), 0, 0, 0});
    std::size_t i = 0;
    for (const StationTestGas& gas : gases) {
      SetChannelGasId(channel, i, gas.id);
      SetChannelGasConcentration(channel, i, gas.concentration);
      SetChannelGasDecimals(channel, i, gas.decimals);
      SetChannelGasUnit(channel, i, gas.unit);
      ++i;
    }
    return *this;
  }
};
