#pragma once

#include <QWidget>

#include <cstdint>
#include <string_view>

#include "datalog/datalog_alarm_record.h"
#include "datalog/datalog_bump_record.h"
#include "datalog/datalog_calibration_record.h"

class SingleGas;
class ViewHost;

// The event pages of the single-gas views (the GX600 view's Alarm and Bump/Calibration pages,
// the GX610 view's Alarm page) as their hosts use them. The real pages derive from this; the
// blank one shows nothing.
class SingleGasEventsPage : public QWidget {
 public:
  // Column layouts.
  static constexpr int kAlarmLayout = 0;
  static constexpr int kBumpCalibrationLayout = 1;
  static constexpr int kAlarmWithUserLayout = 3;

  using QWidget::QWidget;

  // Prompts of the export and the user table of the user cell.
  virtual void SetHost(ViewHost* /*host*/) {}
  virtual void AttachProduct(SingleGas* /*product*/) {}
  virtual void SetGasId(std::uint16_t /*gasId*/) {}
  // The current user's name in the legacy code page; the first 15 bytes are kept.
  virtual void SetUserName(std::string_view /*name*/) {}
  virtual void UpdateColumnWidths(int /*layout*/) {}
  virtual void ClearEvents() {}
  virtual void AddAlarmRow(DatalogAlarmRecord /*record*/, bool /*keep*/) {}
  virtual void AddBumpRow(DatalogBumpRecord /*record*/) {}
  virtual void AddCalibrationRow(DatalogCalibrationRecord /*record*/) {}
  // Shows the kept alarm rows again in another unit.
  virtual void LoadEvents(std::uint8_t /*unitId*/, std::uint16_t /*decimals*/, std::uint16_t /*gasId*/) {}
  virtual void RedrawList() {}
};
