// The multi-gas instrument's custom gas write; the get and set commands of one slot are the
// shared protocol's.
#include "model/multi_gas/multi_gas.h"

namespace {

constexpr CommandStep kSetCustomGasStep[] = {{0x10015800, "Set custom gas parameter"}};

}  // namespace

bool MultiGas::WriteCustomGas() {
  bool all = true;
  // Every slot is sent even after a failure, so one bad slot does not hold back the others.
  for (std::uint8_t slot = 0; slot < customGasCount_; ++slot) {
    currentCustomGas_ = slot;
    if (ExecuteCommandList(kSetCustomGasStep) != kProductOk) all = false;
  }
  return all;
}
