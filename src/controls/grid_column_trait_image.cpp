/*
 * Steps cells through a ring of toggle images and draws the current one as the cell's decoration.
 */
#include "controls/grid_column_trait_image.h"

#include <algorithm>

#include "controls/grid_list_ctrl_ex.h"

int CGridColumnTraitImage::NextImage(int current) const {
  if (toggles_.empty()) return -1;
  const auto at = std::find(toggles_.begin(), toggles_.end(), current);
  // Wraps round: with toggles 0 and 1, current 1 gives 0, and so does an unlisted 5.
  if (at == toggles_.end() || at + 1 == toggles_.end()) return toggles_.front();
  return *(at + 1);
}

CGridColumnTrait::ClickEdit CGridColumnTraitImage::OnClickEditStart() const {
  // A single toggle image leaves nothing to change to, so two are needed.
  return toggles_.size() >= 2 && GetColumnState().editable ? ClickEdit::kAtOnce : ClickEdit::kNone;
}

void CGridColumnTraitImage::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  CGridColumnTrait::initStyleOption(option, index);
  const CGridListCtrlEx* list = List();
  if (list == nullptr) return;
  const QIcon icon = list->GetImage(index.data(ListTextModel::kImageRole).toInt());
  if (icon.isNull()) return;
  option->icon = icon;
  option->features |= QStyleOptionViewItem::HasDecoration;
}
