#pragma once

#include "utils/kivrel/template_item_table.h"

class CDlgGX680;
class CDlgGX680Cfg;
class PidGas;

// What the GX680 template's rows read and set: the view, its configuration page and the model
// object of the instrument; gasEnable is the loaded file's gas_enable (-1 until it was read).
struct Gx680TemplateContext {
  CDlgGX680& view;
  CDlgGX680Cfg& cfg;
  PidGas& product;
  int gasEnable = -1;
};

// The GX680 template as an item table: `private`, then `public`'s general, hardware, alarm,
// measurement and sensor sections, in file order. A loaded key applies in whichever of these
// sections it stands. The user gases are the decoder's user-gas rows without 11.7 and lel.
class Gx680TemplateTable {
 public:
  static constexpr int kNotForThisDeviceText = 297;
  static const TemplateItemTable<Gx680TemplateContext>& Settings();
  // The keys of a user gas item, in the order they are written.
  static const char* const kUserGasKeys[10];
};
