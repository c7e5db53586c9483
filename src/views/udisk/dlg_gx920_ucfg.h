#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/gas_lib.h"
#include "views/udisk/doxa_disk_page.h"

class CCfgDoxa;
class CDlgEventBumpCal;
class CDlgUsbSensor;
class Prompt;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QStackedWidget;

// One instrument event file found in the disk's LOGS folder.
struct DoxaEventFileRecord {
  std::string serial;
  std::filesystem::path folder;
  std::string fileName;
};

// The "DOXA Info" page of a docking box's USB disk: the configuration the box hands to the
// instruments docked in it (CONFIG/DOXA/MCFG.BIN): the edition, which sensor settings the box
// enforces and eight sensors with their limits and intervals; below it the event files the box
// kept in LOGS, one tab per instrument serial.
class CDlgGX920UCfg : public DoxaDiskPage<CCfgDoxa> {
  Q_OBJECT

 public:
  static constexpr int kSensorPages = 8;
  static constexpr int kEnableFunctionBits = 6;
  static constexpr int kDefaultEdition = 1;
  static constexpr int kEventFamily = 14;
  static constexpr const char kLogsFolder[] = "LOGS";

  explicit CDlgGX920UCfg(QWidget* parent = nullptr);
  ~CDlgGX920UCfg() override;

  // Reads the file (empty: the disk's MCFG.BIN) into the model and fills the page; false when
  // nothing could be shown.
  bool LoadConfigFile(const QString& path = {}) override;
  // The read alone, with its messages; the edition follows the file.
  DoxaDiskFiles<CCfgDoxa>::ReadResult LoadInstrumentConfig(const QString& path);
  void SelectSensorTab(int index);
  int SelectedSensorTab() const;
  bool HasDoxaEventFiles() const;
  // The model's rows and images emptied, and both event lists.
  void ClearPage();

  // The combo's edition as a product id; 0x00120EFC for anything but items 0 to 2.
  std::uint32_t GetEditionProductId() const;
  std::uint32_t ConfigProductId() const override { return GetEditionProductId(); }
  // Selects the combo item of a configuration file's product id.
  void SelectEdition(std::uint32_t productId);
  int EditionIndex() const;

  // Every check with its message; false at the first that fails.
  bool ValidateControls() override;
  // Copies the check boxes and the sensor pages into the model; false (nothing more copied)
  // when the model refused a value.
  bool ValuesToModel() override;
  // 1 << bit enables that edit on every sensor page, its complement disables it.
  void EnableSensorEdit(std::uint8_t mask);

  // The disk's LOGS folder, created when missing.
  std::filesystem::path GetLogsFolder() const;

  // ---- event files ----
  static bool IsDoxaEventFile(const std::filesystem::path& path);
  static std::string ReadEventFileSerial(const std::filesystem::path& path);
  void LoadEventFiles();
  void ShowSerialEvents(int tab);
  const std::vector<DoxaEventFileRecord>& EventFiles() const { return eventFiles_; }
  const std::vector<std::string>& Serials() const { return serials_; }

  CDlgUsbSensor* SensorPage(int index) const;
  CDlgEventBumpCal* EventPage() const { return eventPage_; }
  QTabBar* SensorTabs() const { return sensorTabs_; }
  QTabBar* SerialTabs() const { return serialTabs_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void PromptChanged() override;

 private:
  using Routine = bool (CDlgGX920UCfg::*)();

  QWidget* BuildFunctionGroup();
  QWidget* BuildSensorArea();
  QWidget* BuildEventArea();
  void InsertSensorTabs();
  void OnSensorTabChanged(int index);
  void ShowSensors(std::uint8_t mask);
  void FillSerialTabs();
  bool HasSerialTab(const std::string& serial) const;
  void ShowEventArea(bool show);
  std::uint8_t CheckedMask() const;

  // Each returns true on failure, as the model's setters do.
  bool CheckBoxesToModel();
  bool SensorPagesToModel();
  // Each returns true when the values pass.
  bool ValidateSensorPages();
  bool AlwaysValid() { return true; }

  std::map<int, Routine> toModel_;
  std::map<int, Routine> checks_;
  GasLib gasLib_;
  std::vector<DoxaEventFileRecord> eventFiles_;
  std::vector<std::string> serials_;

  QComboBox* edition_ = nullptr;
  std::array<QCheckBox*, kEnableFunctionBits> functions_{};
  QTabBar* sensorTabs_ = nullptr;
  QStackedWidget* sensorStack_ = nullptr;
  std::array<CDlgUsbSensor*, kSensorPages> sensors_{};
  QWidget* eventArea_ = nullptr;
  QTabBar* serialTabs_ = nullptr;
  CDlgEventBumpCal* eventPage_ = nullptr;
};
