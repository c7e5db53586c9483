#pragma once

#include <string>

// The user's word on a fixed detector that cannot show who it is (its boot loader reports no
// serial number): whether it is the detector that settings held from an earlier run were read
// from. Asked on the upgrade worker's thread, before the run first changes the detector.
class FixedHeldQuestion {
 public:
  virtual ~FixedHeldQuestion() = default;
  // True only on the user's yes.
  virtual bool IsTheDetector(const std::string& serialNumber) = 0;
};
