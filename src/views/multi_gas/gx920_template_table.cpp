#include "views/multi_gas/gx920_template_table.h"

#include "model/diffusion/mul_diffu_gas.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/multi_gas/dlg_gx920.h"
#include "views/multi_gas/dlg_gx920_cfg.h"
#include "views/multi_gas/multi_gas_template_rows.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

using C = Gx920TemplateContext;
using Row = TemplateItemRow<C>;
using multi_gas_template_rows::N;
using multi_gas_template_rows::Q;
using multi_gas_template_rows::SensorRow;
using multi_gas_template_rows::V;

constexpr int kNotForThisDeviceText = 297;

bool IntraMode(const C& c) { return c.view.GetSettings().gx920IntraMode; }
bool Family22(const C& c) { return c.cfg.GetFamily() == CDlgGX920Cfg::kFamily22; }
bool SeveralLanguages(const C& c) { return c.product.GetSupportedLanguages().size() >= 2; }
bool HasPolicy(const C& c) { return c.product.IsPolicyRead(); }
// The policy items count only their low byte.
int LowByte(const std::string& value) { return (N(value) & 0xFF) != 0 ? 1 : 0; }

bool PolicyCheck(const C& c, int which) {
  bool checks[4] = {};
  c.cfg.GetPolicyChecks(checks[0], checks[1], checks[2], checks[3]);
  return checks[which];
}

// The template's flag must match what the instrument has: a template with user gases cannot
// fill an instrument without them, nor the other way round.
bool LoadUserGasEnable(C& c, const std::string& value) {
  const bool flag = value != "false";
  if (flag != CDlgGX920::HasUserGases(c.product)) {
    if (ViewHost* host = c.view.Host()) {
      host->GetPrompt().ShowMessage(&c.view, UiText(kNotForThisDeviceText), Prompt::Icon::kNone, Prompt::Buttons::kOk);
    }
    return false;
  }
  c.view.SetUserGasEnabled(flag);
  return true;
}

std::string DiagnosticText(const C& c) { return TemplateItems::Int(c.cfg.GetDiagnosticEnable()); }

}  // namespace

