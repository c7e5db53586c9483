#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "views/station/station_cfg_form.h"

class QVBoxLayout;

// The configuration page of the docking and calibration stations of families 5, 7, 12 and 15:
// identity, clock, hibernate timeout, location, and the gas inlets in the gas-inlet grid. The
// page keeps a record per inlet (one, or two for families 12 and 15): the grid hands over an
// inlet it changed, the page builds a new grid from them, and they are read back before a Write
// and filled by a configuration template.
class CDlgGX800Cfg : public StationCfgForm {
  Q_OBJECT

 public:
  static constexpr int kInletRecords = 2;
  // Where the grid stands on the page.
  static constexpr int kGridPlaceholder = 1539;

  explicit CDlgGX800Cfg(QWidget* parent = nullptr);
  ~CDlgGX800Cfg() override;

  // The station's fields and channels into the page, in a new grid; the inlet records stay.
  void LoadFromProduct();
  // The fields emptied and the clock reset; the grid and the inlet records stay.
  void ClearPage();
  // Hibernate timeout, then location, loud; false at the first that fails.
  bool ValidateAll();

  // Reads and checks the grid's inlets into the records (a gas may stand in one inlet only):
  // the number of inlets read, or -1 when the grid refused one (it said why).
  int GetInletRecords();
  // A copy of inlet 0 or 1; an empty record for another index.
  GasInletRecord GetInletRecord(int inlet) const;
  // The grid's dock type for a model family; -1 for a family the page does not lay out.
  static int DockTypeOf(int family);
  // 2 for families 12 and 15, else 1.
  static int InletCountOf(int family);

  // ---- a configuration template's values, texts in UTF-8; inlets other than 0 and 1, gases
  // other than 0 to 4 and lots above 15 characters are refused or cut with a log line ----
  void SetInletBottleLot(int inlet, std::string_view lot);
  // "2025-07-04" or "2025- 7- 4"; anything else is 31 December of this year.
  void SetInletExpiration(int inlet, std::string_view text);
  void SelectInletGas(int inlet, int gas);
  // A gas library name; 0xFFFF when the library has none.
  void SetInletGasName(int inlet, std::string_view name);
  void SetInletGasConcentration(int inlet, std::string_view text);
  // A unit name; ppb when no unit has it.
  void SetInletGasUnit(int inlet, std::string_view unit);
  void SetInletGasCount(int inlet, int count);
  // A new grid from the inlet records, as after a template load.
  void RefreshChannelGridFromRecords();

  // ---- what the grid tells the page ----
  void OnInletRecordChanged(int inlet, const GasInletRecord& record);
  void OnInletGridRebuild();

 private:
  int Family() const;
  // The record of a template's inlet; null, with a log line, for an index the page lacks.
  GasInletRecord* TemplateInlet(int inlet, const char* what);
  InletGasEntry* TemplateGas(int inlet, const char* what);
  void PlaceNewGrid();
  void FillChannelGridFromProduct();
  void FillChannelGridFromRecords();

  std::array<GasInletRecord, kInletRecords> inlets_{};
  int currentGas_ = 0;
  QVBoxLayout* gridArea_ = nullptr;
};
