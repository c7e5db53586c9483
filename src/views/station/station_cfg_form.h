#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "controls/chanel_grid_ctrl.h"
#include "controls/gas_inlet_record.h"
#include "utils/kivrel/kvcommon.h"
#include "views/device_clock.h"

class CalStation;
class CColorEdit;
class GasLib;
class Prompt;
class QCheckBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimeEdit;
class ViewHost;

// What the two station configuration pages share: the station's identity, its clock with "Sync.
// Time with PC", the hibernate timeout and the location with their checks, and the gas-inlet
// grid, which is replaced by a new one on every fill.
class StationCfgForm : public QWidget {
  Q_OBJECT

 public:
  // Selection of the grid after a fill: the first gas name of the first inlet.
  static constexpr int kSelectedGridRow = 4;
  static constexpr int kSelectedGridColumn = 1;

  explicit StationCfgForm(QWidget* parent = nullptr);
  ~StationCfgForm() override;

  void SetProduct(CalStation* station) { station_ = station; }
  CalStation* GetProduct() const { return station_; }
  // Kept for the host; the pages name gases without it.
  void SetGasLibrary(GasLib* library) { gasLibrary_ = library; }
  GasLib* GetGasLibrary() const { return gasLibrary_; }
  virtual void SetViewHost(ViewHost* host);
  // "Now" of the clock and of 31 December of this year; the system clock by default.
  virtual void SetClock(CommonUtils::Clock clock);

  // ---- the clock ----
  void SetDeviceTimeToNow() { clock_.SetDeviceTimeToNow(); }
  void SetDeviceTimeFromRecord(const DeviceClock::Record& record) { clock_.SetDeviceTimeFromRecord(record); }
  void ResetDeviceTime() { clock_.ResetDeviceTime(); }
  // Flag 1: the PC's time is sent, the pickers are disabled; anything else enables them.
  void EnableTimePickers(std::uint16_t flag);
  // A template's value: checks "Sync. Time with PC" for any value but 0, and the pickers follow.
  void SetSyncTimeFlag(int value);
  std::uint8_t SyncTimeFlag() const { return syncFlag_; }
  bool IsSyncTimeChecked() const;
  QString GetDeviceTimeText() const { return clock_.DeviceTimeText(); }
  DeviceClock::Record GetDeviceTimeRecord() const { return clock_.ToRecord(); }
  DeviceClock& Clock() { return clock_; }

  // ---- the fields a Write sends ----
  QString GetHibernateTimeoutText() const;
  QString GetLocationText() const;

  // ---- checks: quiet ones only mark, loud ones also show their box and focus the field ----
  bool ValidateHibernateTimeout(bool quiet);
  bool ValidateLocation(bool quiet);

  // The grid shown now; null before the first fill.
  CChanelGridCtrl* ChannelGrid() const { return grid_; }

 protected:
  // The station's identity, hibernate timeout, location and clock into the fields.
  void LoadIdentity();
  // Identity, hibernate timeout and location emptied; the clock reset, with the box checked and
  // the pickers disabled. The sync flag keeps its value.
  void ClearForm();

  // A whole number of seconds within lower to upper: quiet, an empty field passes; loud, it
  // shows emptyText. A value out of range (or no number) shows rangeText when loud and marks.
  bool CheckSeconds(CColorEdit* edit, bool quiet, int lower, int upper, int rangeText, int emptyText);
  void ShowError(int textId);
  Prompt& GetPrompt();

  // A new, empty grid replaces the shown one (which goes once its calls have returned); the
  // page places it.
  CChanelGridCtrl* NewInletGrid();
  // Lays the grid out for the records and fills their columns and the remarks.
  void FillInletGrid(int dockType, const std::vector<GasInletRecord>& records, int gasRows);
  // Layout, shown, the first gas name selected.
  void ShowInletGrid();
  // 31 December of this year by the page's clock.
  LocalTime EndOfThisYear() const { return utils_->EndOfThisYear(); }

  // The device group: identity, clock and the two settings in a grid of label and field rows;
  // pages add their own rows from NextDeviceRow().
  QGroupBox* DeviceGroup() const { return deviceGroup_; }
  QGridLayout* DeviceGrid() const { return deviceGrid_; }
  int NextDeviceRow() const;

  CColorEdit* hibernate_ = nullptr;
  CColorEdit* location_ = nullptr;
  QCheckBox* syncTime_ = nullptr;

 private:
  void BuildDeviceGroup();
  void OnSyncTimeClicked();

  CalStation* station_ = nullptr;
  GasLib* gasLibrary_ = nullptr;
  ViewHost* host_ = nullptr;
  std::unique_ptr<Prompt> ownPrompt_;
  std::unique_ptr<CommonUtils> utils_;
  DeviceClock clock_;
  std::uint8_t syncFlag_ = 0;
  QPointer<CChanelGridCtrl> grid_;
  CommonUtils::Clock today_ = LocalNow;  // the grid's expiry check

  QGroupBox* deviceGroup_ = nullptr;
  QGridLayout* deviceGrid_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* model_ = nullptr;
  QLineEdit* serial_ = nullptr;
  QLineEdit* firmware_ = nullptr;
  QDateEdit* date_ = nullptr;
  QTimeEdit* time_ = nullptr;
};
