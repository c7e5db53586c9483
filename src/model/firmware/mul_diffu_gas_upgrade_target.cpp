#include "model/firmware/mul_diffu_gas_upgrade_target.h"

// The link is closed first so the probe opens it afresh at the speed the model keeps, and
// closed again so the procedure that follows opens it itself.
bool MulDiffuGasUpgradeTarget::IsInBootloader() {
  MulDiffuGas& model = GetModel();
  if (!model.ClosePort()) return false;
  const bool answered = model.TryBootloader();
  model.ClosePort();
  return answered;
}

bool MulDiffuGasUpgradeTarget::QueryAttachedProductId() { return GetModel().ReadProductIdOnce(); }

void MulDiffuGasUpgradeTarget::SwitchBaudRate(std::uint32_t baudRate) {
  MulDiffuGas& model = GetModel();
  if (model.IsSerialLink()) model.SetBaudRate(baudRate);
}
