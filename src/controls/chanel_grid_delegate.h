#pragma once

#include <QStyledItemDelegate>

// The in-place editors of the gas-inlet grid by cell kind: a line edit for texts, a date-only
// field with a calendar for dates, a drop-down list for gas names and units (a pick commits at
// once).
class ChanelGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
