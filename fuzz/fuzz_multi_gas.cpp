// (uid, reply) pairs over every reply the multi-gas detector's command map reads (datalog and
// event transfers included), with the current sensor, datalog type and log packet steered by the
// input: no action may read past its reply, and what the model keeps must stay within its tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/multi_gas/multi_gas.h"
#include "model_reply_feeder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_CONFIG_HOME", "/nonexistent/dorod-fuzz", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NoWaitSleeper sleeper;
  MultiGas gas;
  gas.SetSleeper(&sleeper);
  FeedReplies(gas, data, size, [](MultiGas& g, std::uint8_t steer) {
    g.SetCurrentSensor(steer & 7);  // beyond the sensors too
    g.SetDatalogType((steer >> 3) & 3);
    g.SetLogPacketIndex(steer >> 5);
  });
  if (gas.GetSensorCount() > MultiGas::kMaxSensors) std::abort();
  if (gas.GetCustomGasCount() > MultiGas::kCustomGasSlots) std::abort();
  return 0;
}
