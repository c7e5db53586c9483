#pragma once

#include "controls/grid_column_trait.h"

// A column edited in a line edit over the cell.
class CGridColumnTraitEdit : public CGridColumnTrait {
  Q_OBJECT

 public:
  using CGridColumnTrait::CGridColumnTrait;

  bool Edits() const override { return true; }
  QWidget* OnEditBegin(CGridListCtrlEx& list, QWidget* parent, int row, int column) override;
};
