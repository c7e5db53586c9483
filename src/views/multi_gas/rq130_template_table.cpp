/*
 * Lists the items of an instrument's configuration template as rows that pair a section and key
 * with functions to read and set the value. The rows keep no view or model of their own: each
 * function works on the context passed to it, so one table serves every view. Settings joins four
 * groups of rows into one table, and Sensor holds the rows for a single sensor page.
 */
#include "views/multi_gas/rq130_template_table.h"

#include <vector>

#include "model/multi_gas/multi_gas.h"
#include "views/multi_gas/dlg_rq130.h"
#include "views/multi_gas/dlg_rq130_cfg.h"
#include "views/multi_gas/multi_gas_template_rows.h"

namespace {

using C = Rq130TemplateContext;
using Row = TemplateItemRow<C>;
using multi_gas_template_rows::Join;
using multi_gas_template_rows::PumpedLoggingRows;
using multi_gas_template_rows::PumpedStartRows;
using multi_gas_template_rows::Q;
using multi_gas_template_rows::V;

// Fixes the context type so that DeviceRows can name a row by section and key alone. What such a
// row reads and sets is defined in multi_gas_template_rows, so a change there reaches this table
// too.
Row Shared(const char* section, std::string_view key) { return multi_gas_template_rows::Row<C>(section, key); }

// The identity of `private` and the device time.
std::vector<Row> IdentityRows() {
  // Each setter ends in a comma expression: the page's setter runs first, then the lambda returns
  // true whatever the text was. product_id has no getter and shares its setter with model, so both
  // keys land in the same page field.
  return {
      // The identity describes the source instrument: a load applies it only from the public
      // sections, where the save never writes it.
      Row{"private", "device", nullptr, [](const C& c) { return V(c.cfg.GetDeviceNameText()); },
          [](C& c, const std::string& v) { return c.cfg.SetDeviceNameText(Q(v)), true; }},
      {"private", "product_id", nullptr, nullptr,
       [](C& c, const std::string& v) { return c.cfg.SetDeviceModelText(Q(v)), true; }},
      {"private", "model", nullptr, [](const C& c) { return V(c.cfg.GetModelText()); },
       [](C& c, const std::string& v) { return c.cfg.SetDeviceModelText(Q(v)), true; }},
      {"private", "sn", nullptr, [](const C& c) { return V(c.cfg.GetSerialNumberText()); },
       [](C& c, const std::string& v) { return c.cfg.SetSerialNumberText(Q(v)), true; }},
      {"private", "version", nullptr, [](const C& c) { return V(c.cfg.GetFirmwareVersionText()); },
       [](C& c, const std::string& v) { return c.cfg.SetFirmwareVersionText(Q(v)), true; }},

      {"public/general", "device_time", nullptr, [](const C& c) { return V(c.cfg.GetDeviceTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetDeviceTimeText(v), true; }},
  };
}

// The hardware and alarm items.
std::vector<Row> DeviceRows() {
  return {
      Shared("public/hardware", "temperature_unit"),
      Shared("public/hardware", "pump_speed"),
      Shared("public/hardware", "backlight"),
      Shared("public/hardware", "lcd_contrast"),
      Shared("public/hardware", "language"),
      Shared("public/hardware", "wireless_type"),
      Shared("public/hardware", "wireless_channel"),

      // The heartbeat interval leads the alarm items.
      Shared("public/alarm", "confidence_interval"),
      Shared("public/alarm", "alarm_mode"),
      Shared("public/alarm", "buzzer"),
      Shared("public/alarm", "led"),
  };
}

}  // namespace

// The table is built on the first call and then kept, so the returned reference stays valid and
// later calls cost nothing.
const TemplateItemTable<C>& Rq130TemplateTable::Settings() {
  // The order of the groups is the order of the rows in the table; a new group has to be placed
  // where its items belong in the file.
  static const TemplateItemTable<C> table(
      Join<C>({IdentityRows(), PumpedStartRows<C>(), PumpedLoggingRows<C>(), DeviceRows()}));
  return table;
}

const TemplateItemTable<C>& Rq130TemplateTable::Sensor() {
  using multi_gas_template_rows::SensorRow;
  // These rows name no page themselves; the context's index says which sensor page is meant, so it
  // has to be set before the table is used for a page.
  static const TemplateItemTable<C> table({
      SensorRow<C>("install_index"), SensorRow<C>("parent_sensor_id"), SensorRow<C>("sensor_id"),
      SensorRow<C>("bump_interval"), SensorRow<C>("cal_interval"),   SensorRow<C>("real_range"),
      SensorRow<C>("range"),         SensorRow<C>("measurement_unit"), SensorRow<C>("high_alarm"),
      SensorRow<C>("low_alarm"),     SensorRow<C>("stel_alarm"),     SensorRow<C>("twa_alarm"),
      SensorRow<C>("span"),          SensorRow<C>("measurement_gas"), SensorRow<C>("calibration_gas"),
      SensorRow<C>("last_cal"),      SensorRow<C>("last_bump"),
  });
  return table;
}
