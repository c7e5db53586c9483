/*
 * Maps the keys of a configuration template to the page and product values behind them, in both
 * directions. A row names its section and key, then gives an optional condition, a function that
 * turns the current value into text and an optional loader that applies a text. The rows keep no
 * state: the view, page and product come in through the context passed to each function. The order
 * of loading matters for the gases, because their loader asks the view for the user-gas flag that
 * an earlier item sets.
 */
#include "views/multi_gas/gx680_template_table.h"

#include <QComboBox>

#include "model/pid/pid_gas.h"
#include "views/multi_gas/dlg_gx680.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "views/template_file.h"

namespace {

using C = Gx680TemplateContext;
using Row = TemplateItemRow<C>;

// V and Q are a pair: a page text saved through V has to be loaded through Q, or the two sides
// stop matching.
std::string V(const QString& text) { return TemplateFile::ToValue(text); }
QString Q(const std::string& value) { return TemplateFile::FromValue(value); }
// Loaders of numeric items read the text through N, even where the save side writes the text of a
// control through V.
int N(const std::string& value) { return TemplateItems::ToInt(value); }
// The wide parameter keeps a 32-bit id positive: 0x80000000 is written as 2147483648.
std::string I(long long value) { return TemplateItems::Int(value); }

// The template's flag must match the instrument: user gases cannot fill an instrument without
// them, nor the other way round. The flag is taken either way; a missing user_gas then ends the
// load with its errors.
bool LoadUserGasEnable(C& c, const std::string& value) {
  // Only the exact text "false" clears the flag; an empty text or "0" counts as true. The save
  // side writes just "true" or "false".
  const bool flag = value != "false";
  c.view.SetUserGasEnabled(flag);
  // With "true" and an instrument whose custom gases were not read, the view's flag is already set
  // when this returns false.
  return flag == c.product.IsCustomGasRead();
}

// The product id describes the source instrument, which the header has already matched.
bool LogOnly(C&, const std::string& value) {
  // The key is spelled out because a loader receives only the value.
  TemplateItems::LogUndefined("product_id", value);
  return true;
}

// Held back while the template's user gases are still to come; else selected at once.
template <bool kMeasurement>
bool LoadGas(C& c, const std::string& value) {
  // The id is cut to 16 bits, so 65537 would become 1.
  const auto gas = static_cast<std::uint16_t>(N(value));
  if (c.view.IsUserGasEnabled()) {
    // The two gases are held separately, and the template argument picks the setter at compile
    // time. The view's flag must be loaded before this item, or the gas goes down the wrong
    // branch.
    kMeasurement ? c.cfg.SetTemplateMeasurementGasId(gas) : c.cfg.SetTemplateCalibrationGasId(gas);
  } else {
    // With the flag off, the page may still list user gases from the instrument, and the selection
    // is told whether it does.
    const bool withUserGases = c.cfg.GetUserGasCount() > 0;
    kMeasurement ? c.cfg.SelectMeasurementGas(gas, withUserGases) : c.cfg.SelectCalibrationGas(gas, withUserGases);
  }
  // The view is told in both cases, held back or selected, always with page index 0.
  c.view.OnSensorGasChosen(0, kMeasurement, gas, c.cfg.GetInstrumentId());
  return true;
}

// Gives the row of the unit combo, not its text, to match the loader, which selects by index. The
// result is -1 when the combo is missing and also when no row is selected.
int UnitRow(const C& c) {
  const auto* unit = c.cfg.findChild<QComboBox*>(QStringLiteral("1216"));
  return unit != nullptr ? unit->currentIndex() : -1;
}

// Decided by the product's first wireless entry and not by what the page shows. Type 4 or 6 gives
// true; type 5, for instance, gives false.
bool ChannelWritten(const C& c) {
  const std::uint8_t type = c.product.GetWirelessModuleEntry(0);
  return type == 4 || type == 6;
}

// Shared by the gas_enable value and the condition of both gas rows, so a saved 1 goes together
// with the two gases and a saved 0 with their absence.
bool GasSelection(const C& c) { return c.cfg.IsGasSelectionEnabled(); }

}  // namespace

// These texts are the names used in template files, so a changed spelling would no longer match
// files already saved. The array size is fixed at ten and has to agree with the declaration in the
// class.
const char* const Gx680TemplateTable::kUserGasKeys[10] = {"id",   "name", "mw",  "10.6", "9.8",
                                                          "high", "low",  "twa", "stel", "span"};

