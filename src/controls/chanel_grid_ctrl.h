#pragma once

#include <QStringList>
#include <QTableView>

#include <memory>
#include <vector>

#include "controls/chanel_grid_model.h"
#include "controls/gas_inlet_record.h"
#include "controls/inlet_gas_table.h"

class GridLayoutStore;

// The gas-inlet grid of the station configuration pages, transposed: a column per gas inlet
// between the row labels and the Remarks, and rows for the bottle (lot, expiry) and, per gas
// group, the gas name, its concentration and its unit. The group rows count as rows:
//   0 "Bottle Information"   1 lot   2 expiry
//   3 + 4g "Gas: g+1"        4 + 4g name   5 + 4g concentration   6 + 4g unit
// A page builds it once per layout: SetDockType, LoadInletColumn per inlet, FillRemarks,
// AdjustLayout, show. Dock types 4 to 6 are read-only (see controls/dock_type.h).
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

  // Saves the column widths under "DockType" with the dock type as index (also on destruction).
  void SaveLayout();

  // Wide and tall enough for every column and row.
  QSize sizeHint() const override;

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  void SetDockTypeFields(int dockType);
  void BuildLayout(int gasRowGroups, int inletColumns);
  bool RestoreLayout();
  void SetLabel(int row, const QString& text);
  void SetInletCell(int row, int column, ChanelGridCell cell);
  void ApplySpans();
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
};
