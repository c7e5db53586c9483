#pragma once

#include "views/pages/dlg_single_gas_events.h"

// A page of the GX600 view: its Alarm page (layouts 0 and 3) or its Bump/Calibration page
// (layout 1).
class CDlgGX600DeviceEvents : public CDlgSingleGasEvents {
  Q_OBJECT

 public:
  using CDlgSingleGasEvents::CDlgSingleGasEvents;

  void SetUserName(std::string_view name) override { StoreUserName(name); }
};
