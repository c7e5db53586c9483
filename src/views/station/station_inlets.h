#pragma once

#include <vector>

#include "controls/gas_inlet_record.h"
#include "platform/local_time.h"

class CalStation;

// The gas inlets of a station as its configuration pages show them: one record per channel
// present, in channel order, and the most gases any of them holds.
struct StationInlets {
  std::vector<GasInletRecord> records;
  int largestGasCount = 0;
};

// Channels 1 to 15 whose bit the station's channel bitmap sets (bit 0 names no channel). A
// channel without gases expires at endOfYear; one holding more than the five gases a record
// takes shows its first five, and the rest is logged.
StationInlets ReadStationInlets(const CalStation& station, LocalTime endOfYear);
