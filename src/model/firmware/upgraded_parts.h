#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a run of a detector with sensor modules wrote, so that its end names what became of each
// part: the success line belongs only to a run that wrote every image it meant to; beside a
// module left on its old firmware (by a failure, named with its reason, or as not tried when the
// run stopped at another part first) every part is named, each module by its slot and the
// detector by its name.
class UpgradedParts {
 public:
  // The name the detector's lines carry beside the modules' lines.
  void SetDetectorName(std::string name) { detectorName_ = std::move(name); }
  // Takes the result of the sensor module in this slot (from 0) and returns the bits it adds to
  // the run's result: an unread version, an up-to-date or a refused version as the module bits
  // (an image the package lacks is refused too), any other failure as it is. failure: the
  // sentence that names why a write failed; without one the failure is named plainly.
  std::uint16_t AddModule(std::uint16_t slot, std::uint16_t result, const std::string& failure = {});
  // Whether the writer took up a module's image with this result: the module then restarts.
  static bool ImageTaken(std::uint16_t result);
  // A module a failure left on its old firmware; textId names the failure.
  void LeaveModule(std::uint16_t slot, unsigned textId);
  // The instrument was lost in the pass of the module in this slot: the module is named so unless
  // its write's failure names it. Returns the bits that adds to the run's result.
  std::uint16_t NameLost(std::uint16_t slot);
  // The run stopped at the module in this slot: nothing after it is written.
  void StopAt(std::uint16_t slot) { stoppedAt_ = slot; }
  bool Stopped() const { return stoppedAt_.has_value(); }
  // After StopAt: a module after the stop that the run would have written.
  void LeaveUntried(std::uint16_t slot);
  // After StopAt: the line that says a part was not tried because of the stop.
  std::string UntriedLine() const;
  void SetDetectorWritten(bool written) { detectorWritten_ = written; }

  bool DetectorWritten() const { return detectorWritten_; }
  bool ModuleLeft() const;
  // Beside a module left, one line for each module in slot order; else the line that says only
  // the modules were upgraded when they were and the detector was not; empty when there is
  // nothing to name.
  std::string Lines() const;
  // The detector's own lines followed by Lines(); beside those, each of the detector's lines
  // starts with its name, and a written detector is named so.
  std::string After(const std::string& detectorLines) const;

 private:
  struct Module {
    std::uint16_t slot;
    std::string text;
    bool written;
    bool writeFailed;  // its line names why its image was not written
  };
  void Add(std::uint16_t slot, std::string text, bool written, bool writeFailed = false);

  std::string detectorName_;
  std::vector<Module> modules_;
  std::optional<std::uint16_t> stoppedAt_;
  bool detectorWritten_ = false;
};
