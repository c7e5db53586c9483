#pragma once

#include <cstdint>
#include <map>

#include "controls/grid_column_trait_combo.h"

// The unit column of the gas-channel editor: an editable combo whose options come from the
// row's unit byte, the high nibble's unit always and the low nibble's when not 0. A row never
// set offers the single empty option of byte 0.
class CGridSingleColTraitCombo : public CGridColumnTraitCombo {
  Q_OBJECT

 public:
  static constexpr int kMaxVisibleItems = 7;
  static constexpr int kMaxDropDownWidth = 200;

  explicit CGridSingleColTraitCombo(QObject* parent = nullptr);

  void SetRowFlag(int row, std::uint8_t units) { rowUnits_[row] = units; }
  void ClearRowOptions(int row) { rowUnits_[row] = 0; }
  std::uint8_t RowFlag(int row) const;

 protected:
  QStringList Options(int row) const override;

 private:
  std::map<int, std::uint8_t> rowUnits_;
};
