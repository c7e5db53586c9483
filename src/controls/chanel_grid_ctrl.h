#pragma once

#include <QStringList>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/chanel_grid_model.h"
#include "controls/gas_inlet_record.h"
#include "controls/inlet_column_check.h"
#include "controls/inlet_gas_table.h"

class GridLayoutStore;
class Prompt;

// The gas-inlet grid of the station configuration pages, transposed: a column per gas inlet
// between the row labels and the Remarks, and rows for the bottle (lot, expiry) and, per gas
// group, the gas name, its concentration and its unit. The group rows count as rows:
//   0 "Bottle Information"   1 lot   2 expiry
//   3 + 4g "Gas: g+1"        4 + 4g name   5 + 4g concentration   6 + 4g unit
// A page builds it once per layout: SetDockType, LoadInletColumn per inlet, FillRemarks,
// AdjustLayout, show. Dock types 4 to 6 are read-only (see controls/dock_type.h).
//
// A gas added or deleted through the context menu changes the grid's copy of the inlet's
// record, which goes to the page (InletRecordChanged, at once), and then asks the page to build
// a new grid (RebuildRequested, queued): the page replaces this grid with deleteLater.
class CChanelGridCtrl : public QTableView {
  Q_OBJECT

 public:
  static constexpr int kLotRow = 1;
  static constexpr int kExpiryRow = 2;
  static constexpr int NameRow(int g) { return 4 + 4 * g; }
  static constexpr int ConcentrationRow(int g) { return 5 + 4 * g; }
  static constexpr int UnitRow(int g) { return 6 + 4 * g; }

  static constexpr int kInletColumnWidth = 100;
  static constexpr int kRemarksColumnWidth = 120;
  static constexpr double kMinZoom = 0.1;
  static constexpr double kMaxZoom = 4.0;
  static constexpr int kAddGasCommand = 32772;
  static constexpr int kDeleteGasCommand = 32773;

  // Cell colours (text, background).
  static const QColor kErrorText;
  static const QColor kNormalText;
  static const QColor kCellBackground;
  static const QColor kLabelBackground;
  static const QColor kErrorBackground;

  explicit CChanelGridCtrl(QWidget* parent = nullptr);
  ~CChanelGridCtrl() override;

  // Sets the dock type and builds the layout: gasRowGroups gas groups, inletColumns inlets.
  void SetDockType(int dockType, int gasRowGroups, int inletColumns);
  // Fills column inlet + 1 from the record and keeps a copy of it.
  void LoadInletColumn(int inlet, GasInletRecord record);
  // Fills the Remarks column, column inletCount + 1.
  void FillRemarks(int inletCount, int gasRowGroups);
  void AdjustLayout();

  void SetGasCells(int inlet, int g, const InletGasEntry& entry);
  // The dock type's gas names that no name cell holds yet, in list order.
  QStringList GetFreeGasNames() const;
  void RefreshGasNameChoices();

  int GetDockType() const { return dockType_; }
  bool IsReadOnly() const { return readOnly_; }
  int GetMaxGasCount() const { return maxGasCount_; }
  int GetGasRowGroups() const { return gasRowGroups_; }
  int GetInletColumns() const { return inletColumns_; }
  // The grid's copy of an inlet's record; null for an inlet the layout lacks.
  const GasInletRecord* InletRecord(int inlet) const;

  ChanelGridModel* GridModel() const { return model_; }
  QString CellText(int row, int column) const;

  // 1.0 is the natural size; held to 0.1 to 4.0. Ctrl + wheel steps it by 0.1.
  void SetZoom(double zoom);
  double Zoom() const { return zoom_; }

  // The owning page's prompt shows the boxes (the real message boxes without one).
  void SetPrompt(Prompt* prompt) { prompt_ = prompt; }
  // "Today" of the bottles' expiry check; the system clock by default.
  void SetClock(std::function<LocalTime()> clock) { clock_ = std::move(clock); }

  // Reads column inlet + 1 into record; false, with the record's gas count -1, at the first
  // cell at fault, which gets the error colours (and a box with showMessages).
  bool ReadColumnIntoRecord(int inlet, bool showMessages, GasInletRecord& record, bool checkDuplicates,
                            std::vector<std::uint16_t>& seenGasIds);
  // Lots, then expiry dates, then every concentration; boxes for what fails.
  bool ValidateAll();
  bool ValidateLots(bool quiet);
  // False also when no inlet tested has a gas (nothing would be written).
  bool ValidateExpiryDates(bool quiet);
  bool ValidateConcentrations(bool quiet);
  // A committed edit of a cell: colours it by its check; a new gas name brings its units.
  void OnItemChanged(int row, int column);

  // Opens the gas menu for the selected cell at the mouse cursor, when the rules allow one.
  void ShowGasMenu();
  void AddGas(int inlet);
  void DeleteGas(int inlet, int gasIndex);
  // The first gas of the free names that the record does not hold.
  bool FindFirstFreeGas(int inlet, const GasInletRecord& record, InletGasInfo& info) const;
  // What a column holds, for the checks.
  InletColumnTexts ColumnTexts(int inlet) const;

  // Saves the column widths under "DockType" with the dock type as index (also on destruction).
  void SaveLayout();

  // Wide and tall enough for every column and row.
  QSize sizeHint() const override;

 signals:
  // The grid's copy of an inlet's record changed; the page keeps it.
  void InletRecordChanged(int inlet, GasInletRecord record);
  // Build a new grid from the page's records.
  void RebuildRequested();

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void SetDockTypeFields(int dockType);
  void BuildLayout(int gasRowGroups, int inletColumns);
  bool RestoreLayout();
  void SetLabel(int row, const QString& text);
  void SetInletCell(int row, int column, ChanelGridCell cell);
  void ApplySpans();
  void MarkCell(int row, int column, bool error);
  void ShowBox(int textId, bool errorIcon);
  // The column read silently without the duplicate check, or the grid's copy when that fails.
  GasInletRecord ReadOrCopy(int inlet);
  // Inlets the gas editing works on: 2 in the two-inlet layouts, else 1.
  int EditableInletCount() const;
  // Stores the edited inlet, refreshes the other one, empties the grid and tells the page.
  void FinishGasEdit(int inlet, const GasInletRecord& edited);
  int ContentWidth(int column) const;

  ChanelGridModel* model_;
  int dockType_ = 0;
  bool readOnly_ = false;
  int maxGasCount_ = 4;
  int columnCount_ = 0;
  int gasRowGroups_ = 0;
  int inletColumns_ = 0;
  bool laidOut_ = false;
  bool layoutRestored_ = false;
  double zoom_ = 1.0;
  int baseFontPoints_ = 0;
  std::vector<GasInletRecord> records_;
  std::unique_ptr<GridLayoutStore> layoutStore_;
  Prompt* prompt_ = nullptr;
  std::function<LocalTime()> clock_ = LocalNow;
};
