/*
 * Hands the gateway's boot loader probe and id query to the model.
 */
#include "model/firmware/nexbo_upgrade_target.h"

bool NexboUpgradeTarget::IsInBootloader() { return GetModel().TryBootloader(); }

bool NexboUpgradeTarget::QueryAttachedProductId() { return GetModel().ReadBusyAndProductId(); }
