#include "views/multi_gas/gx900_template_table.h"

#include "model/multi_gas/multi_gas.h"
#include "protocol/instrument_id.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx900_cfg.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/template_file.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

using C = Gx900TemplateContext;
using Row = TemplateItemRow<C>;

constexpr int kNotForThisDeviceText = 297;

std::string V(const QString& text) { return TemplateFile::ToValue(text); }
std::string V(const std::string& utf8) { return TemplateFile::ToValue(QString::fromStdString(utf8)); }
std::string V(bool on) { return on ? "1" : "0"; }
QString Q(const std::string& value) { return TemplateFile::FromValue(value); }
int N(const std::string& value) { return TemplateItems::ToInt(value); }
// The policy and 3-point items count only their low byte.
bool LowByte(const std::string& value) { return (N(value) & 0xFF) != 0; }

bool PolicyCheck(const C& c, int which) {
  bool checks[4] = {};
  c.cfg.GetPolicyChecks(checks[0], checks[1], checks[2], checks[3]);
  return checks[which];
}

// The template's flag must match what the instrument has: a template with user gases cannot
// fill an instrument without them, nor the other way round.
bool LoadUserGasEnable(C& c, const std::string& value) {
  const bool flag = value != "false";
  if (flag != CDlgGX900::HasUserGases(c.product)) {
    if (ViewHost* host = c.view.Host()) {
      host->GetPrompt().ShowMessage(&c.view, UiText(kNotForThisDeviceText), Prompt::Icon::kNone, Prompt::Buttons::kOk);
    }
    return false;
  }
  c.view.SetUserGasEnabled(flag);
  return true;
}

// A sensor page's O2 STEL and TWA limits go into the template whenever the instrument runs
// them in inert mode, else only while the page offers them.
bool InertO2Limits(const C& c) {
  return c.cfg.IsSensorO2(c.index) && c.product.IsFeatureBit200Set() && c.cfg.IsInertO2ModeEnabled();
}

const SensorPage& Page(const C& c) { return *c.cfg.SensorPageAt(c.index); }

}  // namespace

