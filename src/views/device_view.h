#pragma once

#include <QWidget>

#include <string>

class Product;
class ViewHost;

// What the main window asks of the view that shows a device or a USB disk. Every operation has
// a harmless default so that a view implements only what it has; a view that cannot copy its
// controls into a model refuses the write.
class DeviceView : public QWidget {
 public:
  using QWidget::QWidget;

  // The main window as this view may use it; given right after construction, before any other
  // call, and outlives the view.
  void SetHost(ViewHost* host) { host_ = host; }
  ViewHost* Host() const { return host_; }

  // Binding to model objects (owned by the main window's device list). station is none unless
  // the device sits in a station or is one.
  virtual void AttachProduct(Product* /*station*/, Product* /*device*/) {}
  virtual void DetachProduct() {}
  virtual Product* GetProduct() const { return nullptr; }
  // Stations: forget the station attached to the datalog page.
  virtual void ResetProducts() { DetachProduct(); }

  virtual void ClearView() {}
  virtual void ClearConfigPages() {}
  virtual void RefreshFromProduct() {}
  virtual void RefreshPages() {}
  virtual void RefreshDatalogPage() {}
  virtual void RefreshEventsPage() {}
  virtual void RefreshBumpCalPage() {}
  // Copies the controls into the attached model object; false (with a reason in statusText
  // when there is one) when a value is refused.
  virtual bool ApplyToProduct(std::string& /*statusText*/) { return false; }

  // Page types: 0 configuration, 2 custom gas, 3 datalog, 4 events, 5 bump and calibration,
  // 7 live readings.
  virtual void ShowPage(int /*pageType*/) {}
  virtual void FillDatalogTree(int /*sessionIndex*/) {}
  // View operation state of the datalog page: 0 none, 1 running, 2 paused, 3 resumed or
  // decoding, 4 ended, 5 no such view.
  virtual void SetDatalogOption(int /*state*/) {}
  virtual int GetDatalogOption() const { return 0; }

  // Log operations of the main window. The datalog page is disabled and emptied as a download
  // or a clear begins, shown for use while older sessions are still being decoded, and the
  // view's usual pages come back when the operation ends.
  virtual void EnableRealtimeControls(bool /*enable*/) {}
  virtual void BeginDatalogDownload() {}
  virtual void BeginDatalogClear() {}
  virtual void ShowDatalogWhileParsing() {}
  virtual void EndLogOperation() {}

  // Around device commands run by workers.
  virtual void BeginDeviceAccess() {}
  virtual bool EndDeviceAccess() { return true; }

  // Empties the user-gas list of the configuration page and those of its first sensorPages
  // sensor pages; a read or a template fills them anew.
  virtual void ClearUserGasLists(int /*sensorPages*/) {}
  // The datalog page's session tree and record list.
  virtual void SetDatalogBrowsingEnabled(bool /*enabled*/) {}

  virtual void SaveTemplate() {}
  virtual void LoadTemplate() {}

  // Station view: its datalog page shows the station's decoded log (or log file names), or
  // the report files of a folder; reports are not ready while the log is rebuilt.
  virtual void ShowStationDatalog() {}
  virtual void ShowStationReports(const std::string& /*folder*/) {}
  virtual void SetReportsReady(bool /*ready*/) {}

  // USB-disk views. The drive letter names the disk only within this window; the files are
  // under its mount folder.
  virtual void SetDriveLetter(char /*drive*/) {}
  virtual void SetDiskFolder(const std::string& /*mountFolder*/) {}
  // The window has raised the busy count before this call. True when a load goes on in the
  // background: it then lowers the count (Host()->LowerBusy()) and reports its end
  // (Host()->OperationSucceeded()) exactly once, however it ends: done, failed or stopped.
  // False when nothing goes on; the window then gives the count back itself.
  virtual bool LoadDisk() { return false; }
  // Ends a background load soon; the load still reports its end.
  virtual void StopDiskLoad() {}
 private:
  ViewHost* host_ = nullptr;
};
