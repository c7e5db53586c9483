#pragma once

#include <array>
#include <string_view>

// The keys and patterns the summary's filters and readers look for in a report. Text-form keys
// end in ':' (or are written without their separator); CSV-form keys end in ',' and quoted ones
// in ",=\"". Patterns (kPassPattern, kFailPattern, kSensorHeader to kCalibrationResultLine) are
// ECMAScript expressions matched against a whole text.
enum SummaryKeyword : int {
  kLineEndKey = 0,
  kTimeKey,
  kDetectorInfoKey,
  kBumpResultKey,
  kCalibrationResultKey,
  kSensorBumpResultKey,
  kSensorCalibrationResultKey,
  kPassPattern,
  kFailPattern,
  kModelKey,
  kNameKey,
  kSerialKey,
  kEmptyKey,
  kGasExpiryKey,
  kGasLotKey,
  kSensorTypeKey,
  kGasInfoKey,
  kSensorReadingKey,
  kSensorHeaderPattern,
  kBumpResultLinePattern,
  kCalibrationResultLinePattern,
  kLocationKey,
  kFirmwareKey,
  kBeeperKey,
  kBuzzerKey,
  kLedKey,
  kOverviewKey,
  kCsvTimeKey,
  kCsvCalibrationResultKey,
  kCsvBumpResultKey,
  kCsvSerialKey,
  kCsvGasLotKey,
  kCsvSensorTypeKey,
  kCsvBuzzerKey,
  kSummaryKeywordCount
};

inline constexpr std::array<std::string_view, kSummaryKeywordCount> kSummaryKeywords = {
    "\r\n",         "Time:",           "Detector info",       "Bump Result:",        "Calibration Result:",
    "Bump result:", "Calibration result:", "[Pp]ass",         "[Ff]ail",             "Model:",
    "Name:",        "SN:",             "",                    "Gas expiry date:",    "Gas bottle lot:",
    "Sensor type:", "Gas info:",       "Sensor reading:",     "Sensor [0-9][#]",     "Bump [Rr]esult[:,].*",
    "Calibration [Rr]esult[:,].*",     "Test location",       "Firmware ver",        "Beeper:",
    "Buzzer:",      "Led",             "Overview",            "Time,=\"",            "Calibration result,",
    "Bump result,", "SN,=\"",          "Gas bottle lot,=\"",  "Sensor type,",        "Buzzer,"};

constexpr std::string_view Keyword(SummaryKeyword key) { return kSummaryKeywords[static_cast<std::size_t>(key)]; }
