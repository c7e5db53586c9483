#pragma once

#include <array>
#include <cstdint>

// The display, language, datalog-interval and diagnostic settings that the formaldehyde and
// photo-ionisation detectors share, with the local setters' range checks and the request
// bytes of their set commands. Both models send these through their own command maps.
class DetectorSettings {
 public:
  static constexpr std::uint8_t kBacklightModes = 3;   // 0 automatic, 1 manual, 2 off
  static constexpr std::uint8_t kMaxLcdContrast = 100;
  static constexpr std::uint8_t kLanguages = 3;
  // The instrument's code of the link speed that "set baud rate" asks for.
  static constexpr std::uint8_t kBaudRateCode = 0x16;

  void Reset() { *this = DetectorSettings{}; }

  // ---- local setters: an out-of-range value is logged and the old one kept ----
  std::uint8_t GetBacklightMode() const { return backlightMode_; }
  bool SetBacklightMode(std::uint8_t mode);
  std::uint8_t GetLcdContrast() const { return lcdContrast_; }
  bool SetLcdContrast(std::uint8_t contrast);
  std::uint8_t GetLanguage() const { return language_; }
  bool SetLanguage(std::uint8_t language);
  bool GetDiagnosticUiStatus() const { return diagnosticUi_; }
  void SetDiagnosticUiStatus(bool on) { diagnosticUi_ = on; }
  std::uint16_t GetDatalogInterval() const { return datalogInterval_; }
  void SetDatalogInterval(std::uint16_t seconds) { datalogInterval_ = seconds; }
  std::uint16_t GetRelayValue() const { return relayValue_; }
  void SetRelayValue(std::uint16_t value) { relayValue_ = value; }
  std::uint8_t GetAlarmModel() const { return alarmModel_; }

  // ---- values as the instrument's replies give them (stored before their checks) ----
  void StoreBacklightMode(std::uint8_t mode) { backlightMode_ = mode; }
  void StoreLcdContrast(std::uint8_t contrast) { lcdContrast_ = contrast; }
  void StoreLanguage(std::uint8_t language) { language_ = language; }
  void StoreAlarmModel(std::uint8_t model) { alarmModel_ = model; }
  // Bit i set: language i is offered.
  void StoreLanguageConfiguration(std::uint32_t word);
  std::uint32_t GetLanguageConfiguration() const { return languageConfiguration_; }
  std::uint8_t GetLanguageCount() const { return languageCount_; }

  // ---- request bytes ----
  std::array<std::uint8_t, 1> BacklightRequest() const { return {backlightMode_}; }
  std::array<std::uint8_t, 1> LcdContrastRequest() const { return {lcdContrast_}; }
  std::array<std::uint8_t, 1> LanguageRequest() const { return {language_}; }
  // 3 switches the instrument's diagnostic screens on, 0 off.
  std::array<std::uint8_t, 1> DiagnosticUiRequest() const {
    return {static_cast<std::uint8_t>(diagnosticUi_ ? 3 : 0)};
  }
  std::array<std::uint8_t, 2> DatalogIntervalRequest() const;
  std::array<std::uint8_t, 2> RelayRequest() const;
  static std::array<std::uint8_t, 1> BaudRateRequest() { return {kBaudRateCode}; }

  // ---- shared replies: 0 accepts ----
  // "datalog command - get datalog interval time": bytes 3-4.
  std::uint8_t ParseDatalogInterval(const std::uint8_t* payload, std::uint16_t length);

 private:
  std::uint8_t backlightMode_ = 0;
  std::uint8_t lcdContrast_ = 0;
  std::uint8_t language_ = 0;
  std::uint32_t languageConfiguration_ = 0;
  std::uint8_t languageCount_ = 0;
  std::uint8_t alarmModel_ = 0;
  bool diagnosticUi_ = false;
  std::uint16_t datalogInterval_ = 0;
  std::uint16_t relayValue_ = 0;
};
