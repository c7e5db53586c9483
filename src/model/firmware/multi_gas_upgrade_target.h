#pragma once

#include "model/firmware/model_upgrade_target.h"
#include "model/multi_gas/multi_gas.h"

// The pumped multi-gas detector: the id query also reads the busy status.
class MultiGasUpgradeTarget final : public ModelUpgradeTarget<MultiGas> {
public:
  using ModelUpgradeTarget::ModelUpgradeTarget;

  bool IsInBootloader() override;
  bool QueryAttachedProductId() override;
};
