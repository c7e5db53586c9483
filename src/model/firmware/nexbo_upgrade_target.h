#pragma once

#include "model/firmware/model_upgrade_target.h"
#include "model/gateway/nexbo.h"

// The wireless gateway: the id query also reads the busy status.
class NexboUpgradeTarget final : public ModelUpgradeTarget<Nexbo> {
public:
  using ModelUpgradeTarget::ModelUpgradeTarget;

  bool IsInBootloader() override;
  bool QueryAttachedProductId() override;
};
