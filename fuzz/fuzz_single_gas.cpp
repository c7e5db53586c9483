// (uid, reply) pairs into the single-gas response actions from a few starting states: no
// action may read past its reply, and the fixed fields must stay within their sizes.
#include <glog/logging.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "model/single_gas/single_gas.h"

namespace {

constexpr std::uint32_t kUids[] = {
    0x10000100, 0x10001700, 0x10000300, 0x10001B00, 0x10003300, 0x10003500, 0x10003B00,
    0x10003900, 0x10011F00, 0x10012100, 0x10012300, 0x10012B00, 0x10014B00, 0x10FFF908,
    0x10FFF90A, 0x10FFF90C, 0x10001800, 0x10001C00, 0x10003400, 0x10003600, 0x10003C00,
    0x10005A00, 0x10012200, 0x10012400, 0x10012C00, 0x10014C00, 0x10FFF900, 0x10FFF901,
    0x10000000, 0x10001500, 0x10002100, 0x10000F00};

void Feed(SingleGas& gas, std::uint32_t uid, const std::uint8_t* bytes, std::size_t size) {
  // An exact-size copy, so that a read past the reply is an out-of-bounds read.
  const std::vector<std::uint8_t> reply(bytes, bytes + size);
  (void)gas.DispatchResponse(uid, reply.data(), static_cast<std::uint16_t>(reply.size()),
                             FindCommandIndex(uid));
}

void Seed(SingleGas& gas, std::uint8_t which) {
  switch (which % 4) {
    case 1: {  // a sensor table filled to its five sockets
      const std::uint8_t list[] = {0x00, 0x02, 5, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5};
      Feed(gas, 0x10000100, list, sizeof list);
      break;
    }
    case 2:  // narrow parameter mask and narrow intervals
      gas.SetRequestedParameterMask(0x0001);
      gas.SetWideIntervals(false);
      break;
    case 3:  // a pending password of ten characters
      gas.SetPassword("ABCDEFGHIJ", 10, true);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_CONFIG_HOME", "/nonexistent/dorod-fuzz", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  SingleGas gas;
  Seed(gas, data[0]);
  std::size_t at = 1;
  // Each pair: uid selector, reply length, reply bytes.
  while (at + 2 <= size) {
    const std::uint32_t uid = kUids[data[at] % std::size(kUids)];
    const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
    Feed(gas, uid, data + at + 2, length);
    at += 2 + length;
  }
  if (gas.GetPasswordLength() > SingleGas::kPasswordSize) std::abort();
  if (gas.GetPasswordText().size() > SingleGas::kPasswordSize) std::abort();
  if (gas.FormatUserId().size() > SingleGas::kUserIdDigits) std::abort();
  if (std::string(gas.GetProductSn()).size() >= Product::kSerialNumberSize) std::abort();
  return 0;
}
