#pragma once

#include <cstdint>

#include "utils/kivrel/template_item_table.h"
#include "utils/kivrel/template_record_decoder.h"

class CDlgGX920;
class CDlgGX920Cfg;
class MulDiffuGas;

// What the diffusion template's rows read and set: the view, its configuration page and the
// model object of the instrument; index is the sensor page or summary row being written.
struct Gx920TemplateContext {
  CDlgGX920& view;
  CDlgGX920Cfg& cfg;
  MulDiffuGas& product;
  int index = 0;
};

// The diffusion template as item tables: the settings of `private` and of `public`'s general,
// hardware, alarm and policy sections and the summary's `sensor_apply` (in file order), the items
// of one summary row and of one sensor page. Sensors, summary rows and user gases are read back
// through TemplateRecordDecoder.
class Gx920TemplateTable {
 public:
  static const TemplateItemTable<Gx920TemplateContext>& Settings();
  static const TemplateItemTable<Gx920TemplateContext>& SummaryRow();
  static const TemplateItemTable<Gx920TemplateContext>& Sensor();
  // The shared sensor decoding with this family's keys: "stel alarm" (with a blank) as the STEL
  // limit, and the 3-point text, which is written but not read back.
  static const TemplateItemTable<TemplateRecordDecoder::SensorDecoding>& SensorDecoding();
  // Summary rows stand in the files of instrument ids with bit 1 set.
  static bool HasSummaryRows(std::uint32_t instrumentId) { return (instrumentId & 0x2) != 0; }
};
