/*
 * Carries a cell's value from the grid model into an in-place editor and back through
 * Qt::EditRole. The cell's kind, read through a model role, decides which widget createEditor
 * builds. setEditorData and setModelData go by the widget's class instead, so the three must agree
 * on the widget types.
 */
#include "controls/chanel_grid_delegate.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>

#include "controls/chanel_grid_model.h"

namespace {

// A group row answers this role with an empty QVariant, which toInt() turns into 0, that is
// kEmpty, so createEditor takes its default branch.
ChanelGridCell::Kind KindOf(const QModelIndex& index) {
  return static_cast<ChanelGridCell::Kind>(index.data(ChanelGridModel::kKindRole).toInt());
}

}  // namespace

QWidget* ChanelGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  switch (KindOf(index)) {
    case ChanelGridCell::Kind::kDate: {
      auto* editor = new QDateEdit(parent);
      editor->setDisplayFormat(ChanelGridModel::kDateFormat);
      editor->setCalendarPopup(true);
      return editor;
    }
    case ChanelGridCell::Kind::kChoice: {
      auto* editor = new QComboBox(parent);
      editor->addItems(index.data(ChanelGridModel::kOptionsRole).toStringList());
      // A pick is the whole edit: store it and close, as a drop-down list cell does.
      connect(editor, &QComboBox::activated, this, [this, editor](int) {
        // The commit makes the view call setModelData, which reads this editor, so it has to come
        // before the close. The casts are there because createEditor is const and the signals are
        // not.
        emit const_cast<ChanelGridDelegate*>(this)->commitData(editor);
        emit const_cast<ChanelGridDelegate*>(this)->closeEditor(editor);
      });
      return editor;
    }
    case ChanelGridCell::Kind::kText:
      return new QLineEdit(parent);
    default:
      return QStyledItemDelegate::createEditor(parent, option, index);
  }
}

void ChanelGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    const QDate value = index.data(Qt::EditRole).toDate();
    // QDateEdit cannot hold an invalid date, so a cell without one opens on today.
    date->setDate(value.isValid() ? value : QDate::currentDate());
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // findText gives -1 for a text that is not among the options, which leaves the combo box
    // without a selection.
    combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
  } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(index.data(Qt::EditRole).toString());
  } else {
    QStyledItemDelegate::setEditorData(editor, index);
  }
}

void ChanelGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    model->setData(index, date->date(), Qt::EditRole);
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // With nothing selected the cell keeps the text it had, even one the options don't list.
    if (combo->currentIndex() >= 0) model->setData(index, combo->currentText(), Qt::EditRole);
  } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    model->setData(index, line->text(), Qt::EditRole);
  } else {
    QStyledItemDelegate::setModelData(editor, model, index);
  }
}
