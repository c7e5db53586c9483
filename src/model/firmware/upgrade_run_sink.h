#pragma once

#include <cstdint>
#include <string>

#include "model/firmware/upgrade_progress_sink.h"

// Where the upgrade worker reports: the image writer's progress plus the sensor slot being
// probed and the run's one end. Calls come on the worker's thread and return once shown.
class UpgradeRunSink : public UpgradeProgressSink {
 public:
  // slot counts from 1.
  virtual void ShowSensorSlot(int slot) = 0;
  // The last call of a run; exactly one per run.
  virtual void UpgradeEnded(std::uint16_t code, std::string text) = 0;
};
