#pragma once

#include <QWidget>

#include <string>

#include "views/device_view.h"

class CDlgDeviceDatalog;
class CDlgGX800UEvent;
class QTabWidget;

// The USB disk of a docking station: tab 0 "Bump/Calibration" lists the disk's reports in the
// datalog page, tab 1 "Alarm" the alarms of the instrument event files on the disk.
class CDlgGX800T1U : public DeviceView {
  Q_OBJECT

 public:
  static constexpr int kTabId = 1141;
  static constexpr int kDatalogTab = 0;
  static constexpr int kAlarmTab = 1;

  explicit CDlgGX800T1U(QWidget* parent = nullptr);
  ~CDlgGX800T1U() override;

  void ClearView() override;
  void SetDriveLetter(char drive) override;
  void SetDiskFolder(const std::string& mountFolder) override;
  // Shows the report tab, reads the event files and starts listing the reports in the
  // background; true (the listing gives the busy count back).
  bool LoadDisk() override;
  void StopDiskLoad() override;
  bool HasEventFiles();
  // Tab 0 the reports; tab 1 the alarms, read from the disk again; other values change nothing.
  void ShowPage(int tab) override;
  void OnTcnSelchangeTab(int tab);

  QTabWidget* Tabs() const { return tabs_; }
  CDlgDeviceDatalog* DatalogPage() const { return datalog_; }
  CDlgGX800UEvent* EventPage() const { return events_; }
  char DriveLetter() const { return drive_; }

 private:
  QTabWidget* tabs_;
  CDlgDeviceDatalog* datalog_;
  CDlgGX800UEvent* events_;
  char drive_ = 0;
};
