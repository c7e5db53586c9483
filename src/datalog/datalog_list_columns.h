#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "datalog/datalog_sample_columns.h"
#include "datalog/datalog_sensor_lookup.h"
#include "datalog/datalog_session_group.h"

// The columns of an instrument session as the datalog page's record list and the datalog CSV
// exports show them (formaldehyde, photo-ionisation, RQ130 and diffusion detectors; the GX900
// has its own grid).
enum class DatalogSource : std::uint8_t { kHcho, kPid, kRq130, kDiffusion };

// One sensor's value column: the unit, decimals and gas its readings are shown with, and the
// name of its caption (the caption adds the unit). The formaldehyde and photo-ionisation
// detectors show every sensor with the first sensor record's settings.
struct DatalogSensorColumn {
  int channel = 0;
  std::uint16_t unit = 0;
  std::uint16_t decimals = 0;
  std::uint16_t gasId = 0;
  std::string name;  // UTF-8
};

std::vector<DatalogSensorColumn> DatalogSensorColumns(DatalogSource source,
                                                      const std::vector<DatalogSessionChannel>& channels,
                                                      const DatalogSensorLookup& lookup);

struct DatalogListColumn {
  enum class Kind : std::uint8_t { kTime, kUserId, kSiteId, kValue };
  Kind kind = Kind::kTime;
  int channel = -1;       // kValue: the session's sensor index
  bool rawCount = false;  // the whole raw number whatever the unit
  std::uint16_t unit = 0;
  std::uint16_t decimals = 0;
  std::uint16_t gasId = 0;
  std::string caption;  // UTF-8
};

using DatalogUiText = std::function<std::string(int id)>;  // UTF-8

// The record list's columns: the time; the formaldehyde detector's raw counts; user and site of
// a photo-ionisation detector with a wireless module, then its first sensor only; otherwise one
// column per sensor. A session logged in raw counts has "CTS" as every unit.
std::vector<DatalogListColumn> DatalogListColumns(DatalogSource source, bool wireless, const DatalogSessionGroup& session,
                                                  const DatalogSensorLookup& lookup, const DatalogUiText& text);

// The list's text of one cell; user and site fill their columns on every row.
std::string DatalogListCellText(const DatalogListColumn& column, const DatalogSampleColumns& samples, std::size_t row,
                                const DatalogSensorLookup& lookup, std::string_view userId, std::string_view siteId,
                                std::string_view localeName);