const TemplateItemTable<C>& Gx920TemplateTable::Settings() {
  static const TemplateItemTable<C> table({
      Row{"private", "username", [](const C& c) { return c.product.IsCurrentUserRead(); },
          [](const C& c) { return V(c.cfg.GetDeviceUserNameText()); },
          [](C& c, const std::string& v) { return c.cfg.SetDeviceUserNameText(Q(v)), true; }},
      {"private", "device", nullptr, [](const C& c) { return V(c.cfg.GetDeviceNameText()); }, nullptr},
      {"private", "product_id", nullptr, [](const C& c) { return V(c.cfg.GetProductIdText()); }, nullptr},
      {"private", "model", nullptr, [](const C& c) { return V(c.cfg.GetModelText()); }, nullptr},
      {"private", "sn", nullptr, [](const C& c) { return V(c.cfg.GetSerialNumberText()); }, nullptr},
      {"private", "version", nullptr, [](const C& c) { return V(c.cfg.GetFirmwareVersionText()); }, nullptr},
      {"private", "user_gas_enable", nullptr,
       [](const C& c) { return std::string(CDlgGX920::HasUserGases(c.product) ? "true" : "false"); },
       LoadUserGasEnable},

      {"public/general", "device_time", nullptr, [](const C& c) { return V(c.cfg.GetDeviceTimeText()); }, nullptr},
      {"public/general", "sync_time", nullptr, [](const C& c) { return V(c.cfg.GetSyncTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetSyncTime(N(v) & 0xFF), true; }},
      {"public/general", "password", nullptr, [](const C& c) { return V(c.cfg.GetPasswordText()); },
       [](C& c, const std::string& v) { return c.cfg.SetPasswordText(Q(v)), true; }},
      {"public/general", "zero_startup", nullptr, [](const C& c) { return V(c.cfg.GetZeroCalOnStartup()); },
       [](C& c, const std::string& v) { return c.cfg.SetZeroCalOnStartup(N(v) & 0xFF), true; }},
      {"public/general", "fast_startup", nullptr, [](const C& c) { return V(c.cfg.GetFastStartup()); },
       [](C& c, const std::string& v) { return c.cfg.SetFastStartup(N(v) & 0xFF), true; }},
      {"public/general", "diagnostic_enable", nullptr, DiagnosticText,
       [](C& c, const std::string& v) { return c.cfg.SetDiagnosticEnable(N(v) & 0xFF), true; }},
      {"public/general", "datalog_interval", IntraMode, [](const C& c) { return V(c.cfg.GetDatalogIntervalText()); },
       [](C& c, const std::string& v) { return c.cfg.SetDatalogIntervalText(Q(v)), true; }},
      // The intra mode writes the diagnostic switch a second time.
      {"public/general", "diagnostic_enable", IntraMode, DiagnosticText, nullptr},
      {"public/general", "time_format", IntraMode, [](const C& c) { return V(c.cfg.GetTimeFormat12Hours()); },
       [](C& c, const std::string& v) {
         c.cfg.EnableTimeFormat(true);
         return c.cfg.SetTimeFormat12Hours(N(v)), true;
       }},
      {"public/general", "datalog_interval", [](const C& c) { return !IntraMode(c) && Family22(c); },
       [](const C& c) { return V(c.cfg.GetDatalogIntervalText()); }, nullptr},

      {"public/hardware", "backlight", nullptr, [](const C& c) { return V(c.cfg.GetBacklightText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyBacklightValue(N(v)), true; }},
      {"public/hardware", "lcd_contrast", nullptr, [](const C& c) { return V(c.cfg.GetLcdContrastText()); },
       [](C& c, const std::string& v) { return c.cfg.SetLcdContrast(N(v)), true; }},
      // The row of the language, not its id.
      {"public/hardware", "language", SeveralLanguages,
       [](const C& c) { return TemplateItems::Int(c.cfg.GetLanguageIndex()); },
       [](C& c, const std::string& v) {
         if (SeveralLanguages(c)) c.cfg.SelectLanguageIndex(N(v));
         return true;
       }},
      {"public/hardware", "temperature_unit", IntraMode, [](const C& c) { return V(c.cfg.GetTemperatureUnitText()); },
       [](C& c, const std::string& v) { return c.cfg.SetTemperatureUnitIndex(N(v)), true; }},
      // Items of the pumped detectors' controls, which this page has not: accepted and left.
      {"public/hardware", "pump_speed", nullptr, nullptr, nullptr},
      {"public/hardware", "lcd_auto_rotate", nullptr, nullptr, nullptr},

      {"public/alarm", "confidence_interval", [](const C& c) { return c.product.IsConfidenceLedIntervalRead(); },
       [](const C& c) { return V(c.cfg.GetConfidenceIntervalText()); },
       [](C& c, const std::string& v) {
         if (c.product.IsConfidenceLedIntervalRead()) c.cfg.SetConfidenceIntervalText(Q(v));
         return true;
       }},
      // Family 22 has no alarm mode to show: its item is accepted and left.
      {"public/alarm", "alarm_mode", nullptr, [](const C& c) { return V(c.cfg.GetAlarmModeText()); },
       [](C& c, const std::string& v) {
         if (!Family22(c)) c.cfg.ApplyAlarmModeValue(N(v));
         return true;
       }},
      {"public/alarm", "buzzer", nullptr, [](const C& c) { return V(c.cfg.GetBuzzerText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyBuzzerValue(N(v)), true; }},
      {"public/alarm", "led", nullptr, [](const C& c) { return V(c.cfg.GetLedText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyLedValue(N(v)), true; }},
      {"public/alarm", "vibrator", nullptr, [](const C& c) { return V(c.cfg.GetVibratorText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyVibratorValue(N(v)), true; }},

      {"public/policy", "must_bump", HasPolicy, [](const C& c) { return V(PolicyCheck(c, 0)); },
       [](C& c, const std::string& v) { return c.cfg.SetMustBump(LowByte(v)), true; }},
      {"public/policy", "bump_due", HasPolicy, [](const C& c) { return V(PolicyCheck(c, 1)); },
       [](C& c, const std::string& v) { return c.cfg.SetBumpDueLock(LowByte(v)), true; }},
      {"public/policy", "must_calibration", HasPolicy, [](const C& c) { return V(PolicyCheck(c, 2)); },
       [](C& c, const std::string& v) { return c.cfg.SetMustCalibration(LowByte(v)), true; }},
      {"public/policy", "calibration_due", HasPolicy, [](const C& c) { return V(PolicyCheck(c, 3)); },
       [](C& c, const std::string& v) { return c.cfg.SetCalibrationDueLock(LowByte(v)), true; }},

      {"public/sensor_summary/sensor_apply", "apply_sensor", nullptr,
       [](const C& c) { return V(c.cfg.Summary()->GetApplyToAllText()); }, nullptr},
      {"public/sensor_summary/sensor_apply", "apply_bump_interval", nullptr,
       [](const C& c) { return V(c.cfg.Summary()->GetBumpIntervalText()); }, nullptr},
      {"public/sensor_summary/sensor_apply", "apply_calibration_interval", nullptr,
       [](const C& c) { return V(c.cfg.Summary()->GetCalibrationIntervalText()); }, nullptr},
  });
  return table;
}

const TemplateItemTable<C>& Gx920TemplateTable::SummaryRow() {
  static const TemplateItemTable<C> table({
      Row{"", "display_name", nullptr, [](const C& c) { return V(c.cfg.Summary()->GetDisplayNameText(c.index)); },
          nullptr},
      {"", "bump_enable", nullptr, [](const C& c) { return V(c.cfg.Summary()->GetBumpEnableText(c.index)); }, nullptr},
      {"", "calibration_enable", nullptr,
       [](const C& c) { return V(c.cfg.Summary()->GetCalibrationEnableText(c.index)); }, nullptr},
  });
  return table;
}

const TemplateItemTable<C>& Gx920TemplateTable::Sensor() {
  static const TemplateItemTable<C> table({
      SensorRow<C>("install_index"),
      SensorRow<C>("parent_sensor_id"),
      SensorRow<C>("sensor_id"),
      {"", "sensor_sn", nullptr, [](const C& c) { return V(c.cfg.SensorPageAt(c.index)->GetSensorSnText()); }, nullptr},
      SensorRow<C>("bump_interval"),
      SensorRow<C>("cal_interval"),
      SensorRow<C>("real_range"),
      SensorRow<C>("range"),
      SensorRow<C>("measurement_unit"),
      SensorRow<C>("high_alarm"),
      SensorRow<C>("low_alarm"),
      SensorRow<C>("stel_alarm"),
      SensorRow<C>("twa_alarm"),
      SensorRow<C>("span"),
      // The 3-point text is the second span's edit; it is not read back.
      {"", "three_point_cal", [](const C& c) { return c.cfg.SensorHasGasSelection(c.index); },
       [](const C& c) { return V(c.cfg.GetSensorSpan2Text(c.index)); }, nullptr},
      {"", "span2", [](const C& c) { return c.cfg.SensorHasGasSelection(c.index); },
       [](const C& c) { return V(c.cfg.GetSensorSpan2Text(c.index)); }, nullptr},
      SensorRow<C>("measurement_gas"),
      SensorRow<C>("calibration_gas"),
      SensorRow<C>("last_cal"),
      SensorRow<C>("last_bump"),
  });
  return table;
}

const TemplateItemTable<TemplateRecordDecoder::SensorDecoding>& Gx920TemplateTable::SensorDecoding() {
  static const TemplateItemTable<TemplateRecordDecoder::SensorDecoding> table([] {
    const auto& shared = TemplateRecordDecoder::SensorTable();
    auto rows = shared.Rows();
    rows.push_back({"", "stel alarm", nullptr, nullptr, shared.Find("", "stel_alarm")->loader});
    rows.push_back({"", "three_point_cal", nullptr, nullptr, nullptr});
    return rows;
  }());
  return table;
}
