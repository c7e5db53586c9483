#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/hcho/hcho_gas.h"

using HchoParser = std::uint8_t (HchoGas::*)(const std::uint8_t*, std::uint16_t);

// A formaldehyde detector as a Read leaves it, filled through the model's own reply parsers:
// ppb with a range of 5000, back light manual, contrast 40, English of three languages,
// Celsius, diagnostic on, datalog every 60 s, password "1234", the BLE module.
class TestHcho : public HchoGas {
 public:
  TestHcho() {
    SetInstrumentId(0x00110001);
    std::strcpy(MutableProductSn(), "hc0000000009");
    std::strcpy(MutableVersionNumber(), "v0.9.1");
    SetProductModel("gx670");
    SetRtcValue({0x07, 0xEA, 3, 4, 5, 6, 7});
    Sensor(7, 5000);
    Reply(&HchoGas::ParseBacklightMode, {0, 0, 1});
    Reply(&HchoGas::ParseLcdContrast, {0, 0, 40});
    Languages(0, 0b0111);
    Reply(&HchoGas::ParseTemperatureUnit, {0, 0, kCelsius});
    Reply(&HchoGas::ParseDiagnosticUiStatus, {0, 0, 0, 1});
    Reply(&HchoGas::ParseDatalogInterval, {0, 0, 0, 0, 60});
    Reply(&HchoGas::ParsePassword, {0, 0, 4, '1', '2', '3', '4'});
    Reply(&HchoGas::ParseWirelessModuleList, {0, 0, 2, 1, 7});
  }
  void Reply(HchoParser parser, const std::vector<std::uint8_t>& payload) {
    EXPECT_EQ((this->*parser)(payload.data(), static_cast<std::uint16_t>(payload.size())), 0);
  }
  void Sensor(std::uint32_t unit, std::uint32_t range) {
    std::vector<std::uint8_t> bytes = {0, 0, 0x01, 0x20};
    for (const std::uint32_t value : {range, unit}) {
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    SetRequestedParameterMask(0x0120);
    Reply(&HchoGas::ParseSensorParameters, bytes);
  }
  void Languages(std::uint8_t current, std::uint32_t mask) {
    Reply(&HchoGas::ParseLanguage, {0, 0, current, static_cast<std::uint8_t>(mask >> 24),
                                    static_cast<std::uint8_t>(mask >> 16), static_cast<std::uint8_t>(mask >> 8),
                                    static_cast<std::uint8_t>(mask)});
  }
};

