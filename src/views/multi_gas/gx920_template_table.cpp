/*
 * Builds the item tables of the diffusion template from rows shared with the pumped instruments
 * and rows of its own. Conditions decide whether an item is written, and they look at the intra
 * mode setting, the instrument family and what has been read from the instrument. Loaders do not
 * rely on those conditions: one that depends on the instrument tests it again and still reports
 * the item as accepted. A key may stand in several rows, so the file can carry it at different
 * places, with one row holding the loader. The sensor decoding extends the shared one by the keys
 * peculiar to this family.
 */
#include "views/multi_gas/gx920_template_table.h"

#include <vector>

#include "model/diffusion/mul_diffu_gas.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/multi_gas/dlg_gx920.h"
#include "views/multi_gas/dlg_gx920_cfg.h"
#include "views/multi_gas/multi_gas_template_rows.h"

namespace {

using C = Gx920TemplateContext;
using Row = TemplateItemRow<C>;
using multi_gas_template_rows::IdentityRows;
using multi_gas_template_rows::Join;
using multi_gas_template_rows::N;
using multi_gas_template_rows::PageRow;
using multi_gas_template_rows::Q;
using multi_gas_template_rows::SensorGasAndDateRows;
using multi_gas_template_rows::SensorLeadRows;
using multi_gas_template_rows::SensorRow;
using multi_gas_template_rows::V;

// Taken from the view's settings at each write, so a changed setting takes effect without building
// the table again.
bool IntraMode(const C& c) { return c.view.GetSettings().gx920IntraMode; }
bool Family22(const C& c) { return c.cfg.GetFamily() == CDlgGX920Cfg::kFamily22; }
// With a single language there is nothing to choose, so neither writing nor loading touches the
// list below two entries.
bool SeveralLanguages(const C& c) { return c.product.GetSupportedLanguages().size() >= 2; }
// Asks whether the policy has been read, so policy items never go out with values the instrument
// did not supply.
bool HasPolicy(const C& c) { return c.product.IsPolicyRead(); }

// A named function because two rows write the same switch and must give the same text.
std::string DiagnosticText(const C& c) { return TemplateItems::Int(c.cfg.GetDiagnosticEnable()); }

// The user items that lead `private`.
std::vector<Row> UserRows() {
  return {
      Row{"private", "username", [](const C& c) { return c.product.IsCurrentUserRead(); },
          [](const C& c) { return V(c.cfg.GetDeviceUserNameText()); },
          [](C& c, const std::string& v) { return c.cfg.SetDeviceUserNameText(Q(v)), true; }},
  };
}

// The settings of `public`'s sections and the summary's `sensor_apply`, in file order.
std::vector<Row> PublicRows() {
  // Several loaders keep only the low byte of the number, so 257 acts as 1 and 256 as 0. The two
  // datalog_interval rows exclude each other: the intra mode uses the first, family 22 outside
  // that mode the second, and any other instrument writes neither.
  return {
      PageRow<C>("public/general", "device_time"),
      {"public/general", "sync_time", nullptr, [](const C& c) { return V(c.cfg.GetSyncTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetSyncTime(N(v) & 0xFF), true; }},
      PageRow<C>("public/general", "password"),
      {"public/general", "zero_startup", nullptr, [](const C& c) { return V(c.cfg.GetZeroCalOnStartup()); },
       [](C& c, const std::string& v) { return c.cfg.SetZeroCalOnStartup(N(v) & 0xFF), true; }},
      {"public/general", "fast_startup", nullptr, [](const C& c) { return V(c.cfg.GetFastStartup()); },
       [](C& c, const std::string& v) { return c.cfg.SetFastStartup(N(v) & 0xFF), true; }},
      {"public/general", "diagnostic_enable", nullptr, DiagnosticText,
       [](C& c, const std::string& v) { return c.cfg.SetDiagnosticEnable(N(v) & 0xFF), true; }},
      PageRow<C>("public/general", "datalog_interval", IntraMode),
      // The intra mode writes the diagnostic switch a second time.
      {"public/general", "diagnostic_enable", IntraMode, DiagnosticText, nullptr},
      PageRow<C>("public/general", "time_format", IntraMode),
      {"public/general", "datalog_interval", [](const C& c) { return !IntraMode(c) && Family22(c); },
       [](const C& c) { return V(c.cfg.GetDatalogIntervalText()); }, nullptr},

      PageRow<C>("public/hardware", "backlight"),
      PageRow<C>("public/hardware", "lcd_contrast"),
      // The row of the language, not its id.
      {"public/hardware", "language", SeveralLanguages,
       [](const C& c) { return TemplateItems::Int(c.cfg.GetLanguageIndex()); },
       [](C& c, const std::string& v) {
         // The condition of the row governs writing, so the loader asks again. A row number
         // outside the list is ignored by SelectLanguageIndex and the present choice stays.
         if (SeveralLanguages(c)) c.cfg.SelectLanguageIndex(N(v));
         return true;
       }},
      PageRow<C>("public/hardware", "temperature_unit", IntraMode),
      // Items of the pumped detectors' controls, which this page has not: accepted and left.
      {"public/hardware", "pump_speed", nullptr, nullptr, nullptr},
      {"public/hardware", "lcd_auto_rotate", nullptr, nullptr, nullptr},

      {"public/alarm", "confidence_interval", [](const C& c) { return c.product.IsConfidenceLedIntervalRead(); },
       [](const C& c) { return V(c.cfg.GetConfidenceIntervalText()); },
       [](C& c, const std::string& v) {
         // Without an interval read from the instrument the loaded text is dropped, but the item
         // still counts as accepted.
         if (c.product.IsConfidenceLedIntervalRead()) c.cfg.SetConfidenceIntervalText(Q(v));
         return true;
       }},
      // Family 22 has no alarm mode to show: its item is accepted and left.
      {"public/alarm", "alarm_mode", nullptr, [](const C& c) { return V(c.cfg.GetAlarmModeText()); },
       [](C& c, const std::string& v) {
         if (!Family22(c)) c.cfg.ApplyAlarmModeValue(N(v));
         return true;
       }},
      PageRow<C>("public/alarm", "buzzer"),
      PageRow<C>("public/alarm", "led"),
      PageRow<C>("public/alarm", "vibrator"),

      PageRow<C>("public/policy", "must_bump", HasPolicy),
      PageRow<C>("public/policy", "bump_due", HasPolicy),
      PageRow<C>("public/policy", "must_calibration", HasPolicy),
      PageRow<C>("public/policy", "calibration_due", HasPolicy),

      PageRow<C>("public/sensor_summary/sensor_apply", "apply_sensor"),
      PageRow<C>("public/sensor_summary/sensor_apply", "apply_bump_interval"),
      PageRow<C>("public/sensor_summary/sensor_apply", "apply_calibration_interval"),
  };
}

// A sensor element's limits and spans after the low alarm.
std::vector<Row> SensorLimitRows() {
  // The same edit is written under two keys, three_point_cal and span2, both only for sensors with
  // a gas selection. The two rows must keep the same condition and getter, or the file would
  // contradict itself.
  return {
      SensorRow<C>("stel_alarm"),
      SensorRow<C>("twa_alarm"),
      SensorRow<C>("span"),
      // The 3-point text is the second span's edit; it is not read back.
      {"", "three_point_cal", [](const C& c) { return c.cfg.SensorHasGasSelection(c.index); },
       [](const C& c) { return V(c.cfg.GetSensorSpan2Text(c.index)); }, nullptr},
      {"", "span2", [](const C& c) { return c.cfg.SensorHasGasSelection(c.index); },
       [](const C& c) { return V(c.cfg.GetSensorSpan2Text(c.index)); }, nullptr},
  };
}

}  // namespace

// Built once on the first call and shared afterwards. Unlike the GX900 table, the device time
// comes from PublicRows and needs no row of its own in the join.
const TemplateItemTable<C>& Gx920TemplateTable::Settings() {
  static const TemplateItemTable<C> table(Join<C>({UserRows(), IdentityRows<C>(), PublicRows()}));
  return table;
}

const TemplateItemTable<C>& Gx920TemplateTable::SummaryRow() { return multi_gas_template_rows::SummaryRowTable<C>(); }

// The context's index selects the page these rows read; the limits stand between the common lead
// rows and the gas and date rows.
const TemplateItemTable<C>& Gx920TemplateTable::Sensor() {
  static const TemplateItemTable<C> table(Join<C>({SensorLeadRows<C>(), SensorLimitRows(), SensorGasAndDateRows<C>()}));
  return table;
}

// The lambda runs once, when the static table is first needed, and its vector becomes the table's
// content.
const TemplateItemTable<TemplateRecordDecoder::SensorDecoding>& Gx920TemplateTable::SensorDecoding() {
  static const TemplateItemTable<TemplateRecordDecoder::SensorDecoding> table([] {
    const auto& shared = TemplateRecordDecoder::SensorTable();
    // A copy, since auto drops the reference: the additions below must not reach the shared table
    // that other instruments use.
    auto rows = shared.Rows();
    // Borrows the loader of the regular key, so both spellings set the same limit. The shared
    // table must keep its stel_alarm row, as the result of Find is used without a test.
    rows.push_back({"", "stel alarm", nullptr, nullptr, shared.Find("", "stel_alarm")->loader});
    // Known but without a loader, so the key is recognised and its value goes nowhere.
    rows.push_back({"", "three_point_cal", nullptr, nullptr, nullptr});
    return rows;
  }());
  return table;
}
