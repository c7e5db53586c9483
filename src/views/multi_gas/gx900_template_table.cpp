#include "views/multi_gas/gx900_template_table.h"

#include "model/multi_gas/multi_gas.h"
#include "protocol/instrument_id.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx900_cfg.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/multi_gas/multi_gas_template_rows.h"
#include "views/template_file.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

using C = Gx900TemplateContext;
using Row = TemplateItemRow<C>;
using multi_gas_template_rows::N;
using multi_gas_template_rows::Q;
using multi_gas_template_rows::V;

Row Shared(const char* section, std::string_view key) { return multi_gas_template_rows::Row<C>(section, key); }

constexpr int kNotForThisDeviceText = 297;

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
      Shared("public/general", "sync_time"),
      Shared("public/general", "time_format"),
      Shared("public/general", "password"),
      Shared("public/general", "password_auth"),
      Shared("public/general", "fast_startup"),
      Shared("public/general", "zero_startup"),
      Shared("public/general", "stall_pump_startup"),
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
      Shared("public/general", "diagnostic_enable"),
      Shared("public/general", "rtd_enable"),
      Shared("public/general", "datalog_interval"),

      Shared("public/hardware", "temperature_unit"),
      Shared("public/hardware", "pump_speed"),
      Shared("public/hardware", "backlight"),
      {"public/hardware", "lcd_auto_rotate", nullptr, [](const C& c) { return V(c.cfg.GetLcdAutoFlipText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyLcdAutoFlipValue(N(v)), true; }},
      Shared("public/hardware", "lcd_contrast"),
      Shared("public/hardware", "language"),
      Shared("public/hardware", "wireless_type"),
      Shared("public/hardware", "wireless_channel"),

      Shared("public/alarm", "alarm_mode"),
      Shared("public/alarm", "buzzer"),
      Shared("public/alarm", "led"),
      {"public/alarm", "vibrator", nullptr, [](const C& c) { return V(c.cfg.GetVibratorText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyVibratorValue(N(v)), true; }},
      {"public/alarm", "mandown_alarm", nullptr, [](const C& c) { return V(c.cfg.GetManDownText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyManDownValue(N(v)), true; }},
      {"public/alarm", "motionless_time", nullptr, [](const C& c) { return V(c.cfg.GetMotionlessTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetMotionlessTimeText(Q(v)), true; }},
      {"public/alarm", "warning_time", nullptr, [](const C& c) { return V(c.cfg.GetWarningTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetWarningTimeText(Q(v)), true; }},
      Shared("public/alarm", "confidence_interval"),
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
  using multi_gas_template_rows::SensorRow;
  static const TemplateItemTable<C> table({
      SensorRow<C>("install_index"),
      SensorRow<C>("parent_sensor_id"),
      SensorRow<C>("sensor_id"),
      {"", "sensor_sn", nullptr, [](const C& c) { return V(Page(c).GetSensorSnText()); }, nullptr},
      SensorRow<C>("bump_interval"),
      SensorRow<C>("cal_interval"),
      SensorRow<C>("real_range"),
      SensorRow<C>("range"),
      SensorRow<C>("measurement_unit"),
      SensorRow<C>("high_alarm"),
      SensorRow<C>("low_alarm"),
      {"", "stel_alarm", [](const C& c) { return InertO2Limits(c) || c.cfg.IsSensorStelEnabled(c.index); },
       [](const C& c) { return V(Page(c).GetStelText()); }, nullptr},
      {"", "twa_alarm", [](const C& c) { return InertO2Limits(c) || c.cfg.IsSensorTwaEnabled(c.index); },
       [](const C& c) { return V(Page(c).GetTwaText()); }, nullptr},
      SensorRow<C>("span"),
      {"", "span2", [](const C& c) { return c.cfg.SensorHasGasSelection(c.index); },
       [](const C& c) { return V(c.cfg.GetSensorSpan2Text(c.index)); }, nullptr},
      SensorRow<C>("measurement_gas"),
      SensorRow<C>("calibration_gas"),
      SensorRow<C>("last_cal"),
      SensorRow<C>("last_bump"),
  });
  return table;
}
