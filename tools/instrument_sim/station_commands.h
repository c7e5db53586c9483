#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim_date.h"
#include "station_state.h"

class CommandDispatcher;

// Model families that answer as a docking or calibration station.
bool IsStationFamily(int family);

// The station's commands: hibernate timeout, gas channel bitmap and information, gas library
// version, soak, purge and bump times and function parameters; its test log (record count,
// record data, clear) and log file names and texts; the docked positions and their relay.
void RegisterStationCommands(CommandDispatcher& dispatcher);

// A station test record: kind 253, the CRC-8 of the text, the text (a header line, two bytes,
// a body; 200 characters at least) and its terminator. The first form is the station's own
// report of test index (see MakeStationRecordText), dated `day` at 08:09:10.
std::vector<std::uint8_t> MakeStationTestRecord(std::size_t index, int family, const std::string& stationSerial,
                                                const SimDate& day);
std::vector<std::uint8_t> MakeStationTestRecord(const std::string& header, const std::string& body);

// The station's defaults: two fitted channels with bottles, and the test records, all dated
// recordDay (family 16: as many log files instead).
void FillStationDefaults(StationState& station, std::size_t testRecords, int family, const std::string& stationSerial,
                         const SimDate& recordDay);
// Report files in their place (--station-reports): family 16 keeps them as its log files (name
// and text); the others as test records, each named by its file's first line.
void FillStationReports(StationState& station, const std::vector<std::pair<std::string, std::string>>& reports,
                        int family);
