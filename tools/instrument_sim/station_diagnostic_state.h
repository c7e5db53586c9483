#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The ADC channels at start: channel i reads 100 * i + 7.
constexpr std::array<std::uint16_t, 16> DefaultStationAdc() {
  std::array<std::uint16_t, 16> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint16_t>(100 * i + 7);
  return values;
}

// What a simulated station's diagnostic mode drives and reports: its LEDs, valve, pump, buzzer,
// key switches, TF test, ADC channels and memory blocks. Values are raw wire numbers.
struct StationDiagnosticState {
  static constexpr std::uint16_t kMemoryBlocks = 2;
  bool unlocked = false;
  std::array<std::uint8_t, 4> redLeds{};    // by selector
  std::array<std::uint8_t, 4> greenLeds{};  // by selector
  std::array<std::uint8_t, 4> keySwitches = {1, 0, 1, 0};
  std::uint8_t valve = 0;
  std::uint8_t pump = 0;
  std::uint8_t buzzer = 0;
  std::uint8_t tfTestResult = 1;
  bool poweredOff = false;
  std::array<std::uint16_t, 16> adc = DefaultStationAdc();
};