// Most loaders call a setter and then yield true through the comma operator, so they cannot stop a
// load, whatever the value was. LoadUserGasEnable is the one loader here that can return false.
// Rows with a null loader, such as device, model, sn, version and device_time, have a value to
// save but nothing to apply.
const TemplateItemTable<C>& Gx680TemplateTable::Settings() {
  // Built on the first call and shared by later ones, which works because the lambdas capture
  // nothing. The calibration and bump rows depend on HasWideIntervals and mask their value to 16
  // bits, so -1 would be written as 65535. The user_name and site_id rows depend on support for a
  // current user, and both temperature rows on the unit being shown.
  static const TemplateItemTable<C> table({
      Row{"private", "device", nullptr, [](const C& c) { return V(c.cfg.GetDeviceNameText()); }, nullptr},
      {"private", "product_id", nullptr, [](const C& c) { return I(c.product.GetInstrumentId()); }, LogOnly},
      {"private", "model", nullptr, [](const C& c) { return V(c.cfg.GetModelText()); }, nullptr},
      {"private", "sn", nullptr, [](const C& c) { return V(c.cfg.GetSerialNumberText()); }, nullptr},
      {"private", "version", nullptr, [](const C& c) { return V(c.cfg.GetFirmwareVersionText()); }, nullptr},
      {"private", "user_gas_enable", nullptr,
       [](const C& c) { return std::string(c.product.IsCustomGasRead() ? "true" : "false"); }, LoadUserGasEnable},

      {"public/general", "device_time", nullptr, [](const C& c) { return V(c.cfg.GetDeviceTimeText()); }, nullptr},
      {"public/general", "sync_time", nullptr, [](const C& c) { return I(c.cfg.IsSyncTime() ? 1 : 0); },
       [](C& c, const std::string& v) { return c.cfg.SetSyncTime(N(v)), true; }},
      {"public/general", "password", nullptr, [](const C& c) { return V(c.cfg.GetPasswordText()); },
       [](C& c, const std::string& v) { return c.cfg.SetPasswordText(Q(v)), true; }},
      {"public/general", "diagnostic_enable", nullptr, [](const C& c) { return I(c.cfg.GetDiagnosticEnable()); },
       [](C& c, const std::string& v) { return c.cfg.SetDiagnosticEnable(N(v)), true; }},
      {"public/general", "datalog_interval", nullptr, [](const C& c) { return V(c.cfg.GetDatalogIntervalText()); },
       [](C& c, const std::string& v) { return c.cfg.SetDatalogIntervalText(Q(v)), true; }},
      {"public/general", "fast_startup", nullptr, [](const C& c) { return V(c.cfg.GetFastStartupText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyFastStartupValue(N(v)), true; }},

      {"public/hardware", "user_name", [](const C& c) { return c.product.IsCurrentUserSupported(); },
       [](const C& c) { return V(c.cfg.GetUserId()); },
       [](C& c, const std::string& v) { return c.cfg.SetUserId(Q(v).toStdString()), true; }},
      {"public/hardware", "site_id", [](const C& c) { return c.product.IsCurrentUserSupported(); },
       [](const C& c) { return V(c.cfg.GetSiteId()); },
       [](C& c, const std::string& v) { return c.cfg.SetSiteId(Q(v).toStdString()), true; }},
      {"public/hardware", "pump_speed", nullptr, [](const C& c) { return V(c.cfg.GetPumpSpeedText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyPumpSpeedValue(N(v)), true; }},
      {"public/hardware", "backlight", nullptr, [](const C& c) { return V(c.cfg.GetBacklightText()); },
       [](C& c, const std::string& v) { return c.cfg.SetBacklightFromTemplate(N(v)), true; }},
      {"public/hardware", "lcd_contrast", nullptr, [](const C& c) { return V(c.cfg.GetLcdContrastText()); },
       [](C& c, const std::string& v) { return c.cfg.SetLcdContrast(N(v)), true; }},
      // The combo's row, as the instrument's own templates keep it.
      {"public/hardware", "language", nullptr, [](const C& c) { return V(c.cfg.GetLanguageText()); },
       [](C& c, const std::string& v) { return c.cfg.SetLanguageSelection(N(v)), true; }},
      {"public/hardware", "temperature_enable", [](const C& c) { return c.cfg.IsTemperatureUnitShown(); },
       [](const C& c) { return I(c.cfg.IsTemperatureUnitEnabled() ? 1 : 0); },
       [](C& c, const std::string& v) { return c.cfg.EnableTemperatureUnit(N(v) != 0), true; }},
      {"public/hardware", "temperature_unit", [](const C& c) { return c.cfg.IsTemperatureUnitShown(); },
       [](const C& c) { return V(c.cfg.GetTemperatureUnitText()); },
       [](C& c, const std::string& v) { return c.cfg.SetTemperatureUnitIndex(N(v)), true; }},
      {"public/hardware", "rolling_graph", nullptr, [](const C& c) { return V(c.cfg.GetRollingGraphText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyRollingGraphValue(N(v)), true; }},
      {"public/hardware", "comfort_beep", nullptr, [](const C& c) { return V(c.cfg.GetComfortBeepText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyComfortBeepValue(N(v)), true; }},
      {"public/hardware", "wireless_type", nullptr, [](const C& c) { return I(c.product.GetWirelessModuleEntry(0)); },
       [](C& c, const std::string& v) { return c.cfg.SelectWirelessModule(static_cast<std::uint8_t>(N(v))), true; }},
      {"public/hardware", "wireless_channel", ChannelWritten,
       [](const C& c) { return V(c.cfg.GetWirelessChannelText()); },
       [](C& c, const std::string& v) { return c.cfg.SelectWirelessChannel(static_cast<std::uint8_t>(N(v))), true; }},

      {"public/alarm", "alarm_setting", nullptr, [](const C& c) { return V(c.cfg.GetAlarmSettingText()); },
       [](C& c, const std::string& v) { return c.cfg.SetAlarmSettingIndex(N(v)), true; }},
      {"public/alarm", "alarm_mode", nullptr, [](const C& c) { return V(c.cfg.GetAlarmModeText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyAlarmModeValue(N(v)), true; }},
      {"public/alarm", "mandown_alarm", nullptr, [](const C& c) { return V(c.cfg.GetManDownAlarmText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyManDownAlarmValue(N(v)), true; }},
      {"public/alarm", "motionless_time", nullptr, [](const C& c) { return V(c.cfg.GetMotionlessTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetMotionlessTimeText(Q(v)), true; }},
      {"public/alarm", "warning_time", nullptr, [](const C& c) { return V(c.cfg.GetWarningTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetWarningTimeText(Q(v)), true; }},
      {"public/alarm", "sensitivity", nullptr, [](const C& c) { return V(c.cfg.GetSensitivityText()); },
       [](C& c, const std::string& v) { return c.cfg.SetSensitivityValue(N(v)), true; }},

      {"public/measurement", "measurement_unit", nullptr, [](const C& c) { return I(UnitRow(c)); },
       [](C& c, const std::string& v) { return c.cfg.SelectConcentrationUnitIndex(N(v)), true; }},
      {"public/measurement", "gas_enable", nullptr, [](const C& c) { return I(GasSelection(c) ? 1 : 0); },
       [](C& c, const std::string& v) {
         // The number is kept in the context as it was read, while the page only learns whether it
         // is non-zero: 2 stays 2 here and enables the selection just as 1 does.
         c.gasEnable = N(v);
         return c.cfg.EnableGasSelection(c.gasEnable != 0), true;
       }},
      {"public/measurement", "calibration_gas", GasSelection, [](const C& c) { return V(c.cfg.GetCalibrationGasText()); },
       LoadGas<false>},
      {"public/measurement", "measurement_gas", GasSelection, [](const C& c) { return V(c.cfg.GetMeasurementGasText()); },
       LoadGas<true>},

      {"public/sensor", "range", nullptr, [](const C& c) { return V(c.cfg.GetRangeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetRangeText(Q(v)), true; }},
      {"public/sensor", "high_alarm", nullptr, [](const C& c) { return V(c.cfg.GetHighAlarmText()); },
       [](C& c, const std::string& v) { return c.cfg.SetHighAlarmText(Q(v)), true; }},
      {"public/sensor", "low_alarm", nullptr, [](const C& c) { return V(c.cfg.GetLowAlarmText()); },
       [](C& c, const std::string& v) { return c.cfg.SetLowAlarmText(Q(v)), true; }},
      {"public/sensor", "stel_alarm", nullptr, [](const C& c) { return V(c.cfg.GetStelAlarmText()); },
       [](C& c, const std::string& v) { return c.cfg.SetStelAlarmText(Q(v)), true; }},
      {"public/sensor", "twa_alarm", nullptr, [](const C& c) { return V(c.cfg.GetTwaAlarmText()); },
       [](C& c, const std::string& v) { return c.cfg.SetTwaAlarmText(Q(v)), true; }},
      {"public/sensor", "3-point_cal", nullptr, [](const C& c) { return V(c.cfg.GetThreePointCalibrationText()); },
       [](C& c, const std::string& v) { return c.cfg.SetThreePointCalibrationState(N(v)), true; }},
      {"public/sensor", "span", nullptr, [](const C& c) { return V(c.cfg.GetSpanText()); },
       [](C& c, const std::string& v) { return c.cfg.SetSpanText(Q(v)), true; }},
      {"public/sensor", "span2", nullptr, [](const C& c) { return V(c.cfg.GetSpan2Text()); },
       [](C& c, const std::string& v) { return c.cfg.SetSpan2Text(Q(v)), true; }},
      {"public/sensor", "calibration", [](const C& c) { return c.product.HasWideIntervals(); },
       [](const C& c) { return I(c.cfg.GetCalibrationInterval() & 0xFFFF); },
       [](C& c, const std::string& v) { return c.cfg.SetCalibrationInterval(N(v)), true; }},
      {"public/sensor", "bump", [](const C& c) { return c.product.HasWideIntervals(); },
       [](const C& c) { return I(c.cfg.GetBumpInterval() & 0xFFFF); },
       [](C& c, const std::string& v) { return c.cfg.SetBumpInterval(N(v)), true; }},
  });
  // The reference stays valid until the program ends, so callers may keep pointers to its rows.
  return table;
}
