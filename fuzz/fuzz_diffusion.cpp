// (uid, reply) pairs over every reply the diffusion detector's command map reads, with the
// current sensor and the log type steered by the input: no action may read past its reply, and
// what the model keeps must stay within its slots.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/diffusion/mul_diffu_gas.h"
#include "model_reply_feeder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_CONFIG_HOME", "/nonexistent/dorod-fuzz", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NoWaitSleeper sleeper;
  MulDiffuGas gas;
  gas.SetSleeper(&sleeper);
  FeedReplies(gas, data, size, [](MulDiffuGas& g, std::uint8_t steer) {
    g.SetCurrentSensor(steer & 7);  // one beyond the slots too
    g.SetDatalogType((steer >> 3) & 3);
  });
  if (gas.GetSensorCount() > MulDiffuGas::kSensorSlots) std::abort();
  if (gas.GetCustomGasCount() > MulDiffuGas::kCustomGasSlots) std::abort();
  return 0;
}
