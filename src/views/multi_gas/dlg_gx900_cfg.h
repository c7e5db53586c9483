#pragma once

#include "views/multi_gas/multi_gas_cfg_page.h"

// The configuration page of the pumped multi-gas view: six sensor pages, the summary, users of
// product model 11 and the language combo by language id. In factory mode (tests inject it) a
// factory data page leads the sensor tab.
class CDlgGX900Cfg : public CMultiGasCfgPage {
 public:
  static Traits GX900Traits(bool factoryMode);

  explicit CDlgGX900Cfg(QWidget* parent = nullptr);
  CDlgGX900Cfg(QWidget* parent, bool factoryMode);
};
