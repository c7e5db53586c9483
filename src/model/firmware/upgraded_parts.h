#pragma once

#include <cstdint>
#include <string>

// What a run of a detector with sensor modules wrote, so that its end names what was written and
// what was not: the success line belongs only to a run that wrote every image it meant to.
class UpgradedParts {
 public:
  // Takes the result of the sensor module in this slot (from 0) and returns the bits it adds to
  // the run's result: an unread version, an up-to-date or a refused version as the module bits
  // (an image the package lacks is refused too), any other failure as it is.
  std::uint16_t AddModule(std::uint16_t slot, std::uint16_t result);
  // Whether the writer took up a module's image with this result: the module then restarts.
  static bool ImageTaken(std::uint16_t result);
  // A module a failure left on its old firmware; textId names the failure.
  void LeaveModule(std::uint16_t slot, unsigned textId);
  void SetDetectorWritten(bool written) { detectorWritten_ = written; }

  bool DetectorWritten() const { return detectorWritten_; }
  bool ModuleLeft() const { return !moduleLines_.empty(); }
  // One line for each module left, then the line that says which part was upgraded when only
  // one was; empty when there is nothing to name.
  std::string Lines() const;
  // The line that says why the detector was not written, followed by Lines() when there are any.
  std::string After(const std::string& line) const;

 private:
  std::string moduleLines_;
  bool modulesWritten_ = false;
  bool detectorWritten_ = false;
};
