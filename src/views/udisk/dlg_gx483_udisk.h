#pragma once

#include <filesystem>
#include <string>

#include "views/device_view.h"

class CFilterGridCtrl;
class QVBoxLayout;
struct UDiskLogRecord;
struct EventGridRecord;

// The view of a GX483 disk: the instrument's event log "GX483.LOG" in a filterable grid. The
// grid is made anew at each load and shows only when the log could be read.
class CDlgGX483UDisk : public DeviceView {
  Q_OBJECT

 public:
  explicit CDlgGX483UDisk(QWidget* parent = nullptr);
  ~CDlgGX483UDisk() override;

  void SetDriveLetter(char drive) override { driveLetter_ = drive; }
  void SetDiskFolder(const std::string& mountFolder) override { diskFolder_ = mountFolder; }
  // Reads the whole log on this thread; nothing goes on in the background.
  bool LoadDisk() override;
  void ClearView() override { DestroyLogGrid(); }

  // Null until a disk is loaded.
  CFilterGridCtrl* LogGrid() const { return grid_; }
  char DriveLetter() const { return driveLetter_; }

  static EventGridRecord ToGridRecord(const UDiskLogRecord& record);

 private:
  void CreateLogGrid();
  void DestroyLogGrid();
  void FillLogGrid();
  // A file that is there but cannot be read is named in a box; a missing one says nothing.
  void ReportReadError(const std::string& error);

  QVBoxLayout* layout_;
  CFilterGridCtrl* grid_ = nullptr;
  char driveLetter_ = 0;
  std::filesystem::path diskFolder_;
};
