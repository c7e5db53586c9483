#pragma once

// A MultiGas on the scripted link with the fake clock and its link open, as the main window's
// workers leave it.

#include <gtest/gtest.h>

#include "model/multi_gas/multi_gas.h"
#include "model/scripted_link.h"

inline constexpr std::uint32_t kMultiGasId = 0x00040001;  // family 11
inline constexpr std::uint32_t kCompactMultiGasId = 0x00130001;  // family 8

class MultiGasTest : public ScriptedProductTest {
 protected:
  void SetUp() override {
    ScriptedProductTest::SetUp();
    Bind(gas);
    gas.SetInstrumentId(kMultiGasId);
    ASSERT_TRUE(gas.OpenPort());
  }

  void Exchange(const Bytes& request, const Bytes& reply) { script->Expect(Pkt(request), Pkt(reply)); }
  // A request that gets no answer, as often as the command runner sends it (four times).
  void Silence(const Bytes& request, int times = 4) {
    for (int i = 0; i < times; ++i) script->Expect(Pkt(request));
  }

  // Runs one response action through the map, as a transaction hands it a reply.
  std::uint8_t Reply(std::uint32_t uid, const Bytes& payload) {
    return gas.DispatchResponse(uid, payload.data(), static_cast<std::uint16_t>(payload.size()),
                                FindCommandIndex(uid));
  }

  MultiGas gas;
};

inline Bytes MgBeU32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
