#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "datalog/default_datalog_tables.h"
#include "views/pages/bump_cal_page.h"

class CDlgGX9xxDeviceEvents;
class DatalogParser;
class MulDiffuGas;
class QTabBar;

// The bump test and calibration event host: tab bar 1141 over three event pages (alarms, bump
// tests, calibrations). It decodes the attached instrument's event log, or event files of a
// USB disk, into the pages and remembers per instrument family which tab was chosen last. The
// two-tab diffusion instrument (family 22) has no bump page: its tab 1 shows the calibrations.
class CDlgEventBumpCal : public BumpCalPage {
  Q_OBJECT

 public:
  static constexpr int kTabId = 1141;
  static constexpr int kAlarmPage = 0;
  static constexpr int kBumpPage = 1;
  static constexpr int kCalibrationPage = 2;
  static constexpr std::size_t kEventRecordSize = 32;

  explicit CDlgEventBumpCal(QWidget* parent = nullptr);
  ~CDlgEventBumpCal() override;

  void SetHost(ViewHost* host) override;
  void AttachGX680(PidGas* product) override;
  void AttachGX900(MultiGas* product) override;
  // A diffusion instrument; any other product is ignored.
  void AttachGX920(Product* product) override;
  void ResetPages() override;
  void ClearView() override;
  void SetUnitsAndFlag(int height, int width, int family) override;
  // The host's gas library selector (a GasLib).
  void SetConfigBuffer(const void* buffer) override;
  void SetSensorSettings(std::vector<int> unitCodes) override;
  void SetSensorSetting(int sensorIndex, int unitCode) override;
  void FillEvents() override;
  void SetTabCaption() override;
  void SetModelFamily(int family) override { SetupPages(family); }
  void SetGridSize(int height, int width) override { SetUnitsAll(height, width); }

  void SetUnitsAll(int height, int width);
  void SetupPages(int family);
  // With the flag and one tab: the bump and calibration tabs come back; without it and three
  // tabs: only "Alarm" stays.
  void AddBumpCalTabs(bool withBumpCal);
  // Adds the records of one event file image to the pages; false (logged) for an image too
  // short for its header.
  bool LoadEventFile(std::span<const std::uint8_t> image);
  void ClearEvents();

  QTabBar* Tabs() const { return tabs_; }
  CDlgGX9xxDeviceEvents* Page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  // The page shown now; -1 when all are hidden.
  int ShownPage() const;

 private:
  struct Format {
    std::uint8_t unit;
    std::uint16_t decimals;
  };
  bool IsTwoTab() const;
  Format DetermineSensorFormat(std::uint16_t sensorId) const;
  std::uint16_t InstrumentGasId(std::uint16_t sensorId, std::uint16_t fallback) const;
  void TakeRecord(DatalogParser& parser, const std::string& serial);
  // fileSerial: the serial text of the event file the record came from.
  void AddBumpToPage(const DatalogParser& parser, const std::string& fileSerial = {});
  void AddCalibrationToPage(const DatalogParser& parser, const std::string& fileSerial = {});
  int RememberedTab() const;
  void ShowOnly(int page);
  void SelectTab(int index);
  void OnTabChanged(int index);
  void InitTabs();
  const DatalogGasLibrary* GasLibrary() const;

  QTabBar* tabs_;
  std::array<CDlgGX9xxDeviceEvents*, 3> pages_{};
  PidGas* pid_ = nullptr;
  MultiGas* multi_ = nullptr;
  MulDiffuGas* diffusion_ = nullptr;
  int diffusionFamily_ = 0;
  bool eventFiles_ = false;
  bool hasGasLibrary_ = false;
  DatalogGasLib gasLibrary_;
  DefaultDatalogTables tables_;
};
