#pragma once

// A fixed detector on the scripted link with the fake clock, its link open as the main
// window's workers leave it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/fixed/fixed_gas.h"
#include "model/recording_search_sink.h"
#include "model/scripted_link.h"
#include "model/single_gas/single_gas_fixture.h"

inline constexpr std::uint32_t kFixedVocId = 0x00080002;  // GX412, photo-ionisation unit
inline constexpr std::uint32_t kFixedId = 0x00080001;     // GX411

class FixedGasTest : public ScriptedProductTest {
 protected:
  void SetUp() override {
    ScriptedProductTest::SetUp();
    Bind(gas);
    gas.SetInstrumentId(kFixedVocId);
    ASSERT_TRUE(gas.OpenPort());
  }

 public:
  void Exchange(const Bytes& request, const Bytes& reply) { script->Expect(Pkt(request), Pkt(reply)); }
  void Silence(const Bytes& request) { script->Expect(Pkt(request)); }

  // Runs one response action through the map, as a transaction hands it a reply.
  std::uint8_t Reply(std::uint32_t uid, const Bytes& payload) {
    return gas.DispatchResponse(uid, payload.data(), static_cast<std::uint16_t>(payload.size()),
                                FindCommandIndex(uid));
  }

  FixedGas gas;
};

// Requests and replies of the fixed detector's conversation.
namespace fixed {
inline const Bytes kRelayOn = {0xFF, 0xF5, 0x01, 0x00, 0x00};
inline const Bytes kRelayOnDone = {0xFF, 0xF6, 0x01, 0x01};
inline const Bytes kRelayOff = {0xFF, 0xF5, 0x02};
inline const Bytes kRelayOffDone = {0xFF, 0xF6, 0x02, 0x01};
inline const Bytes kGetSn = {0x00, 0x17};
inline Bytes SnReply(const std::string& sn) {
  Bytes reply = {0x00, 0x18};
  reply.insert(reply.end(), sn.begin(), sn.end());
  reply.resize(14, 0);
  return reply;
}
}  // namespace fixed
