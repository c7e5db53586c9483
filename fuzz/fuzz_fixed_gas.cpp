// The fixed detector's untrusted input: raw received bytes into the reply pick of its
// transaction (several packets, foreign ones among them), and (uid, reply) pairs into its
// response actions. No action may read past its reply or store past its tables.
#include <glog/logging.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "model/fixed/fixed_gas.h"
#include "platform/sleeper.h"

namespace {

// Every command of the map with a reply the model reads.
constexpr std::uint32_t kUids[] = {
    0x10000000, 0x10001500, 0x10001600, 0x10001700, 0x10001800, 0x10001B00, 0x10001C00,
    0x10001D00, 0x10001E00, 0x10001F00, 0x10002000, 0x10002100, 0x10002300, 0x10002500,
    0x10002700, 0x10003B00, 0x10003C00, 0x10010400, 0x10010800, 0x10016000, 0x10FFF983,
    0x10FFF9A0, 0x10FFF9A2, 0x10FFF500, 0x10FFF501, 0x10FFF502, 0x10FFF503, 0x10FFF900,
    0x10FFF901, 0x10FFFB00, 0x10FFFB02, 0x10FFFB03, 0x10FFFB04, 0x10FFFB05, 0x10FFFB06,
    0x10FFFB07, 0x10FFFB09, 0x10FFFB0B};

// Time that never passes: the replies' waits (set sn, run commands) cost nothing.
class NoSleep final : public Sleeper {
 public:
  Clock::time_point Now() override { return {}; }
  bool SleepFor(std::chrono::milliseconds, const ExitEvent*) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_CONFIG_HOME", "/nonexistent/dorod-fuzz", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static NoSleep sleeper;
  FixedGas gas;
  gas.SetSleeper(&sleeper);
  gas.SetInstrumentId(data[0] & 1 ? 0x00080002 : 0x00080001);
  const std::uint32_t uid = kUids[data[1] % std::size(kUids)];
  if (data[0] & 2) {
    // The whole rest as what one read received.
    const std::vector<std::uint8_t> received(data + 2, data + size);
    (void)gas.PickReply(FindCommandIndex(uid), received.data(),
                        static_cast<std::uint32_t>(received.size()));
  } else {
    // Pairs: uid selector, reply length, reply bytes; an exact-size copy each.
    std::size_t at = 2;
    while (at + 2 <= size) {
      const std::uint32_t pairUid = kUids[data[at] % std::size(kUids)];
      const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
      const std::vector<std::uint8_t> reply(data + at + 2, data + at + 2 + length);
      (void)gas.DispatchResponse(pairUid, reply.data(), static_cast<std::uint16_t>(reply.size()),
                                 FindCommandIndex(pairUid));
      at += 2 + length;
    }
  }
  if (gas.GetFlashBlockCount() > 255) std::abort();
  if (gas.GetBootloaderDataLength() > 4096) std::abort();
  if (std::char_traits<char>::length(gas.GetDockedSn()) >= FixedGas::kDockedSnSize) std::abort();
  return 0;
}
