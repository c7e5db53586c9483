#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "controls/gas_inlet_record.h"
#include "views/udisk/doxa_disk_page.h"

class CCfgDoxaDock;
class CChanelGridCtrl;
class CColorEdit;
class Prompt;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The "Configuration Information" page of a docking box's USB disk: the box's own configuration
// (CONFIG/DOCK/DCFG.BIN): hibernate timeout, maximum bump and purge times, the functions its
// user may run and its two calibration-gas channels, edited in the gas-inlet grid.
class CDlgGX920TUCfg : public DoxaDiskPage<CCfgDoxaDock> {
  Q_OBJECT

 public:
  static constexpr int kDockType = 10;
  static constexpr int kChannels = 2;
  static constexpr int kFunctionBits = 4;
  static constexpr int kGridId = 1503;

  explicit CDlgGX920TUCfg(QWidget* parent = nullptr);
  ~CDlgGX920TUCfg() override;

  // Reads the file (empty: the disk's DCFG.BIN) and shows it; false when it could not be read
  // (a damaged file shows the defaults and still gives false).
  bool LoadConfigFile(const QString& path = {}) override;
  // The read alone, with its messages.
  DoxaDiskFiles<CCfgDoxaDock>::ReadResult LoadDockConfig(const QString& path);
  // No model and no grid until the next disk.
  void DestroyModel();

  // Every check, loud; false at the first that refuses.
  bool ValidateControls() override;
  // Copies the controls into the model; false at the first value the model or the grid
  // refused (nothing after it is copied).
  bool ValuesToModel() override;
  std::uint32_t ConfigProductId() const override;

  bool ValidateVersion(bool silent);
  bool ValidateHibernate(bool silent);
  bool ValidateBumpTime(bool silent);
  bool ValidatePurgeTime(bool silent);
  bool ValidateLocation(bool silent);
  bool ValidateChannelGrid(bool silent);

  // The grid's signals: an inlet's record changed (0x833), the grid must be built anew (0x834).
  void OnInletRecordChanged(int channel, const GasInletRecord& record);
  void OnInletGridRebuilt();
  const GasInletRecord& ChannelRecord(int channel) const { return channels_.at(static_cast<std::size_t>(channel)); }

  CChanelGridCtrl* ChannelGrid() const { return grid_; }

 protected:
  void PromptChanged() override;

 private:
  using Routine = bool (CDlgGX920TUCfg::*)();
  using Check = bool (CDlgGX920TUCfg::*)(bool);

  QWidget* BuildSettingsGroup();
  QWidget* BuildFunctionGroup();
  void ShowControls();
  void RebuildChannelGrid();
  void FillChannelGrid(const std::array<GasInletRecord, kChannels>& records, int channels);
  std::array<GasInletRecord, kChannels> RecordsFromModel() const;
  // A whole number within lower to upper (as a signed integer; anything else is out of range).
  bool CheckNumber(CColorEdit* edit, int lower, int upper, int textId, bool mark, bool silent);
  void Refuse(CColorEdit* edit, int textId, bool silent);

  bool VersionToModel();
  bool HibernateToModel();
  bool BumpTimeToModel();
  bool PurgeTimeToModel();
  bool LocationToModel();
  bool FunctionsToModel();
  bool ChannelGridToModel();
  bool AlwaysValid(bool) { return true; }

  std::map<int, Routine> toModel_;
  std::map<int, Check> checks_;
  std::array<GasInletRecord, kChannels> channels_{};

  CColorEdit* version_ = nullptr;
  CColorEdit* hibernate_ = nullptr;
  CColorEdit* bumpTime_ = nullptr;
  CColorEdit* purgeTime_ = nullptr;
  CColorEdit* location_ = nullptr;
  std::array<QCheckBox*, kFunctionBits> functions_{};
  QWidget* gridArea_ = nullptr;
  QVBoxLayout* gridLayout_ = nullptr;
  QPointer<CChanelGridCtrl> grid_;
};
