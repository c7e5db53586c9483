#pragma once

#include "model/diffusion/mul_diffu_gas.h"
#include "model/firmware/model_upgrade_target.h"

// The diffusion multi-gas detector: its boot loader is probed on a freshly
// opened link, and its serial link follows the speed a new boot loader talks
// at.
class MulDiffuGasUpgradeTarget final : public ModelUpgradeTarget<MulDiffuGas> {
public:
  using ModelUpgradeTarget::ModelUpgradeTarget;

  bool IsInBootloader() override;
  bool QueryAttachedProductId() override;
  void SwitchBaudRate(std::uint32_t baudRate) override;
};
