/*
 * Builds the item tables that tie the keys of a GX900 template to the configuration page. A row
 * holds a section, a key, a condition for writing it, a function that gives its text and a loader
 * that puts a loaded text back on the page; a null condition means the item is written without a
 * test. The rows keep no instrument state: view, page, model object and index come in with the
 * context on each call. The order of the rows is the order of the items in the file, so moving a
 * row changes what is written.
 */
#include "views/multi_gas/gx900_template_table.h"

#include <vector>

#include "model/multi_gas/multi_gas.h"
#include "protocol/instrument_id.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx900_cfg.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/multi_gas/multi_gas_template_rows.h"
#include "views/template_file.h"

namespace {

using C = Gx900TemplateContext;
using Row = TemplateItemRow<C>;
using multi_gas_template_rows::IdentityRows;
using multi_gas_template_rows::Join;
using multi_gas_template_rows::LowByte;
using multi_gas_template_rows::N;
using multi_gas_template_rows::PageRow;
using multi_gas_template_rows::PumpedLoggingRows;
using multi_gas_template_rows::PumpedStartRows;
using multi_gas_template_rows::Q;
using multi_gas_template_rows::SensorGasAndDateRows;
using multi_gas_template_rows::SensorLeadRows;
using multi_gas_template_rows::SensorRow;
using multi_gas_template_rows::V;

// Rows that need nothing special for this instrument come from the common helper. The call must
// stay qualified, because plain Row in this namespace is the alias for the row type.
Row Shared(const char* section, std::string_view key) { return multi_gas_template_rows::Row<C>(section, key); }

// Condition of the four policy items; it is asked at write time, so one static table serves
// instruments with and without a policy.
bool HasPolicy(const C& c) { return c.product.IsPolicySupported(); }

// A sensor page's O2 STEL and TWA limits go into the template whenever the instrument runs
// them in inert mode, else only while the page offers them.
bool InertO2Limits(const C& c) {
  // Three things must hold together: an O2 sensor at the index, the feature bit, and the inert box
  // enabled. In CMultiGasCfgPage the last call tells whether the box can be used, not whether it
  // is checked.
  return c.cfg.IsSensorO2(c.index) && c.product.IsFeatureBit200Set() && c.cfg.IsInertO2ModeEnabled();
}

// The result of SensorPageAt is dereferenced at once, so the context's index must name an existing
// sensor page before a sensor row is written.
const SensorPage& Page(const C& c) { return *c.cfg.SensorPageAt(c.index); }

// The user items that lead `private`.
std::vector<Row> UserRows() {
  // Only the first userid row carries a loader; the repeated one is there for writing. The loaders
  // use the comma operator to run the setter and then report true, which marks the item as
  // accepted.
  return {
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
  };
}

// The inert O2 mode, between the startup features and the logging items of `public/general`.
Row InertRow() {
  return {"public/general", "inert",
          [](const C& c) {
            // The feature word must have been read before its bit means anything, so the read test
            // comes first.
            return c.product.IsFeatureRead() && c.product.IsFeatureBit200Set() && c.cfg.IsInertO2ModeEnabled();
          },
          [](const C& c) { return V(c.cfg.GetInertO2Mode()); },
          [](C& c, const std::string& v) {
            // An instrument without the bit still accepts the item, so a template from another
            // unit loads without an error and the page stays as it is.
            if (!c.product.IsFeatureBit200Set()) return true;
            // The box has to be shown first: SetInertO2Mode returns without doing anything while
            // the box is hidden or disabled.
            c.cfg.ShowInertO2ModeBox(true);
            return c.cfg.SetInertO2Mode(N(v)), true;
          }};
}

// The settings of `public`'s other sections and the summary's `sensor_apply`, in file order.
std::vector<Row> DeviceRows() {
  // Keys with their own lambdas use setters of this page. The Apply setters take a number and
  // check it, while the time fields take the loaded text as it is and leave its range to the
  // page's checks.
  return {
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
      Shared("public/alarm", "vibrator"),
      {"public/alarm", "mandown_alarm", nullptr, [](const C& c) { return V(c.cfg.GetManDownText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyManDownValue(N(v)), true; }},
      {"public/alarm", "motionless_time", nullptr, [](const C& c) { return V(c.cfg.GetMotionlessTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetMotionlessTimeText(Q(v)), true; }},
      {"public/alarm", "warning_time", nullptr, [](const C& c) { return V(c.cfg.GetWarningTimeText()); },
       [](C& c, const std::string& v) { return c.cfg.SetWarningTimeText(Q(v)), true; }},
      Shared("public/alarm", "confidence_interval"),
      {"public/alarm", "sensitivity", nullptr, [](const C& c) { return V(c.cfg.GetManDownSensitivityText()); },
       [](C& c, const std::string& v) { return c.cfg.ApplyManDownSensitivityValue(N(v)), true; }},

      PageRow<C>("public/policy", "must_bump", HasPolicy),
      PageRow<C>("public/policy", "bump_due", HasPolicy),
      PageRow<C>("public/policy", "must_calibration", HasPolicy),
      PageRow<C>("public/policy", "calibration_due", HasPolicy),

      {"public/threepoint", "enable_3point", [](const C& c) { return c.cfg.HasGasSelectionSensor(); },
       [](const C& c) { return V(c.cfg.IsThreePointCalEnabled()); },
       [](C& c, const std::string& v) { return c.cfg.SetThreePointCalAll(LowByte(v) != 0), true; }},

      PageRow<C>("public/sensor_summary/sensor_apply", "apply_sensor"),
      PageRow<C>("public/sensor_summary/sensor_apply", "apply_bump_interval"),
      PageRow<C>("public/sensor_summary/sensor_apply", "apply_calibration_interval"),
  };
}

// A sensor element's limits and spans after the low alarm.
std::vector<Row> SensorLimitRows() {
  // These rows have no section, because they describe one element of the sensor list picked by the
  // index. STEL and TWA pass either through the inert mode or through the page's own switch; the
  // second span is written only for a sensor that offers a gas selection.
  return {
      {"", "stel_alarm", [](const C& c) { return InertO2Limits(c) || c.cfg.IsSensorStelEnabled(c.index); },
       [](const C& c) { return V(Page(c).GetStelText()); }, nullptr},
      {"", "twa_alarm", [](const C& c) { return InertO2Limits(c) || c.cfg.IsSensorTwaEnabled(c.index); },
       [](const C& c) { return V(Page(c).GetTwaText()); }, nullptr},
      SensorRow<C>("span"),
      {"", "span2", [](const C& c) { return c.cfg.SensorHasGasSelection(c.index); },
       [](const C& c) { return V(c.cfg.GetSensorSpan2Text(c.index)); }, nullptr},
  };
}

}  // namespace

// The table is built on the first call and shared from then on, so the reference stays valid for
// the life of the program. The single rows in braces are one-element lists, which place the device
// time and the inert mode between the common groups.
const TemplateItemTable<C>& Gx900TemplateTable::Settings() {
  static const TemplateItemTable<C> table(Join<C>({UserRows(), IdentityRows<C>(), {PageRow<C>("public/general", "device_time")},
                                                   PumpedStartRows<C>(), {InertRow()}, PumpedLoggingRows<C>(),
                                                   DeviceRows()}));
  return table;
}

const TemplateItemTable<C>& Gx900TemplateTable::SummaryRow() { return multi_gas_template_rows::SummaryRowTable<C>(); }

// Lead rows, limits, then gas and dates: the joined order is the order inside a sensor element.
// Set the context's index before each page is written.
const TemplateItemTable<C>& Gx900TemplateTable::Sensor() {
  static const TemplateItemTable<C> table(Join<C>({SensorLeadRows<C>(), SensorLimitRows(), SensorGasAndDateRows<C>()}));
  return table;
}
