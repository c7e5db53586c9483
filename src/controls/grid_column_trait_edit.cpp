/*
 * Opens a line edit holding the cell's text, all of it selected so that typing replaces it.
 */
#include "controls/grid_column_trait_edit.h"

#include <QLineEdit>

#include "controls/grid_list_ctrl_ex.h"

QWidget* CGridColumnTraitEdit::OnEditBegin(CGridListCtrlEx& list, QWidget* parent, int row, int column) {
  auto* editor = new QLineEdit(parent);
  editor->setText(list.GetItemText(row, column));
  editor->selectAll();
  return editor;
}
