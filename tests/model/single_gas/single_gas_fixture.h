#pragma once

// A SingleGas on the scripted link with the fake clock, its link open and its last exchange
// just now, as the main window's workers leave it.

#include <gtest/gtest.h>

#include "model/single_gas/single_gas.h"
#include "model/scripted_link.h"

inline constexpr std::uint32_t kSingleGasId = 0x00010001;      // family 1
inline constexpr std::uint32_t kLongIdleGasId = 0x00140003;    // family 17, sub-type 3

class SingleGasTest : public ScriptedProductTest {
 protected:
  void SetUp() override {
    ScriptedProductTest::SetUp();
    Bind(gas);
    gas.SetInstrumentId(kSingleGasId);
    ASSERT_TRUE(gas.OpenPort());
    gas.SetLastActivityTick(gas.CurrentTick());
  }

  // One request and the reply payload the instrument answers it with.
  void Exchange(const Bytes& request, const Bytes& reply) {
    script->Expect(Pkt(request), Pkt(reply));
  }
  // A request that the instrument leaves unanswered.
  void Silence(const Bytes& request) { script->Expect(Pkt(request)); }

  // Runs one response action through the map, as a transaction hands it a reply.
  std::uint8_t Reply(std::uint32_t uid, const Bytes& payload) {
    return gas.DispatchResponse(uid, payload.data(), static_cast<std::uint16_t>(payload.size()),
                                FindCommandIndex(uid));
  }

  SingleGas gas;
};

// Replies the instrument gives to the requests that carry no data.
inline const Bytes kBusyRequest = {0x00, 0x00};
inline const Bytes kBusyIdle = {0x00, 0x01, 0x00};
inline const Bytes kNotSupported = {0xFF, 0xFF};

// A big-endian 32-bit value as it travels.
inline Bytes U32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
