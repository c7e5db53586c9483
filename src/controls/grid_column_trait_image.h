#pragma once

#include <vector>

#include "controls/grid_column_trait.h"

// A column whose cells show an image of the list's image list before their text. With toggle
// images, a click on an editable cell moves its image to the next of them at once.
class CGridColumnTraitImage : public CGridColumnTrait {
  Q_OBJECT

 public:
  using CGridColumnTrait::CGridColumnTrait;

  void AddImageIndex(int image) { toggles_.push_back(image); }
  // The image after the cell's current one among the toggle images (the first when the current
  // one is none of them); −1 without toggle images.
  int NextImage(int current) const;

  ClickEdit OnClickEditStart() const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  std::vector<int> toggles_;
};
