#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "datalog/datalog_bump_record.h"
#include "datalog/datalog_calibration_record.h"
#include "datalog/datalog_fields.h"

// The records a certificate of an event page covers, gathered around the record the user
// clicked, and the orders they are gathered in.

// A calendar key of the date-time (year first); none for a date-time the instrument cannot
// hold.
std::optional<std::int64_t> EventTimeKey(const DatalogRawTime& raw);
// Newest first: true when a is newer than b. A record with an invalid date-time is never newer,
// so a stable sort puts such records last in their order.
bool IsNewerEvent(const DatalogRawTime& a, const DatalogRawTime& b);
bool CompareEventTimestamps(const DatalogBumpRecord& a, const DatalogBumpRecord& b);
bool CompareBumpCalTimestamps(const DatalogCalibrationRecord& a, const DatalogCalibrationRecord& b);
// Higher type first: zero gas, span, fresh air.
bool CompareCalibrationType(const DatalogCalibrationRecord& a, const DatalogCalibrationRecord& b);

// The bump tests of the day of records[focused], newest first, the newest of each gas only.
// Empty when focused lies outside the list.
std::vector<DatalogBumpRecord> CollectBumpGroup(const std::vector<DatalogBumpRecord>& records, std::size_t focused);
// The calibrations of the day of records[focused]: one per sensor and calibration type, the
// newest passed one where one passed, else the newest; ordered zero gas, span, fresh air. The
// records must carry their type. Empty when focused lies outside the list.
std::vector<DatalogCalibrationRecord> CollectCalibrationGroup(const std::vector<DatalogCalibrationRecord>& records,
                                                              std::size_t focused);
