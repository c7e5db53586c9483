/*
 * Hands the single-gas boot loader probe and id query to the model.
 */
#include "model/firmware/single_gas_upgrade_target.h"

bool SingleGasUpgradeTarget::IsInBootloader() { return GetModel().TryBootloader(); }

bool SingleGasUpgradeTarget::QueryAttachedProductId() { return GetModel().QueryProductId(); }
