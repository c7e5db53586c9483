#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "model/fixed/fixed_gas.h"

// The settings of fixed detectors whose upgrade rewrote a flash and did not write them back,
// each held for the link the detector was found on (its port's path) until a later upgrade on
// that link writes them back. A Search or a re-listing replaces the detector's record and model
// objects, and a detector left in its boot loader answers no configuration read: the link is
// what stays. Only in memory, for as long as the program runs. Safe to use from any thread.
class FixedSettingsStore {
 public:
  // The detector a later run finds on the link: the id it answers, and its serial number when
  // it reported one (its boot loader reports none).
  struct Detector {
    std::uint32_t instrumentId = 0;
    std::optional<std::string> serialNumber;
  };

  // The program's own: the upgrades of one program run share it.
  static FixedSettingsStore& Program();

  // Replaces what was held for the link.
  void Hold(const std::string& link, const FixedGas::Settings& settings);
  // The settings held for that detector: read on the same link from a detector of the same id
  // and, when it reports a serial number, of that serial number. Nothing for any other.
  std::optional<FixedGas::Settings> For(const std::string& link, const Detector& detector) const;
  // Written back: nothing is held for the link any more.
  void Drop(const std::string& link);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, FixedGas::Settings> held_;
};
