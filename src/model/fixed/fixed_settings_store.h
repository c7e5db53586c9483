#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/fixed/fixed_gas.h"

// The settings of fixed detectors whose upgrade rewrote a flash and did not write them back,
// each held for the detector they were read from (its instrument id and serial number) on the
// link it was found on (its port's path), until a later upgrade writes them back into it. A
// Search or a re-listing replaces the detector's record and model objects, and a detector left
// in its boot loader answers no configuration read: the link is what stays. Detectors finished
// one after another on one adapter each keep their own. Only in memory, for as long as the
// program runs. Safe to use from any thread.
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

  // Replaces what was held for the detector they were read from; those of other detectors stay.
  void Hold(const std::string& link, const FixedGas::Settings& settings);
  // The settings held for a detector that reported its serial number: read on the same link
  // from a detector of the same id and serial number. Nothing for any other, nor for one that
  // reported none: only the user can say which detector that is.
  std::optional<FixedGas::Settings> For(const std::string& link, const Detector& detector) const;
  // Every detector's settings held on the link for that id, by serial number: those a detector
  // that cannot show its serial number may be the detector of.
  std::vector<FixedGas::Settings> HeldFor(const std::string& link, std::uint32_t instrumentId) const;
  // Written back: nothing is held for the detector they were read from any more.
  void Drop(const std::string& link, const FixedGas::Settings& settings);

 private:
  using Key = std::tuple<std::string, std::uint32_t, std::string>;  // link, id, serial number
  static Key KeyOf(const std::string& link, const FixedGas::Settings& settings);

  mutable std::mutex mutex_;
  std::map<Key, FixedGas::Settings> held_;
};
