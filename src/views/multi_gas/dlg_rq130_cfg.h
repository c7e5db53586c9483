#pragma once

#include <string>

#include "views/multi_gas/multi_gas_cfg_page.h"

// The configuration page of the RQ130 view: the pumped multi-gas page without users, man-down,
// vibrator, LCD auto flip, inert O2 mode or policy checks, and with up to three sensor pages on
// its inner tab (no summary, no factory page). The sensor pages take layout model 8 with the
// instrument id as their variant.
class CDlgRQ130Cfg : public CMultiGasCfgPage {
 public:
  static constexpr int kSensorPages = 3;
  static constexpr int kSensorLayoutModel = 8;
  static Traits RQ130Traits();

  explicit CDlgRQ130Cfg(QWidget* parent = nullptr);

  // The identity edits one by one (a template's texts): 1043, 1038, 1012, 1015.
  void SetDeviceNameText(const QString& text);
  void SetDeviceModelText(const QString& text);
  void SetSerialNumberText(const QString& text);
  void SetFirmwareVersionText(const QString& text);

  // Both device-time pickers from a template's "yyyy-mm-dd hh:mm:ss"; a text too short for a
  // field, or one that gives no valid moment, leaves them.
  void SetDeviceTimeText(const std::string& text);

  // Password, the heartbeat interval while it is offered, the datalog interval while its group
  // shows, the wireless channel and every sensor page in use, each whatever the others gave.
  bool ValidateAll() override;

 private:
  void SetEditText(int id, const QString& text);
};
