#pragma once

#include <string>
#include <string_view>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "model/multi_gas/multi_gas.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/template_item_table.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/pages/sensor_page.h"
#include "views/template_file.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

// Template rows the multi-gas families share: the same key, condition, writer and loader over
// any context that has `view`, `cfg` (a multi-gas configuration page) and `product`.
namespace multi_gas_template_rows {

inline std::string V(const QString& text) { return TemplateFile::ToValue(text); }
inline std::string V(const std::string& utf8) { return TemplateFile::ToValue(QString::fromStdString(utf8)); }
inline std::string V(bool on) { return on ? "1" : "0"; }
inline QString Q(const std::string& value) { return TemplateFile::FromValue(value); }
inline int N(const std::string& value) { return TemplateItems::ToInt(value); }
// The policy and 3-point items count only their low byte.
inline int LowByte(const std::string& value) { return (N(value) & 0xFF) != 0 ? 1 : 0; }

template <class C>
bool PolicyCheck(const C& c, int which) {
  bool checks[4] = {};
  c.cfg.GetPolicyChecks(checks[0], checks[1], checks[2], checks[3]);
  return checks[which];
}

// The row of a key that reads and sets only the configuration page, placed in section and
// written when condition holds (null: always); a key without one gives a row that is neither
// written nor applied.
template <class C>
TemplateItemRow<C> PageRow(const char* section, std::string_view key,
                           typename TemplateItemRow<C>::Condition condition = nullptr) {
  using R = TemplateItemRow<C>;
  static const R rows[] = {
      // The identity describes the source instrument: written, not applied.
      {"", "device", nullptr, [](const C& c) { return V(c.cfg.GetDeviceNameText()); }, nullptr},
      {"", "product_id", nullptr, [](const C& c) { return V(c.cfg.GetProductIdText()); }, nullptr},
      {"", "model", nullptr, [](const C& c) { return V(c.cfg.GetModelText()); }, nullptr},
      {"", "sn", nullptr, [](const C& c) { return V(c.cfg.GetSerialNumberText()); }, nullptr},
      {"", "version", nullptr, [](const C& c) { return V(c.cfg.GetFirmwareVersionText()); }, nullptr},
      {"", "device_time", nullptr, [](const C& c) { return V(c.cfg.GetDeviceTimeText()); }, nullptr},
      {"", "time_format", nullptr, [](const C& c) { return V(c.cfg.GetTimeFormat12Hours()); },
       [](C& c, const std::string& v) {
         c.cfg.EnableTimeFormat(true);
         return c.cfg.SetTimeFormat12Hours(N(v)), true;
       }},
      {"", "password", nullptr, [](const C& c) { return V(c.cfg.GetPasswordText()); },
       [](C& c, const std::string& v) { return c.cfg.SetPasswordText(Q(v)), true; }},
      {"", "datalog_interval", nullptr, [](const C& c) { return V(c.cfg.GetDatalogIntervalText()); },
       [](C& c, const std::string& v) { return c.cfg.SetDatalogIntervalText(Q(v)), true; }},
      {"", "temperature_unit", nullptr, [](const C& c) { return V(c.cfg.GetTemperatureUnitText()); },
       [](C& c, const std::string& v) { return c.cfg.SetTemperatureUnitIndex(N(v)), true; }},
      {"", "backlight", nullptr, [](const C& c) { return V(c.cfg.GetBacklightText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyBacklightValue(N(v)), true; }},
      {"", "lcd_contrast", nullptr, [](const C& c) { return V(c.cfg.GetLcdContrastText()); },
       [](C& c, const std::string& v) { return c.cfg.SetLcdContrast(N(v)), true; }},
      {"", "buzzer", nullptr, [](const C& c) { return V(c.cfg.GetBuzzerText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyBuzzerValue(N(v)), true; }},
      {"", "led", nullptr, [](const C& c) { return V(c.cfg.GetLedText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyLedValue(N(v)), true; }},
      {"", "vibrator", nullptr, [](const C& c) { return V(c.cfg.GetVibratorText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyVibratorValue(N(v)), true; }},
      {"", "must_bump", nullptr, [](const C& c) { return V(PolicyCheck(c, 0)); },
       [](C& c, const std::string& v) { return c.cfg.SetMustBump(LowByte(v)), true; }},
      {"", "bump_due", nullptr, [](const C& c) { return V(PolicyCheck(c, 1)); },
       [](C& c, const std::string& v) { return c.cfg.SetBumpDueLock(LowByte(v)), true; }},
      {"", "must_calibration", nullptr, [](const C& c) { return V(PolicyCheck(c, 2)); },
       [](C& c, const std::string& v) { return c.cfg.SetMustCalibration(LowByte(v)), true; }},
      {"", "calibration_due", nullptr, [](const C& c) { return V(PolicyCheck(c, 3)); },
       [](C& c, const std::string& v) { return c.cfg.SetCalibrationDueLock(LowByte(v)), true; }},
      {"", "apply_sensor", nullptr, [](const C& c) { return V(c.cfg.Summary()->GetApplyToAllText()); }, nullptr},
      {"", "apply_bump_interval", nullptr, [](const C& c) { return V(c.cfg.Summary()->GetBumpIntervalText()); },
       nullptr},
      {"", "apply_calibration_interval", nullptr,
       [](const C& c) { return V(c.cfg.Summary()->GetCalibrationIntervalText()); }, nullptr},
  };
  for (const R& row : rows) {
    if (key == row.key) return {section, row.key, condition, row.writer, row.loader};
  }
  return {section, "", nullptr, nullptr, nullptr};
}

// The template's flag must match what the instrument has: a template with user gases cannot
// fill an instrument without them, nor the other way round. For the views with a static
// HasUserGases of their model.
template <class C>
bool HasUserGases(const C& c) {
  return std::remove_cvref_t<decltype(c.view)>::HasUserGases(c.product);
}

template <class C>
bool LoadUserGasEnable(C& c, const std::string& value) {
  constexpr int kNotForThisDeviceText = 297;
  const bool flag = value != "false";
  if (flag != HasUserGases(c)) {
    if (ViewHost* host = c.view.Host()) {
      host->GetPrompt().ShowMessage(&c.view, UiText(kNotForThisDeviceText), Prompt::Icon::kNone, Prompt::Buttons::kOk);
    }
    return false;
  }
  c.view.SetUserGasEnabled(flag);
  return true;
}

template <class C>
TemplateItemRow<C> UserGasEnableRow() {
  return {"private", "user_gas_enable", nullptr,
          [](const C& c) { return std::string(HasUserGases(c) ? "true" : "false"); }, LoadUserGasEnable<C>};
}

// The identity items of `private` and the user-gas flag, as the GX900 and the diffusion
// templates write them.
template <class C>
std::vector<TemplateItemRow<C>> IdentityRows() {
  return {PageRow<C>("private", "device"), PageRow<C>("private", "product_id"), PageRow<C>("private", "model"),
          PageRow<C>("private", "sn"),     PageRow<C>("private", "version"),    UserGasEnableRow<C>()};
}

// The rows of the parts one after the other: a family's own rows around the groups it shares.
template <class C>
std::vector<TemplateItemRow<C>> Join(std::initializer_list<std::vector<TemplateItemRow<C>>> parts) {
  std::vector<TemplateItemRow<C>> rows;
  for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

// The items of one summary row (the row of the context's index).
template <class C>
const TemplateItemTable<C>& SummaryRowTable() {
  static const TemplateItemTable<C> table({
      {"", "display_name", nullptr, [](const C& c) { return V(c.cfg.Summary()->GetDisplayNameText(c.index)); },
       nullptr},
      {"", "bump_enable", nullptr, [](const C& c) { return V(c.cfg.Summary()->GetBumpEnableText(c.index)); }, nullptr},
      {"", "calibration_enable", nullptr,
       [](const C& c) { return V(c.cfg.Summary()->GetCalibrationEnableText(c.index)); }, nullptr},
  });
  return table;
}

// The row of a key that the pumped models (`product` a MultiGas) share, placed in section; the
// other keys as PageRow gives them, always written.
template <class C>
TemplateItemRow<C> Row(const char* section, std::string_view key) {
  using R = TemplateItemRow<C>;
  static const R rows[] = {
      {"", "sync_time", nullptr, [](const C& c) { return V(c.cfg.GetSyncTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetSyncTime(N(v)), true; }},
      PageRow<C>("", "time_format", [](const C& c) { return c.product.IsTimeDisplayFormatRead(); }),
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
      {"", "pump_speed", [](const C& c) { return !InstrumentId::IsFourGasPumpModel(c.product.GetInstrumentId()); },
       [](const C& c) { return V(c.cfg.GetPumpSpeedText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyPumpSpeedValue(N(v)), true; }},
      {"", "language", nullptr, [](const C& c) { return V(c.cfg.GetLanguageText()); },
       [](C& c, const std::string& v) { return c.cfg.SelectLanguage(static_cast<std::uint8_t>(N(v))), true; }},
      {"", "wireless_type", nullptr, [](const C& c) { return V(c.cfg.GetWirelessModuleText()); },
       [](C& c, const std::string& v) { return c.cfg.SetWirelessModule(static_cast<std::uint8_t>(N(v))), true; }},
      {"", "wireless_channel", nullptr, [](const C& c) { return V(c.cfg.GetWirelessChannelText()); },
       [](C& c, const std::string& v) { return c.cfg.SetWirelessChannel(static_cast<std::uint8_t>(N(v))), true; }},
      {"", "alarm_mode", nullptr, [](const C& c) { return V(c.cfg.GetAlarmModeText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyAlarmModeValue(N(v)), true; }},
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
  return PageRow<C>(section, key);
}

// The general items the pumped models write first: the clock, the password and the startup
// features.
template <class C>
std::vector<TemplateItemRow<C>> PumpedStartRows() {
  std::vector<TemplateItemRow<C>> rows;
  for (const char* key :
       {"sync_time", "time_format", "password", "password_auth", "fast_startup", "zero_startup", "stall_pump_startup"}) {
    rows.push_back(Row<C>("public/general", key));
  }
  return rows;
}

// The general items the pumped models write last: diagnostics, live data and the datalog.
template <class C>
std::vector<TemplateItemRow<C>> PumpedLoggingRows() {
  std::vector<TemplateItemRow<C>> rows;
  for (const char* key : {"diagnostic_enable", "rtd_enable", "datalog_interval"}) {
    rows.push_back(Row<C>("public/general", key));
  }
  return rows;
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
      {"", "sensor_sn", nullptr, [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetSensorSnText()); }, nullptr},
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

// What a sensor element of the GX900 and the diffusion templates starts with, up to the low
// alarm.
template <class C>
std::vector<TemplateItemRow<C>> SensorLeadRows() {
  std::vector<TemplateItemRow<C>> rows;
  for (const char* key : {"install_index", "parent_sensor_id", "sensor_id", "sensor_sn", "bump_interval", "cal_interval",
                          "real_range", "range", "measurement_unit", "high_alarm", "low_alarm"}) {
    rows.push_back(SensorRow<C>(key));
  }
  return rows;
}

// What every multi-gas sensor element ends with: its gases and its last calibration and bump.
template <class C>
std::vector<TemplateItemRow<C>> SensorGasAndDateRows() {
  return {SensorRow<C>("measurement_gas"), SensorRow<C>("calibration_gas"), SensorRow<C>("last_cal"),
          SensorRow<C>("last_bump")};
}

}  // namespace multi_gas_template_rows
