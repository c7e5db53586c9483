/*
 * Turns an alarm's event code and raw peak into display text, taking what it needs from its
 * arguments and the given tables and keeping no state.
 */
#include "datalog/alarm_texts.h"

#include "datalog/datalog_fields.h"
#include "datalog/datalog_tables.h"
#include "protocol/measurement_unit.h"
#include "protocol/number_text.h"

namespace alarm_texts {

std::string EventName(const DatalogTables& tables, std::uint8_t eventCode) {
  switch (eventCode) {
    case kHighAlarm: return tables.UiText(datalog_text::kHigh);
    case kLowAlarm: return tables.UiText(datalog_text::kLow);
    case kStelAlarm: return tables.UiText(datalog_text::kStel);
    case kTwaAlarm: return tables.UiText(datalog_text::kTwa);
    default: return {};
  }
}

std::string PeakReadingText(const DatalogTables& tables, std::uint32_t peak, std::uint8_t unitId,
                            std::uint16_t decimals, std::uint16_t gasId) {
  float molecularWeight = 0.0f;
  // Only these two units look up the gas; for the others the codec gets a weight of 0.
  if (unitId == datalog_unit::kMgPerM3 || unitId == datalog_unit::kUgPerM3) {
    molecularWeight = tables.DefaultGasLibrary().GetMolecularWeightById(gasId);
  }
  const float value = CodecDecode(unitId, static_cast<std::int32_t>(peak), molecularWeight);
  // 256 decimals would wrap to 0 and look valid; capped at 255, FloatNumberText still rejects it
  // and returns an empty text.
  return FloatNumberText(value, static_cast<std::uint8_t>(decimals > 255 ? 255 : decimals),
                         UnitConversionExponent(unitId, datalog_unit::kPpb));
}

}  // namespace alarm_texts
