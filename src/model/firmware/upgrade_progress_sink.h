#pragma once

#include <cstdint>

// Where the image writer reports while it works; the upgrade dialog shows it. Calls come on
// the writer's thread and return once shown.
class UpgradeProgressSink {
 public:
  virtual ~UpgradeProgressSink() = default;
  // The progress position changed (5 at the flash start, 105 at its end).
  virtual void ProgressChanged(int position) = 0;
  // The model name of this instrument id is to be shown.
  virtual void ShowProductName(std::uint32_t instrumentId) = 0;
  // A version step: from (may be null) to.
  virtual void ShowVersionStep(const char* from, const char* to) = 0;
};
