#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "controls/gas_inlet_record.h"
#include "utils/kivrel/kvcommon.h"

class CColorEdit;
class CEditGridListCtrl;
class CGridSingleColTraitCombo;
class Prompt;
class QDateEdit;
class QLabel;
class QMenu;

// One gas inlet of the T4 station page: the bottle lot, soak time and expiry date of its test-gas
// bottle and up to five gases (name, concentration, unit) in a small grid. A configuration
// template fills it gas by gas (BeginGasRow, the staged values, SetStagedDecimals); LoadChannel
// reads it back into a GasInletRecord.
class CDlgGasChannel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxGasRows = GasInletRecord::kMaxGases;
  // The gases of the name column come from this pick list of GasSet.
  static constexpr int kGasSet = 2;
  static constexpr int kAddGasCommand = 32772;
  static constexpr int kDeleteGasCommand = 32773;
  static constexpr int kNameColumn = 1;
  static constexpr int kConcentrationColumn = 2;
  static constexpr int kUnitColumn = 3;

  explicit CDlgGasChannel(QWidget* parent = nullptr);
  ~CDlgGasChannel() override;

  // The host's prompt shows the boxes (the real message boxes without one).
  void SetPrompt(Prompt* prompt) { prompt_ = prompt; }
  // "Today" of the expiry check; the system clock by default.
  void SetClock(CommonUtils::Clock clock) { clock_ = std::move(clock); }

  // The controls and the grid read into the page's record, returned by value. A row whose cell
  // is empty keeps the rest of its entry as the record held it.
  GasInletRecord LoadChannel();
  const GasInletRecord& ChannelRecord() const { return record_; }

  void EnableControls(bool enabled);
  bool ControlsEnabled() const { return controlsEnabled_; }
  void SetChannelNumber(int number) { channelNumber_ = number; }
  int ChannelNumber() const { return channelNumber_; }

  // ---- what a template sets ----
  void SetBottleLotText(const QString& text);
  void SetSoakTime(int seconds);
  // "2025-07-04" (see ParseExpiryText); a day that does not exist leaves the picker.
  void SetExpirationText(std::string_view text);
  // Inserts gas row k and stages it for the next gas; a sixth row, or k outside 0 to 4, is
  // refused with a log line and the staged values then go nowhere.
  void BeginGasRow(int k);
  void SetStagedGasId(std::uint16_t id) { staged_.gasId = id; }
  void SetStagedConcentration(std::uint32_t raw) { staged_.concentration = raw; }
  void SetStagedUnit(std::uint32_t unitId) { staged_.unitId = static_cast<std::int32_t>(unitId); }
  // Stores the decimals, then writes the staged gas into its row.
  void SetStagedDecimals(std::uint8_t decimals);

  // ---- checks: quiet ones only mark, loud ones also show their box and focus the field ----
  bool ValidateBottleLot(bool quiet);
  bool ValidateSoakTime(bool quiet);
  bool ValidateExpiration(bool quiet);

  // ---- the gas grid and its menu ----
  // Opens the menu at the mouse cursor: Add while fewer than five rows, Delete while any.
  QMenu* OpenGasMenu();
  void OnAddGas();
  // Deletes the focused row (row 4 without one); the last row stays, with box 871.
  void OnDeleteGas();
  // The first gas of the pick list that no row names; the list's last gas when all are named.
  std::uint16_t PickFreeGas() const;
  // What the unit column offers a row of the gas: (u0 << 4) | u1 | u2 ..., 8 bits, from the
  // unit list of the gas's sensor type.
  static std::uint8_t UnitRowFlag(std::uint16_t gasId);
  CEditGridListCtrl* GasList() const { return grid_; }
  CGridSingleColTraitCombo* UnitColumn() const { return unitColumn_; }

 private:
  void Build();
  void BuildGrid();
  void OnGridCellChanged(int row, int column);
  // Column 1 of the row names the gas; it becomes editable.
  void SetRowGasName(int row, std::uint16_t gasId);
  // The row flag of the gas, and its first unit in the cell; clearOptions empties the row's
  // list first (a new gas, not a template's).
  void PrepareUnitCell(int row, std::uint16_t gasId, bool clearOptions);
  void WriteGasRow();
  void ReadGasRow(int row, InletGasEntry& entry) const;
  bool Fail(CColorEdit* edit, int textId, bool quiet, bool mark);
  Prompt& GetPrompt();

  GasInletRecord record_;
  bool controlsEnabled_ = true;
  int stagedRow_ = -1;
  InletGasEntry staged_;
  std::vector<InletGasEntry> shownGases_;  // each row's gas as filled, by the row's item data
  int channelNumber_ = 0;
  CommonUtils::Clock clock_ = LocalNow;
  Prompt* prompt_ = nullptr;
  std::unique_ptr<Prompt> ownPrompt_;

  QLabel* lotLabel_ = nullptr;
  QLabel* soakLabel_ = nullptr;
  QLabel* expiryLabel_ = nullptr;
  CColorEdit* lot_ = nullptr;
  CColorEdit* soak_ = nullptr;
  QDateEdit* expiry_ = nullptr;
  CEditGridListCtrl* grid_ = nullptr;
  CGridSingleColTraitCombo* unitColumn_ = nullptr;
};
