#pragma once

#include "controls/grid_column_trait_image.h"

// A column of check boxes: image 1 is checked, any other unchecked; a click toggles at once.
class CGridColumnTraitCheckBox : public CGridColumnTraitImage {
  Q_OBJECT

 public:
  static constexpr int kUnchecked = 0;
  static constexpr int kChecked = 1;

  explicit CGridColumnTraitCheckBox(QObject* parent = nullptr);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
