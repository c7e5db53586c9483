#pragma once

#include <QStringList>

#include "controls/grid_column_trait.h"

class QComboBox;

// A column edited in a drop-down combo box over the cell.
class CGridColumnTraitCombo : public CGridColumnTrait {
  Q_OBJECT

 public:
  using CGridColumnTrait::CGridColumnTrait;

  void AddItem(const QString& text) { items_.append(text); }
  void ClearItems() { items_.clear(); }
  // Editable: a text that no option holds may be typed; otherwise only the options are offered.
  void SetEditable(bool editable) { editable_ = editable; }
  void SetSorted(bool sorted) { sorted_ = sorted; }
  void SetMaxVisibleItems(int count) { maxVisibleItems_ = count; }
  // The largest width of the drop-down list, device-independent pixels.
  void SetMaxDropDownWidth(int width) { maxDropDownWidth_ = width; }
  void SetShowDropDown(bool show) { showDropDown_ = show; }

  bool Edits() const override { return true; }
  QWidget* OnEditBegin(CGridListCtrlEx& list, QWidget* parent, int row, int column) override;
  void OnEditEnd() override { editor_ = nullptr; }
  QString EditorText(QWidget* editor) const override;

  QComboBox* OpenEditor() const { return editor_; }

 protected:
  // The options offered for the row.
  virtual QStringList Options(int row) const;

 private:
  QStringList items_;
  bool editable_ = false;
  bool sorted_ = false;
  int maxVisibleItems_ = 10;
  int maxDropDownWidth_ = 0;  // 0: no limit
  bool showDropDown_ = false;
  QComboBox* editor_ = nullptr;
};