const TemplateItemTable<C>& Gx900TemplateTable::Settings() {
  static const TemplateItemTable<C> table({
      // The user id leads the private items whatever the instrument; with current users it
      // follows again before the name.
      Row{"private", "userid", nullptr, [](const C& c) { return V(c.cfg.GetDeviceUserIdText()); },
          [](C& c, const std::string& v) { return c.cfg.SetDeviceUserIdText(Q(v)), true; }},
      {"private", "userid", [](const C& c) { return c.product.IsCurrentUserSupported(); },
       [](const C& c) { return V(c.cfg.GetDeviceUserIdText()); }, nullptr},
      {"private", "username",
       [](const C& c) { return c.product.IsCurrentUserSupported() || c.product.IsInstrumentUserNameSupported(); },
       [](const C& c) { return V(c.cfg.GetDeviceUserNameText()); },
       [](C& c, const std::string& v) { return c.cfg.SetDeviceUserNameText(Q(v)), true; }},
      {"private", "device", nullptr, [](const C& c) { return V(c.cfg.GetDeviceNameText()); }, nullptr},
      {"private", "product_id", nullptr, [](const C& c) { return V(c.cfg.GetProductIdText()); }, nullptr},
      {"private", "model", nullptr, [](const C& c) { return V(c.cfg.GetModelText()); }, nullptr},
      {"private", "sn", nullptr, [](const C& c) { return V(c.cfg.GetSerialNumberText()); }, nullptr},
      {"private", "version", nullptr, [](const C& c) { return V(c.cfg.GetFirmwareVersionText()); }, nullptr},
      {"private", "user_gas_enable", nullptr,
       [](const C& c) { return std::string(CDlgGX900::HasUserGases(c.product) ? "true" : "false"); }, LoadUserGasEnable},

      {"public/general", "device_time", nullptr, [](const C& c) { return V(c.cfg.GetDeviceTimeText()); }, nullptr},
      {"public/general", "sync_time", nullptr, [](const C& c) { return V(c.cfg.GetSyncTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetSyncTime(N(v)), true; }},
      {"public/general", "time_format", [](const C& c) { return c.product.IsTimeDisplayFormatRead(); },
       [](const C& c) { return V(c.cfg.GetTimeFormat12Hours()); },
       [](C& c, const std::string& v) {
         c.cfg.EnableTimeFormat(true);
         return c.cfg.SetTimeFormat12Hours(N(v)), true;
       }},
      {"public/general", "password", nullptr, [](const C& c) { return V(c.cfg.GetPasswordText()); },
       [](C& c, const std::string& v) { return c.cfg.SetPasswordText(Q(v)), true; }},
      {"public/general", "password_auth", [](const C& c) { return c.product.IsPasswordAuthenticateModeRead(); },
       [](const C& c) { return TemplateItems::Int(c.cfg.GetPasswordAuthMode()); },
       [](C& c, const std::string& v) {
         c.cfg.EnablePasswordAuthMode(true);
         return c.cfg.SetPasswordAuthMode(N(v)), true;
       }},
      {"public/general", "fast_startup", [](const C& c) { return c.product.IsFeatureRead(); },
       [](const C& c) { return V(c.cfg.GetFastStartup()); },
       [](C& c, const std::string& v) { return c.cfg.SetFastStartup(N(v)), true; }},
      {"public/general", "zero_startup", [](const C& c) { return c.product.IsFeatureRead(); },
       [](const C& c) { return V(c.cfg.GetZeroCalOnStartup()); },
       [](C& c, const std::string& v) { return c.cfg.SetZeroCalOnStartup(N(v)), true; }},
      {"public/general", "stall_pump_startup", [](const C& c) { return c.product.IsFeatureRead(); },
       [](const C& c) { return V(c.cfg.GetPumpTestOnStartup()); },
       [](C& c, const std::string& v) { return c.cfg.SetPumpTestOnStartup(N(v)), true; }},
      {"public/general", "inert",
       [](const C& c) {
         return c.product.IsFeatureRead() && c.product.IsFeatureBit200Set() && c.cfg.IsInertO2ModeEnabled();
       },
       [](const C& c) { return V(c.cfg.GetInertO2Mode()); },
       [](C& c, const std::string& v) {
         if (!c.product.IsFeatureBit200Set()) return true;
         c.cfg.ShowInertO2ModeBox(true);
         return c.cfg.SetInertO2Mode(N(v)), true;
       }},
      {"public/general", "diagnostic_enable", nullptr,
       [](const C& c) { return TemplateItems::Int(c.cfg.GetDiagnosticEnable()); },
       [](C& c, const std::string& v) { return c.cfg.SetDiagnosticEnable(N(v)), true; }},
      {"public/general", "rtd_enable", [](const C& c) { return c.product.IsRtdEnableSupported(); },
       [](const C& c) { return V(c.cfg.GetIntegrationInterface()); },
       [](C& c, const std::string& v) { return c.cfg.SetIntegrationInterface(N(v)), true; }},
      {"public/general", "datalog_interval", nullptr, [](const C& c) { return V(c.cfg.GetDatalogIntervalText()); },
       [](C& c, const std::string& v) { return c.cfg.SetDatalogIntervalText(Q(v)), true; }},

      {"public/hardware", "temperature_unit", nullptr, [](const C& c) { return V(c.cfg.GetTemperatureUnitText()); },
       [](C& c, const std::string& v) { return c.cfg.SetTemperatureUnitIndex(N(v)), true; }},
      {"public/hardware", "pump_speed",
       [](const C& c) { return !InstrumentId::IsFourGasPumpModel(c.product.GetInstrumentId()); },
       [](const C& c) { return V(c.cfg.GetPumpSpeedText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyPumpSpeedValue(N(v)), true; }},
      {"public/hardware", "backlight", nullptr, [](const C& c) { return V(c.cfg.GetBacklightText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyBacklightValue(N(v)), true; }},
      {"public/hardware", "lcd_auto_rotate", nullptr, [](const C& c) { return V(c.cfg.GetLcdAutoFlipText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyLcdAutoFlipValue(N(v)), true; }},
      {"public/hardware", "lcd_contrast", nullptr, [](const C& c) { return V(c.cfg.GetLcdContrastText()); },
       [](C& c, const std::string& v) { return c.cfg.SetLcdContrast(N(v)), true; }},
      {"public/hardware", "language", nullptr, [](const C& c) { return V(c.cfg.GetLanguageText()); },
       [](C& c, const std::string& v) { return c.cfg.SelectLanguage(static_cast<std::uint8_t>(N(v))), true; }},
      {"public/hardware", "wireless_type", nullptr, [](const C& c) { return V(c.cfg.GetWirelessModuleText()); },
       [](C& c, const std::string& v) { return c.cfg.SetWirelessModule(static_cast<std::uint8_t>(N(v))), true; }},
      {"public/hardware", "wireless_channel", nullptr, [](const C& c) { return V(c.cfg.GetWirelessChannelText()); },
       [](C& c, const std::string& v) { return c.cfg.SetWirelessChannel(static_cast<std::uint8_t>(N(v))), true; }},

      {"public/alarm", "alarm_mode", nullptr, [](const C& c) { return V(c.cfg.GetAlarmModeText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyAlarmModeValue(N(v)), true; }},
      {"public/alarm", "buzzer", nullptr, [](const C& c) { return V(c.cfg.GetBuzzerText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyBuzzerValue(N(v)), true; }},
      {"public/alarm", "led", nullptr, [](const C& c) { return V(c.cfg.GetLedText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyLedValue(N(v)), true; }},
      {"public/alarm", "vibrator", nullptr, [](const C& c) { return V(c.cfg.GetVibratorText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyVibratorValue(N(v)), true; }},
      {"public/alarm", "mandown_alarm", nullptr, [](const C& c) { return V(c.cfg.GetManDownText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyManDownValue(N(v)), true; }},
      {"public/alarm", "motionless_time", nullptr, [](const C& c) { return V(c.cfg.GetMotionlessTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetMotionlessTimeText(Q(v)), true; }},
      {"public/alarm", "warning_time", nullptr, [](const C& c) { return V(c.cfg.GetWarningTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetWarningTimeText(Q(v)), true; }},
      {"public/alarm", "confidence_interval", [](const C& c) { return c.product.IsConfidenceLedRead(); },
       [](const C& c) { return V(c.cfg.GetConfidenceIntervalText()); },
       [](C& c, const std::string& v) {
         if (c.product.IsConfidenceLedRead()) c.cfg.SetConfidenceIntervalText(Q(v));
         return true;
       }},
      {"public/alarm", "sensitivity", nullptr, [](const C& c) { return V(c.cfg.GetManDownSensitivityText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyManDownSensitivityValue(N(v)), true; }},

      {"public/policy", "must_bump", [](const C& c) { return c.product.IsPolicySupported(); },
       [](const C& c) { return V(PolicyCheck(c, 0)); },
       [](C& c, const std::string& v) { return c.cfg.SetMustBump(LowByte(v) ? 1 : 0), true; }},
      {"public/policy", "bump_due", [](const C& c) { return c.product.IsPolicySupported(); },
       [](const C& c) { return V(PolicyCheck(c, 1)); },
       [](C& c, const std::string& v) { return c.cfg.SetBumpDueLock(LowByte(v) ? 1 : 0), true; }},
      {"public/policy", "must_calibration", [](const C& c) { return c.product.IsPolicySupported(); },
       [](const C& c) { return V(PolicyCheck(c, 2)); },
       [](C& c, const std::string& v) { return c.cfg.SetMustCalibration(LowByte(v) ? 1 : 0), true; }},
      {"public/policy", "calibration_due", [](const C& c) { return c.product.IsPolicySupported(); },
       [](const C& c) { return V(PolicyCheck(c, 3)); },
       [](C& c, const std::string& v) { return c.cfg.SetCalibrationDueLock(LowByte(v) ? 1 : 0), true; }},

      {"public/threepoint", "enable_3point", [](const C& c) { return c.cfg.HasGasSelectionSensor(); },
       [](const C& c) { return V(c.cfg.IsThreePointCalEnabled()); },
       [](C& c, const std::string& v) { return c.cfg.SetThreePointCalAll(LowByte(v)), true; }},

      {"public/sensor_summary/sensor_apply", "apply_sensor", nullptr,
       [](const C& c) { return V(c.cfg.Summary()->GetApplyToAllText()); }, nullptr},
      {"public/sensor_summary/sensor_apply", "apply_bump_interval", nullptr,
       [](const C& c) { return V(c.cfg.Summary()->GetBumpIntervalText()); }, nullptr},
      {"public/sensor_summary/sensor_apply", "apply_calibration_interval", nullptr,
       [](const C& c) { return V(c.cfg.Summary()->GetCalibrationIntervalText()); }, nullptr},
  });
  return table;
}

const TemplateItemTable<C>& Gx900TemplateTable::SummaryRow() {
  static const TemplateItemTable<C> table({
      Row{"", "display_name", nullptr, [](const C& c) { return V(c.cfg.Summary()->GetDisplayNameText(c.index)); },
          nullptr},
      {"", "bump_enable", nullptr, [](const C& c) { return V(c.cfg.Summary()->GetBumpEnableText(c.index)); }, nullptr},
      {"", "calibration_enable", nullptr,
       [](const C& c) { return V(c.cfg.Summary()->GetCalibrationEnableText(c.index)); }, nullptr},
  });
  return table;
}

const TemplateItemTable<C>& Gx900TemplateTable::Sensor() {
  static const TemplateItemTable<C> table({
      Row{"", "install_index", nullptr, [](const C& c) { return TemplateItems::Int(c.index); }, nullptr},
      {"", "parent_sensor_id", nullptr, [](const C& c) { return V(Page(c).GetSensorIdText()); }, nullptr},
      {"", "sensor_id", nullptr, [](const C& c) { return V(Page(c).GetSensorTypeText()); }, nullptr},
      {"", "sensor_sn", nullptr, [](const C& c) { return V(Page(c).GetSensorSnText()); }, nullptr},
      {"", "bump_interval", nullptr, [](const C& c) { return V(c.cfg.GetSensorBumpIntervalText(c.index)); }, nullptr},
      {"", "cal_interval", nullptr, [](const C& c) { return V(c.cfg.GetSensorCalIntervalText(c.index)); }, nullptr},
      {"", "real_range", nullptr, [](const C& c) { return V(Page(c).GetSensorIndexText()); }, nullptr},
      {"", "range", nullptr, [](const C& c) { return V(c.cfg.GetSensorRangeText(c.index)); }, nullptr},
      {"", "measurement_unit", nullptr, [](const C& c) { return V(Page(c).GetDisplayUnitText()); }, nullptr},
      {"", "high_alarm", nullptr, [](const C& c) { return V(Page(c).GetHighText()); }, nullptr},
      {"", "low_alarm", nullptr, [](const C& c) { return V(Page(c).GetLowText()); }, nullptr},
      {"", "stel_alarm", [](const C& c) { return InertO2Limits(c) || c.cfg.IsSensorStelEnabled(c.index); },
       [](const C& c) { return V(Page(c).GetStelText()); }, nullptr},
      {"", "twa_alarm", [](const C& c) { return InertO2Limits(c) || c.cfg.IsSensorTwaEnabled(c.index); },
       [](const C& c) { return V(Page(c).GetTwaText()); }, nullptr},
      {"", "span", [](const C& c) { return c.cfg.IsSensorSpanEnabled(c.index); },
       [](const C& c) { return V(c.cfg.GetSensorSpanText(c.index)); }, nullptr},
      {"", "span2", [](const C& c) { return c.cfg.SensorHasGasSelection(c.index); },
       [](const C& c) { return V(c.cfg.GetSensorSpan2Text(c.index)); }, nullptr},
      {"", "measurement_gas", nullptr, [](const C& c) { return V(Page(c).GetMeasurementGasText()); }, nullptr},
      {"", "calibration_gas", nullptr, [](const C& c) { return V(Page(c).GetCalGasText()); }, nullptr},
      {"", "last_cal", nullptr, [](const C& c) { return V(Page(c).GetLastCalDateText()); }, nullptr},
      {"", "last_bump", nullptr, [](const C& c) { return V(Page(c).GetLastBumpDateText()); }, nullptr},
  });
  return table;
}
