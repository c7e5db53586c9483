/*
 * Links Qt's delegate calls to the edit steps of a grid column. createEditor asks OnEditBegin for
 * the editor, setModelData passes its text to the list's CompleteEdit, and destroyEditor calls
 * OnEditEnd.
 */
#include "controls/grid_column_trait.h"

#include <QLineEdit>

#include "controls/grid_list_ctrl_ex.h"

CGridColumnTrait::CGridColumnTrait(QObject* parent) : QStyledItemDelegate(parent) {}

CGridColumnTrait::ClickEdit CGridColumnTrait::OnClickEditStart() const {
  return Edits() && state_.editable ? ClickEdit::kAfterClick : ClickEdit::kNone;
}

QWidget* CGridColumnTrait::OnEditBegin(CGridListCtrlEx&, QWidget*, int, int) { return nullptr; }

// Only a QLineEdit yields text; with another kind of editor setModelData passes on an empty
// string.
QString CGridColumnTrait::EditorText(QWidget* editor) const {
  const auto* line = qobject_cast<QLineEdit*>(editor);
  return line != nullptr ? line->text() : QString();
}

int CGridColumnTrait::Compare(const QString& a, const QString& b) const {
  // As numbers 9 comes before 10. Text that is not a whole number counts as 0, so "abc" equals
  // "0". Comparing instead of subtracting avoids overflow.
  if (state_.numericSort) {
    const long long x = a.trimmed().toLongLong();
    const long long y = b.trimmed().toLongLong();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return QString::compare(a, b, Qt::CaseInsensitive);
}

// Null unless the parent is a CGridListCtrlEx, so callers check it.
CGridListCtrlEx* CGridColumnTrait::List() const { return qobject_cast<CGridListCtrlEx*>(parent()); }

QWidget* CGridColumnTrait::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  CGridListCtrlEx* list = List();
  // A null result means that no editor opens.
  if (list == nullptr || !Edits() || !state_.editable) return nullptr;
  // The trait keeps per-edit state (the open editor), as the kit's traits do.
  return const_cast<CGridColumnTrait*>(this)->OnEditBegin(*list, parent, index.row(), index.column());
}

// OnEditBegin has filled the editor.
void CGridColumnTrait::setEditorData(QWidget*, const QModelIndex&) const {}

// The list decides what is written: the end of an edit may change the text.
void CGridColumnTrait::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  if (CGridListCtrlEx* list = List()) list->CompleteEdit(index.row(), index.column(), EditorText(editor), std::nullopt);
}

void CGridColumnTrait::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  // Runs before the base class disposes of the editor, while it still exists.
  const_cast<CGridColumnTrait*>(this)->OnEditEnd();
  QStyledItemDelegate::destroyEditor(editor, index);
}

void CGridColumnTrait::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
  editor->setGeometry(option.rect);
}
