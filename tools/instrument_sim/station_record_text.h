#pragma once

#include <cstddef>
#include <ctime>
#include <string>

// The report a station writes for one of its tests, as its test record carries it: a name line
// (label, kind, date and time) and a text with one item per line, CR LF line ends. Stations of
// families 5 and 7 write single-sensor reports, the others one section per sensor.
//
// Even tests are bump tests, odd ones calibrations; the third and fourth of every four fail.
// Every test is dated testTime, its bottles expire a year after it.
struct StationRecordText {
  std::string name;  // TEST000000_BUMP_20261214_080910
  std::string body;  // the report, every line ended by CR LF
};

StationRecordText MakeStationRecordText(std::size_t index, int family, const std::string& stationSerial,
                                        std::time_t testTime);
