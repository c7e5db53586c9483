/*
 * Hands the multi-gas boot loader probe and id query to the model.
 */
#include "model/firmware/multi_gas_upgrade_target.h"

// The Product:: qualifier calls that class's version of the probe directly, bypassing any override
// in MultiGas.
bool MultiGasUpgradeTarget::IsInBootloader() { return GetModel().Product::TryBootloader(); }

bool MultiGasUpgradeTarget::QueryAttachedProductId() { return GetModel().ReadBusyAndProductId(); }
