#include "controls/grid_column_trait_combo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTimer>

#include <algorithm>

#include "controls/grid_list_ctrl_ex.h"

QStringList CGridColumnTraitCombo::Options(int) const { return items_; }

QWidget* CGridColumnTraitCombo::OnEditBegin(CGridListCtrlEx& list, QWidget* parent, int row, int column) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(editable_);
  combo->setMaxVisibleItems(maxVisibleItems_);
  if (maxDropDownWidth_ > 0) {
    // The drop-down is the view inside a popup frame of its own: both are bounded.
    combo->view()->setMaximumWidth(maxDropDownWidth_);
    combo->view()->window()->setMaximumWidth(maxDropDownWidth_);
  }
  QStringList options = Options(row);
  if (sorted_) {
    std::stable_sort(options.begin(), options.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  }
  combo->addItems(options);
  // The first option that the cell's text begins, ignoring case; else the text as it stands.
  const QString text = list.GetItemText(row, column);
  const int found = combo->findText(text, Qt::MatchStartsWith);
  if (found >= 0) {
    combo->setCurrentIndex(found);
  } else {
    combo->setCurrentIndex(-1);
    if (editable_) combo->setEditText(text);
  }
  editor_ = combo;
  if (showDropDown_) QTimer::singleShot(0, combo, &QComboBox::showPopup);
  return combo;
}

QString CGridColumnTraitCombo::EditorText(QWidget* editor) const {
  const auto* combo = qobject_cast<QComboBox*>(editor);
  return combo != nullptr ? combo->currentText() : QString();
}
