#pragma once

#include <string>
#include <string_view>

#include "model/multi_gas/multi_gas.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/template_item_table.h"
#include "views/pages/sensor_page.h"
#include "views/template_file.h"

// Template rows the multi-gas families share: the same key, condition, writer and loader over
// any context that has `cfg` (a multi-gas configuration page) and `product` (the MultiGas).
namespace multi_gas_template_rows {

inline std::string V(const QString& text) { return TemplateFile::ToValue(text); }
inline std::string V(const std::string& utf8) { return TemplateFile::ToValue(QString::fromStdString(utf8)); }
inline std::string V(bool on) { return on ? "1" : "0"; }
inline QString Q(const std::string& value) { return TemplateFile::FromValue(value); }
inline int N(const std::string& value) { return TemplateItems::ToInt(value); }

// The shared row of the key, placed in section; a key without one gives a row that is neither
// written nor applied.
template <class C>
TemplateItemRow<C> Row(const char* section, std::string_view key) {
  using R = TemplateItemRow<C>;
  static const R rows[] = {
      {"", "sync_time", nullptr, [](const C& c) { return V(c.cfg.GetSyncTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetSyncTime(N(v)), true; }},
      {"", "time_format", [](const C& c) { return c.product.IsTimeDisplayFormatRead(); },
       [](const C& c) { return V(c.cfg.GetTimeFormat12Hours()); },
       [](C& c, const std::string& v) {
         c.cfg.EnableTimeFormat(true);
         return c.cfg.SetTimeFormat12Hours(N(v)), true;
       }},
      {"", "password", nullptr, [](const C& c) { return V(c.cfg.GetPasswordText()); },
       [](C& c, const std::string& v) { return c.cfg.SetPasswordText(Q(v)), true; }},
      {"", "password_auth", [](const C& c) { return c.product.IsPasswordAuthenticateModeRead(); },
       [](const C& c) { return TemplateItems::Int(c.cfg.GetPasswordAuthMode()); },
       [](C& c, const std::string& v) {
         c.cfg.EnablePasswordAuthMode(true);
         return c.cfg.SetPasswordAuthMode(N(v)), true;
       }},
      {"", "fast_startup", [](const C& c) { return c.product.IsFeatureRead(); },
       [](const C& c) { return V(c.cfg.GetFastStartup()); },
       [](C& c, const std::string& v) { return c.cfg.SetFastStartup(N(v)), true; }},
      {"", "zero_startup", [](const C& c) { return c.product.IsFeatureRead(); },
       [](const C& c) { return V(c.cfg.GetZeroCalOnStartup()); },
       [](C& c, const std::string& v) { return c.cfg.SetZeroCalOnStartup(N(v)), true; }},
      {"", "stall_pump_startup", [](const C& c) { return c.product.IsFeatureRead(); },
       [](const C& c) { return V(c.cfg.GetPumpTestOnStartup()); },
       [](C& c, const std::string& v) { return c.cfg.SetPumpTestOnStartup(N(v)), true; }},
      {"", "diagnostic_enable", nullptr, [](const C& c) { return TemplateItems::Int(c.cfg.GetDiagnosticEnable()); },
       [](C& c, const std::string& v) { return c.cfg.SetDiagnosticEnable(N(v)), true; }},
      {"", "rtd_enable", [](const C& c) { return c.product.IsRtdEnableSupported(); },
       [](const C& c) { return V(c.cfg.GetIntegrationInterface()); },
       [](C& c, const std::string& v) { return c.cfg.SetIntegrationInterface(N(v)), true; }},
      {"", "datalog_interval", nullptr, [](const C& c) { return V(c.cfg.GetDatalogIntervalText()); },
       [](C& c, const std::string& v) { return c.cfg.SetDatalogIntervalText(Q(v)), true; }},
      {"", "temperature_unit", nullptr, [](const C& c) { return V(c.cfg.GetTemperatureUnitText()); },
       [](C& c, const std::string& v) { return c.cfg.SetTemperatureUnitIndex(N(v)), true; }},
      {"", "pump_speed", [](const C& c) { return !InstrumentId::IsFourGasPumpModel(c.product.GetInstrumentId()); },
       [](const C& c) { return V(c.cfg.GetPumpSpeedText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyPumpSpeedValue(N(v)), true; }},
      {"", "backlight", nullptr, [](const C& c) { return V(c.cfg.GetBacklightText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyBacklightValue(N(v)), true; }},
      {"", "lcd_contrast", nullptr, [](const C& c) { return V(c.cfg.GetLcdContrastText()); },
       [](C& c, const std::string& v) { return c.cfg.SetLcdContrast(N(v)), true; }},
      {"", "language", nullptr, [](const C& c) { return V(c.cfg.GetLanguageText()); },
       [](C& c, const std::string& v) { return c.cfg.SelectLanguage(static_cast<std::uint8_t>(N(v))), true; }},
      {"", "wireless_type", nullptr, [](const C& c) { return V(c.cfg.GetWirelessModuleText()); },
       [](C& c, const std::string& v) { return c.cfg.SetWirelessModule(static_cast<std::uint8_t>(N(v))), true; }},
      {"", "wireless_channel", nullptr, [](const C& c) { return V(c.cfg.GetWirelessChannelText()); },
       [](C& c, const std::string& v) { return c.cfg.SetWirelessChannel(static_cast<std::uint8_t>(N(v))), true; }},
      {"", "alarm_mode", nullptr, [](const C& c) { return V(c.cfg.GetAlarmModeText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyAlarmModeValue(N(v)), true; }},
      {"", "buzzer", nullptr, [](const C& c) { return V(c.cfg.GetBuzzerText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyBuzzerValue(N(v)), true; }},
      {"", "led", nullptr, [](const C& c) { return V(c.cfg.GetLedText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyLedValue(N(v)), true; }},
      {"", "confidence_interval", [](const C& c) { return c.product.IsConfidenceLedRead(); },
       [](const C& c) { return V(c.cfg.GetConfidenceIntervalText()); },
       [](C& c, const std::string& v) {
         if (c.product.IsConfidenceLedRead()) c.cfg.SetConfidenceIntervalText(Q(v));
         return true;
       }},
  };
  for (const R& row : rows) {
    if (key == row.key) return {section, row.key, row.condition, row.writer, row.loader};
  }
  return {section, "", nullptr, nullptr, nullptr};
}

// The shared row of one sensor page's key (the page of the context's index), in the sensor
// element itself; a key without one gives a row that is neither written nor applied.
template <class C>
TemplateItemRow<C> SensorRow(std::string_view key) {
  using R = TemplateItemRow<C>;
  static const R rows[] = {
      {"", "install_index", nullptr, [](const C& c) { return TemplateItems::Int(c.index); }, nullptr},
      {"", "parent_sensor_id", nullptr, [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetSensorIdText()); }, nullptr},
      {"", "sensor_id", nullptr, [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetSensorTypeText()); }, nullptr},
      {"", "bump_interval", nullptr, [](const C& c) { return V(c.cfg.GetSensorBumpIntervalText(c.index)); }, nullptr},
      {"", "cal_interval", nullptr, [](const C& c) { return V(c.cfg.GetSensorCalIntervalText(c.index)); }, nullptr},
      {"", "real_range", nullptr, [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetSensorIndexText()); }, nullptr},
      {"", "range", nullptr, [](const C& c) { return V(c.cfg.GetSensorRangeText(c.index)); }, nullptr},
      {"", "measurement_unit", nullptr, [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetDisplayUnitText()); },
       nullptr},
      {"", "high_alarm", nullptr, [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetHighText()); }, nullptr},
      {"", "low_alarm", nullptr, [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetLowText()); }, nullptr},
      {"", "stel_alarm", [](const C& c) { return c.cfg.IsSensorStelEnabled(c.index); },
       [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetStelText()); }, nullptr},
      {"", "twa_alarm", [](const C& c) { return c.cfg.IsSensorTwaEnabled(c.index); },
       [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetTwaText()); }, nullptr},
      {"", "span", [](const C& c) { return c.cfg.IsSensorSpanEnabled(c.index); },
       [](const C& c) { return V(c.cfg.GetSensorSpanText(c.index)); }, nullptr},
      {"", "measurement_gas", nullptr,
       [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetMeasurementGasText()); }, nullptr},
      {"", "calibration_gas", nullptr, [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetCalGasText()); },
       nullptr},
      {"", "last_cal", nullptr, [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetLastCalDateText()); }, nullptr},
      {"", "last_bump", nullptr, [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetLastBumpDateText()); },
       nullptr},
  };
  for (const R& row : rows) {
    if (key == row.key) return row;
  }
  return {"", "", nullptr, nullptr, nullptr};
}

}  // namespace multi_gas_template_rows
