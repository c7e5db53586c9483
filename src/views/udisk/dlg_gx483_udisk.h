#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "views/device_view.h"

class CFilterGridCtrl;
class CRevolvCDlg;
class EventGridRows;
class Gx483LogLoader;
class QVBoxLayout;

// The view of a GX483 disk: the instrument's event log "GX483.LOG" in a filterable grid. The
// grid is made anew at each load and shows only when the log could be read. The log is read on
// a thread of its own behind the please-wait window, so that a long one never stops the window.
class CDlgGX483UDisk : public DeviceView {
  Q_OBJECT

 public:
  explicit CDlgGX483UDisk(QWidget* parent = nullptr);
  ~CDlgGX483UDisk() override;

  void SetDriveLetter(char drive) override { driveLetter_ = drive; }
  void SetDiskFolder(const std::string& mountFolder) override { diskFolder_ = mountFolder; }
  // Ends a load still running and makes a new grid. A log that is missing, is no event log or
  // cannot be read leaves it hidden (false: nothing runs); otherwise its reading starts in the
  // background (true), which gives the busy count back and reports its end.
  bool LoadDisk() override;
  // Ends a running load; the grid stays hidden.
  void StopDiskLoad() override;
  void ClearView() override;

  // Null until a disk is loaded.
  CFilterGridCtrl* LogGrid() const { return grid_; }
  char DriveLetter() const { return driveLetter_; }
  // From LoadDisk until the rows of its log stand in the grid (or it ended otherwise).
  bool IsLoading() const { return loading_; }
  CRevolvCDlg* BusyWindow() const { return busy_; }

 private:
  void CreateLogGrid();
  void DestroyLogGrid();
  // Checks the log and starts reading it; false when there is nothing to read.
  bool StartLogRead();
  void OnLogRead(EventGridRows rows, const std::string& error);
  // A file that is there but cannot be read is named in a box; a missing one says nothing.
  void ReportReadError(const std::string& error);

  QVBoxLayout* layout_;
  CFilterGridCtrl* grid_ = nullptr;
  CRevolvCDlg* busy_;
  std::unique_ptr<Gx483LogLoader> loader_;
  char driveLetter_ = 0;
  std::filesystem::path diskFolder_;
  bool loading_ = false;
  int loadGeneration_ = 0;
  // Loads whose end has not come back to this thread yet: each owes the host its busy count.
  int loadsOwingBusy_ = 0;
};
