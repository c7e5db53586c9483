#pragma once

#include <cstdint>
#include <string>

class DatalogTables;

// The texts of an alarm's event code and peak, shared by the decoded alarm record and the lists
// that keep alarms in a smaller form.
namespace alarm_texts {

inline constexpr std::uint8_t kHighAlarm = 0x71;
inline constexpr std::uint8_t kLowAlarm = 0x73;
inline constexpr std::uint8_t kStelAlarm = 0x77;
inline constexpr std::uint8_t kTwaAlarm = 0x7F;

// Empty for a code that is no alarm.
std::string EventName(const DatalogTables& tables, std::uint8_t eventCode);
// A peak in ppb shown in unitId with decimals (above 255 read as 255); gasId's molecular weight
// converts to mg/m³ and µg/m³.
std::string PeakReadingText(const DatalogTables& tables, std::uint32_t peak, std::uint8_t unitId,
                            std::uint16_t decimals, std::uint16_t gasId);

}  // namespace alarm_texts
