#pragma once

#include "model/firmware/model_upgrade_target.h"
#include "model/single_gas/single_gas.h"

// Single-gas detectors and every class built on them (station, formaldehyde,
// photo-ionisation, fixed): each class's own boot loader probe and id query.
class SingleGasUpgradeTarget final : public ModelUpgradeTarget<SingleGas> {
public:
  using ModelUpgradeTarget::ModelUpgradeTarget;

  bool IsInBootloader() override;
  bool QueryAttachedProductId() override;
};
