#pragma once

#include "utils/kivrel/template_item_table.h"

class CDlgRQ130;
class CDlgRQ130Cfg;
class MultiGas;

// What the RQ130 template's rows read and set: the view, its configuration page and the model
// object of the instrument; index is the sensor page being written.
struct Rq130TemplateContext {
  CDlgRQ130& view;
  CDlgRQ130Cfg& cfg;
  MultiGas& product;
  int index = 0;
};

// The RQ130 template as item tables: the identity of `private` and the settings of `public`'s
// general, hardware and alarm sections (in file order), and the items of one sensor page.
// Sensors and user gases are read back through TemplateRecordDecoder.
class Rq130TemplateTable {
 public:
  static const TemplateItemTable<Rq130TemplateContext>& Settings();
  static const TemplateItemTable<Rq130TemplateContext>& Sensor();
};
