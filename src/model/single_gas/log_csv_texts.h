#pragma once

#include <string>
#include <string_view>

#include "platform/legacy_code_page.h"

// What the single-gas log exports share: the UI text ids of their summary lines and alarm
// columns, the line end and the decoder's mode. The texts are written in the legacy code page.
namespace log_csv {

inline constexpr int kFirmwareVersion = 396;
inline constexpr int kLifeRemaining = 547;
inline constexpr int kMonths = 549;
inline constexpr int kDays = 362;
inline constexpr int kExpires = 548;
inline constexpr int kTotalNumber = 550;
inline constexpr int kTotalAlarmingTime = 125;
inline constexpr int kUserId = 284;
inline constexpr int kEventDate = 553;
inline constexpr int kTime = 281;
inline constexpr int kDuration = 283;
inline constexpr int kReading = 282;
inline constexpr int kAlarm = 386;

inline constexpr char kLineEnd[] = "\r\n";
// Every record kind is decoded; the export picks the kinds it lists.
inline constexpr int kParseMode = 255;

inline std::string Ansi(std::string_view utf8) { return LegacyCodePage::Configured().FromUtf8(utf8); }

}  // namespace log_csv
