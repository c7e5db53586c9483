#pragma once

#include <filesystem>
#include <string>

#include "views/device_view.h"

class CDlgGX920TU;
class CDlgGX920UCfg;
class QTabWidget;

// The view of a docking-box disk: tab 0 the docking unit (its configuration and reports), tab
// 1 the instrument configuration the box hands out. The selected tab and the instrument page's
// sensor tab are remembered in the settings across loads.
class CDlgGX920UDisk : public DeviceView {
  Q_OBJECT

 public:
  static constexpr int kTabId = 1141;
  static constexpr int kUnitTab = 0;
  static constexpr int kInstrumentTab = 1;

  explicit CDlgGX920UDisk(QWidget* parent = nullptr);
  ~CDlgGX920UDisk() override;

  void SetDriveLetter(char drive) override;
  void SetDiskFolder(const std::string& mountFolder) override;
  // Loads both pages and shows the remembered tab; the unit's report listing goes on in the
  // background and gives the busy count back.
  bool LoadDisk() override;
  // A disk pulled while its reports are listed: the datalog page hides and the listing stops.
  void StopDiskLoad() override;
  void ClearView() override;

  void OnTabChanged(int tab);

  QTabWidget* Tabs() const { return tabs_; }
  CDlgGX920TU* UnitView() const { return unit_; }
  CDlgGX920UCfg* InstrumentPage() const { return instrument_; }

 private:
  void ConnectPagesToHost();

  QTabWidget* tabs_;
  CDlgGX920UCfg* instrument_;
  CDlgGX920TU* unit_;
  char driveLetter_ = 0;
};
