#pragma once

#include "views/pages/dlg_single_gas_events.h"

// The GX610 view's Alarm page: layout 0 with Duration before Time, no user name, and a brief
// highlight of the list after a unit change.
class CDlgGX610DeviceAlarms : public CDlgSingleGasEvents {
  Q_OBJECT

 public:
  using CDlgSingleGasEvents::CDlgSingleGasEvents;
  // How long the list stays highlighted after a unit change.
  static constexpr int kFlashMs = 150;

  bool IsFlashing() const { return flashing_; }

 protected:
  bool DurationBeforeTime() const override { return true; }
  bool FiveColumnExport() const override { return true; }
  void AfterLoadEvents() override;

 private:
  bool flashing_ = false;
};
