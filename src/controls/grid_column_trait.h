#pragma once

#include <QString>
#include <QStyledItemDelegate>

class CGridListCtrlEx;

// How a column of a grid list shows and edits its cells, as its item delegate. This base is the
// plain text column: it shows the text and opens no editor. The list owns its traits.
class CGridColumnTrait : public QStyledItemDelegate {
  Q_OBJECT

 public:
  struct ColumnState {
    // The column's cells may be edited (when the trait edits at all).
    bool editable = true;
    // Sorting compares the texts as integers instead of case-insensitive texts.
    bool numericSort = false;
  };
  // What a click on a cell of the column does.
  enum class ClickEdit { kNone, kAfterClick, kAtOnce };

  explicit CGridColumnTrait(QObject* parent = nullptr);

  ColumnState& GetColumnState() { return state_; }
  const ColumnState& GetColumnState() const { return state_; }

  // Whether the trait opens an editor for the column at all.
  virtual bool Edits() const { return false; }
  virtual ClickEdit OnClickEditStart() const;
  // Opens the cell's editor as a child of parent, filled from the cell; null when none opens.
  virtual QWidget* OnEditBegin(CGridListCtrlEx& list, QWidget* parent, int row, int column);
  virtual void OnEditEnd() {}
  // The text that the editor commits.
  virtual QString EditorText(QWidget* editor) const;
  // Negative, 0 or positive as a sorts before, with or after b in ascending order.
  virtual int Compare(const QString& a, const QString& b) const;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  CGridListCtrlEx* List() const;

 private:
  ColumnState state_;
};
