#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Texts of one datalog reading and of a row time, shared by the datalog page's list and grid
// and by the datalog CSV exports.

// The reading (the instrument's raw number) in the measurement unit, with `decimals` digits
// after the point: % and %VOL by percent steps, %LEL by LEL steps, mg/m3 and ug/m3 through the
// gas's molecular weight, the ppm-like units (1, 2, 6) in thousandths, ppb and unknown units as
// the whole raw number. A NaN reading, or one that is negative or beyond 32 bits, gives an empty
// text.
std::string DatalogValueText(double reading, std::uint16_t unit, std::uint16_t decimals, float molecularWeight);

// A multi-gas reading's raw integer: the float truncated toward zero, saturated to 32 bits.
std::int32_t MultiGasReadingRaw(float reading);

// A multi-gas grid cell (reading, STEL or TWA) from its raw integer: % for unit 3, %LEL for unit
// 4, ppm otherwise, with `decimals` digits after the point.
std::string MultiGasValueText(std::uint32_t unit, std::int32_t raw, int decimals);
void AppendMultiGasValueText(std::string& out, std::uint32_t unit, std::int32_t raw, int decimals);

// The local date and time of a row (seconds since 1970 UTC) in the order of the date locale
// (POSIX name; empty: the environment's); empty when the time is not a calendar date.
std::string DatalogTimeText(std::int64_t utcSeconds, std::string_view localeName = {});

// DatalogTimeText of row after row, appended to a line: the zone is asked at most once per
// local minute while the times go forward, as an export's rows do.
class DatalogTimeFormatter {
 public:
  explicit DatalogTimeFormatter(std::string_view localeName = {});

  void Append(std::string& out, std::int64_t utcSeconds);

 private:
  bool yearFirst_;
  // The local minute last asked for: its fields, and the times it holds from the one asked.
  std::int64_t from_ = 0;
  std::int64_t until_ = 0;  // first second after the minute; from_ == until_: none
  int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0;
};
