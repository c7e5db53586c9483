#pragma once

// A CalStation on the scripted link with the fake clock and its link open, as the main
// window's workers leave it.

#include <gtest/gtest.h>

#include "model/station/cal_station.h"
#include "model/single_gas/single_gas_fixture.h"  // U32 and the shared replies

inline constexpr std::uint32_t kStation5Id = 0x00010F00;    // family 5
inline constexpr std::uint32_t kStation7Id = 0x00030001;    // family 7
inline constexpr std::uint32_t kStation12Id = 0x00040F01;   // family 12
inline constexpr std::uint32_t kStation16Id = 0x00030003;   // family 16

class CalStationTest : public ScriptedProductTest {
 protected:
  void SetUp() override {
    ScriptedProductTest::SetUp();
    Bind(station);
    station.SetInstrumentId(kStation5Id);
    ASSERT_TRUE(station.OpenPort());
  }

  void Exchange(const Bytes& request, const Bytes& reply) { script->Expect(Pkt(request), Pkt(reply)); }
  void Silence(const Bytes& request) { script->Expect(Pkt(request)); }

  // Runs one response action through the map, as a transaction hands it a reply.
  std::uint8_t Reply(std::uint32_t uid, const Bytes& payload) {
    return station.DispatchResponse(uid, payload.data(), static_cast<std::uint16_t>(payload.size()),
                                    FindCommandIndex(uid));
  }

  CalStation station;
};

// Station requests and replies; the reply code is the request code plus one.
inline Bytes StationReq(std::uint16_t code, const Bytes& data = {}) {
  Bytes payload = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
  payload.insert(payload.end(), data.begin(), data.end());
  return payload;
}
inline Bytes StationAns(std::uint16_t code, const Bytes& data = {}) {
  return StationReq(static_cast<std::uint16_t>(code + 1), data);
}
// The sub-command groups: FF F3 datalog, FF F5 relay, FF F9 diagnostic.
inline Bytes SubReq(std::uint8_t group, std::uint8_t sub, const Bytes& data = {}) {
  Bytes payload = {0xFF, group, sub};
  payload.insert(payload.end(), data.begin(), data.end());
  return payload;
}
inline Bytes SubAns(std::uint8_t group, std::uint8_t sub, const Bytes& data = {}) {
  return SubReq(static_cast<std::uint8_t>(group + 1), sub, data);
}
