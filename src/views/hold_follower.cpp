/*
 * Copies a host's hold state and keeps it current through a watch.
 */
#include "views/hold_follower.h"

#include "views/view_host.h"

void HoldFollower::Follow(ViewHost* host, std::function<void()> changed) {
  held_ = host != nullptr && host->OperationHeld();
  watch_ = host == nullptr ? nullptr : host->WatchHold([this, changed = std::move(changed)](bool held) {
    // Stored before changed runs, so that Held() is already current inside it.
    held_ = held;
    changed();
  });
}
