// (uid, reply) pairs into the photo-ionisation model's response actions, under each log type:
// no action may read past its reply, and the counts it keeps must stay within their tables.
#include <glog/logging.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "model/pid/pid_gas.h"

namespace {

// Every reply the map reads itself (the boot-loader run and the wait-bearing replies left out).
constexpr std::uint32_t kUids[] = {
    0x10001700, 0x10001B00, 0x10003500, 0x10012300, 0x10001100, 0x10004900, 0x10009B00, 0x10009C00,
    0x10010500, 0x10010900, 0x10010B00, 0x10010D00, 0x10010F00, 0x10011100, 0x10011300, 0x10011500,
    0x10011700, 0x10011900, 0x10011B00, 0x10012D00, 0x10013E00, 0x10014500, 0x10015100, 0x10015200,
    0x10015700, 0x10018100, 0x10FFF300, 0x10FFF301, 0x10FFF302, 0x10FFF303, 0x10FFF304, 0x10FFF305,
    0x10FFF500, 0x10FFF503, 0x10FFF907, 0x10FFF502, 0x10FFF501, 0x10011200, 0x10001C00};
constexpr std::uint8_t kLogTypes[] = {1, 2, 8, 11, 3, 0};

void Feed(PidGas& pid, std::uint32_t uid, const std::uint8_t* bytes, std::size_t size) {
  // An exact-size copy, so that a read past the reply is an out-of-bounds read.
  const std::vector<std::uint8_t> reply(bytes, bytes + size);
  (void)pid.DispatchResponse(uid, reply.data(), static_cast<std::uint16_t>(reply.size()), FindCommandIndex(uid));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_CONFIG_HOME", "/nonexistent/dorod-fuzz", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  PidGas pid;
  pid.SetInstrumentId(data[0] & 1 ? 0x000A0005 : 0x000A0001);
  pid.SetGasResponseLength(data[0] & 2 ? 4 : 0);
  pid.SetLogType(kLogTypes[(data[0] >> 2) % std::size(kLogTypes)]);
  std::size_t at = 1;
  // Each pair: uid selector, reply length, reply bytes.
  while (at + 2 <= size) {
    const std::uint32_t uid = kUids[data[at] % std::size(kUids)];
    const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
    Feed(pid, uid, data + at + 2, length);
    at += 2 + length;
  }
  if (pid.GetWirelessModuleCount() > PidGas::kWirelessModules) std::abort();
  if (pid.GetCustomGasCount() > PidGas::kCustomGasSlots) std::abort();
  if (pid.GetDataBlockCount() > 0x10000) std::abort();
  DisplayReadingRecord reading{};
  pid.GetDisplayReading(reading);
  if (reading.status[2] > DisplayReadingRecord::kEntries) std::abort();
  return 0;
}
