// The multi-gas instrument's wireless read: the module list, then the channel of its one
// module. The commands are the shared protocol's.
#include "model/multi_gas/multi_gas.h"

namespace {

constexpr CommandStep kModuleListStep[] = {{0x10015100, "get wireless module list"}};
constexpr CommandStep kChannelStep[] = {{0x10009C00, "get wireless communication channel"}};

}  // namespace

// ---- operations ----

bool MultiGas::ReadWirelessSettings() {
  SetCommandResult(0);
  if (ExecuteCommandList(kModuleListStep) != kProductOk) {
    // The caller falls back to the module type.
    SetInfoRead(true);
    return false;
  }
  if (wirelessModuleCount_ != 0) {
    SetInfoRead(ExecuteCommandList(kChannelStep) == kProductOk);
  } else {
    SetInfoRead(true);
  }
  return true;
}
