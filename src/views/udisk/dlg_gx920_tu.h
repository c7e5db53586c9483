#pragma once

#include <QWidget>

#include <filesystem>
#include <string>

class CDlgDeviceDatalog;
class CDlgGX920TUCfg;
class QTabWidget;
class ViewHost;

// The docking unit of a docking-box disk: tab 0 its own configuration page, tab 1 the datalog
// page listing the unit's report files.
class CDlgGX920TU : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTabId = 1141;
  static constexpr int kConfigTab = 0;
  static constexpr int kReportsTab = 1;

  explicit CDlgGX920TU(QWidget* parent = nullptr);
  ~CDlgGX920TU() override;

  void SetHost(ViewHost* host);
  void SetDriveLetter(char drive);
  void SetDiskFolder(const std::filesystem::path& folder);
  // Shows the unit's configuration file (the disk's own with an empty folder) and starts the
  // report listing, which gives the busy count back when it ends.
  void LoadDisk(const QString& folder);
  void StopDiskLoad();
  int GetLoaderState() const;
  void HideDatalogPage();
  void ClearView();

  QTabWidget* Tabs() const { return tabs_; }
  CDlgGX920TUCfg* ConfigPage() const { return cfg_; }
  CDlgDeviceDatalog* DatalogPage() const { return datalog_; }
  // The loader state seen as the last load began.
  int LoaderStateAtLoad() const { return loaderStateAtLoad_; }

 private:
  QTabWidget* tabs_;
  CDlgGX920TUCfg* cfg_;
  CDlgDeviceDatalog* datalog_;
  char driveLetter_ = 0;
  int loaderStateAtLoad_ = 0;
};
