#pragma once

// A formaldehyde detector on the scripted link with the fake clock, its link open as the main
// window's workers leave it.

#include <gtest/gtest.h>

#include "model/hcho/hcho_gas.h"
#include "model/scripted_link.h"
#include "model/single_gas/single_gas_fixture.h"

inline constexpr std::uint32_t kHchoId = 0x00110001;  // family 9

class HchoGasTest : public ScriptedProductTest {
 protected:
  void SetUp() override {
    ScriptedProductTest::SetUp();
    Bind(gas);
    gas.SetInstrumentId(kHchoId);
    ASSERT_TRUE(gas.OpenPort());
  }

  void Exchange(const Bytes& request, const Bytes& reply) { script->Expect(Pkt(request), Pkt(reply)); }
  void Silence(const Bytes& request) { script->Expect(Pkt(request)); }

  // Runs one response action through the map, as a transaction hands it a reply.
  std::uint8_t Reply(std::uint32_t uid, const Bytes& payload) {
    return gas.DispatchResponse(uid, payload.data(), static_cast<std::uint16_t>(payload.size()),
                                FindCommandIndex(uid));
  }

  HchoGas gas;
};
