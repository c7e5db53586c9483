#pragma once

#include "utils/kivrel/template_item_table.h"

class CDlgGX900;
class CDlgGX900Cfg;
class MultiGas;

// What the GX900 template's rows read and set: the view, its configuration page and the model
// object of the instrument; index is the sensor page or summary row being written.
struct Gx900TemplateContext {
  CDlgGX900& view;
  CDlgGX900Cfg& cfg;
  MultiGas& product;
  int index = 0;
};

// The GX900 template as item tables: the settings of `private` and of `public`'s general,
// hardware, alarm, policy and threepoint sections and the summary's `sensor_apply` (in file
// order), the items of one summary row and of one sensor page. Sensors, summary rows and user
// gases are read back through TemplateRecordDecoder.
class Gx900TemplateTable {
 public:
  static const TemplateItemTable<Gx900TemplateContext>& Settings();
  static const TemplateItemTable<Gx900TemplateContext>& SummaryRow();
  static const TemplateItemTable<Gx900TemplateContext>& Sensor();
};
