#pragma once

// A PidGas on the scripted link with the fake clock and its link open, as the main window's
// workers leave it.

#include <gtest/gtest.h>

#include <initializer_list>

#include "model/pid/pid_gas.h"
#include "model/scripted_link.h"

inline constexpr std::uint32_t kPidId = 0x000A0001;         // family 10
inline constexpr std::uint32_t kPidIdNoSampling = 0x000A0005;

class PidGasTest : public ScriptedProductTest {
 protected:
  void SetUp() override {
    ScriptedProductTest::SetUp();
    Bind(gas);
    gas.SetInstrumentId(kPidId);
    ASSERT_TRUE(gas.OpenPort());
  }

  void Exchange(const Bytes& request, const Bytes& reply) { script->Expect(Pkt(request), Pkt(reply)); }
  void Silence(const Bytes& request) { script->Expect(Pkt(request)); }

  // Runs one response action through the map, as a transaction hands it a reply.
  std::uint8_t Reply(std::uint32_t uid, const Bytes& payload) {
    return gas.DispatchResponse(uid, payload.data(), static_cast<std::uint16_t>(payload.size()),
                                FindCommandIndex(uid));
  }

  PidGas gas;
};

inline Bytes BeU32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
