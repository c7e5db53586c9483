// (uid, reply) pairs into the formaldehyde detector's response actions, under each log type:
// no action may read past its reply, and the fixed fields and records must stay within their
// sizes.
#include <glog/logging.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "model/hcho/hcho_gas.h"

namespace {

constexpr std::uint32_t kUids[] = {
    0x10001700, 0x10001800, 0x10001B00, 0x10001C00, 0x10003500, 0x10003600, 0x10001100,
    0x10010B00, 0x10010C00, 0x10010D00, 0x10010F00, 0x10011300, 0x10013E00, 0x10014500,
    0x10004900, 0x10015100, 0x10FFF300, 0x10FFF301, 0x10FFF302, 0x10FFF304, 0x10FFF305,
    0x10FFF907, 0x10FFF906, 0x10FFFB03, 0x10FFFB04, 0x10FFFB05, 0x10FFFB06, 0x10FFFB09};
constexpr std::uint8_t kLogTypes[] = {1, 2, 8, 0};

void Feed(HchoGas& gas, std::uint32_t uid, const std::uint8_t* bytes, std::size_t size) {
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
  if (size < 1) return 0;
  HchoGas gas;
  gas.SetLogType(kLogTypes[data[0] % std::size(kLogTypes)]);
  gas.SetLogReadOption(static_cast<std::uint8_t>(data[0] >> 2));
  std::size_t at = 1;
  // Each pair: uid selector, two length bytes, reply bytes.
  while (at + 3 <= size) {
    const std::uint32_t uid = kUids[data[at] % std::size(kUids)];
    const std::size_t asked = std::size_t{data[at + 1]} << 8 | data[at + 2];
    const std::size_t length = std::min(asked, size - at - 3);
    Feed(gas, uid, data + at + 3, length);
    at += 3 + length;
  }
  if (gas.GetPasswordLength() >= SingleGas::kPasswordSize) std::abort();
  if (std::string(gas.GetProductSn()).size() >= Product::kSerialNumberSize) std::abort();
  if (gas.GetDisplayReading().status[2] > DisplayReadingRecord::kEntries) std::abort();
  for (const auto& entry : gas.GetDisplayReading().entries) {
    if (strnlen(entry.label, sizeof entry.label) >= sizeof entry.label) std::abort();
  }
  return 0;
}
