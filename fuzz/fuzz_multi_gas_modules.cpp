// (uid, reply) pairs into the multi-gas sensor, custom gas, user, wireless and boot loader
// response actions, with the sensor and custom gas indexes taken from the input too: no action
// may read past its reply or write past a fixed field.
#include <glog/logging.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "model/multi_gas/multi_gas.h"

namespace {

constexpr std::uint32_t kUids[] = {
    0x10000100, 0x10000300, 0x10000500, 0x10014700, 0x10004500, 0x10001B00, 0x10010100,
    0x10014300, 0x10012300, 0x10011100, 0x10015300, 0x10015700, 0x10003500, 0x10014100,
    0x10012B00, 0x10016500, 0x10012D00, 0x10015100, 0x10009C00, 0x10009B00, 0x10FFFB00,
    0x10FFFB02, 0x10FFFB03, 0x10FFFB04, 0x10FFFB05, 0x10FFFB06, 0x10FFFB07, 0x10FFFB08,
    0x10FFFB09, 0x10FFFB0B};

void Feed(MultiGas& gas, std::uint32_t uid, const std::uint8_t* bytes, std::size_t size) {
  // An exact-size copy, so that a read past the reply is an out-of-bounds read.
  const std::vector<std::uint8_t> reply(bytes, bytes + size);
  (void)gas.DispatchResponse(uid, reply.data(), static_cast<std::uint16_t>(reply.size()),
                             FindCommandIndex(uid));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_CONFIG_HOME", "/nonexistent/dorod-fuzz", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MultiGas gas;
  std::size_t at = 0;
  // Each entry: sensor index, custom gas slot, uid selector, reply length, reply bytes.
  while (at + 4 <= size) {
    gas.currentSensor_ = data[at] % 8;
    gas.currentCustomGas_ = data[at + 1] % 16;
    const std::uint32_t uid = kUids[data[at + 2] % std::size(kUids)];
    const std::size_t length = std::min<std::size_t>(data[at + 3], size - at - 4);
    Feed(gas, uid, data + at + 4, length);
    at += 4 + length;
  }
  if (gas.sensorCount_ > MultiGas::kMaxSensors) std::abort();
  if (gas.customGasCount_ > MultiGas::kCustomGasSlots) std::abort();
  if (gas.passwordLength_ > MultiGas::kPasswordSize) std::abort();
  if (gas.teamUsers_.size() > MultiGas::kMaxTeamUsers) std::abort();
  if (std::strlen(gas.GetBootloaderVersionText()) > BootLoader::kVersionChars) std::abort();
  return 0;
}
