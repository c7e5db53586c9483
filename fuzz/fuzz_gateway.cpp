// (uid, reply) pairs into every response action of the wireless gateway's map: no action may
// read past its reply or store past its texts, flash blocks or data buffer.
#include <glog/logging.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "model/gateway/nexbo.h"
#include "platform/sleeper.h"

namespace {

// The 27 commands of the map.
constexpr std::uint32_t kUids[] = {
    0x10000000, 0x10001000, 0x10001300, 0x10001500, 0x10001600, 0x10001E00, 0x10001F00,
    0x10002000, 0x10002100, 0x10002300, 0x10002500, 0x10002700, 0x10000F00, 0x10001700,
    0x10FFFB00, 0x10FFFB01, 0x10FFFB02, 0x10FFFB03, 0x10FFFB04, 0x10FFFB05, 0x10FFFB06,
    0x10FFFB07, 0x10FFFB08, 0x10FFFB09, 0x10FFF900, 0x10FFFB0A, 0x10FFFB0B};

// Time that never passes: the run commands' waits cost nothing.
class NoSleep final : public Sleeper {
 public:
  Clock::time_point Now() override { return {}; }
  bool SleepFor(std::chrono::milliseconds, const ExitEvent*) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FLAGS_minloglevel = google::GLOG_ERROR;
  setenv("XDG_CONFIG_HOME", "/nonexistent/dorod-fuzz", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NoSleep sleeper;
  Nexbo gateway;
  gateway.SetSleeper(&sleeper);
  gateway.SetInstrumentId(0x00020002);
  // Pairs: uid selector, reply length, reply bytes; an exact-size copy each.
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::uint32_t uid = kUids[data[at] % std::size(kUids)];
    const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
    const std::vector<std::uint8_t> reply(data + at + 2, data + at + 2 + length);
    (void)gateway.DispatchResponse(uid, reply.data(), static_cast<std::uint16_t>(reply.size()),
                                   FindCommandIndex(uid));
    at += 2 + length;
  }
  if (gateway.GetFlashBlockCount() > 255) std::abort();
  if (gateway.GetBootloaderDataLength() > 4096) std::abort();
  if (std::strlen(gateway.GetBootloaderVersionText()) > 16) std::abort();
  if (std::strlen(gateway.GetBootloaderDescription()) > 64) std::abort();
  return 0;
}
