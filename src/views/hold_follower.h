#pragma once

#include <functional>
#include <memory>

class ViewHost;

// What a view or page keeps of the main window's one-operation hold: whether an operation holds
// the window now, told again at each change, so that its controls that start work on an
// instrument stay off meanwhile. Dropping it (or following another host) ends the watch.
class HoldFollower {
 public:
  HoldFollower() = default;
  // The watch calls back into this object.
  HoldFollower(const HoldFollower&) = delete;
  HoldFollower& operator=(const HoldFollower&) = delete;

  // Follows host's hold (none without a host); changed runs on the user-interface thread after
  // each change, not for the state taken now.
  void Follow(ViewHost* host, std::function<void()> changed);
  bool Held() const { return held_; }

 private:
  bool held_ = false;
  std::shared_ptr<void> watch_;
};
