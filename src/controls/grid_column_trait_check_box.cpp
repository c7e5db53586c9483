/*
 * Registers two toggle images, which lets the inherited click handling flip a cell between them,
 * and paints the cell's image number as a check indicator.
 */
#include "controls/grid_column_trait_check_box.h"

#include "controls/list_text_model.h"

CGridColumnTraitCheckBox::CGridColumnTraitCheckBox(QObject* parent) : CGridColumnTraitImage(parent) {
  AddImageIndex(kUnchecked);
  AddImageIndex(kChecked);
}

void CGridColumnTraitCheckBox::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  // Goes past the image trait's version, so that the number is not drawn as an icon too.
  CGridColumnTrait::initStyleOption(option, index);
  option->features |= QStyleOptionViewItem::HasCheckIndicator;
  option->checkState = index.data(ListTextModel::kImageRole).toInt() == kChecked ? Qt::Checked : Qt::Unchecked;
}
