#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/grid_column_trait.h"
#include "controls/grid_layout_store.h"
#include "controls/list_ctrl.h"

class QMenu;

// The grid list of the pages: a list whose columns have traits (item delegates) that decide how
// a cell is shown and edited; a focus cell (Left and Right move it; F2, or Space in a list
// without check boxes, edits it); type-ahead in the focus column; sorting by a header click
// with an arrow; row drag and drop when switched on; Ctrl+C copies the selected rows; tool tips
// for cut-off cells; a header menu that shows and hides columns; a grey text while empty; and
// the column layout kept in the registry file.
class CGridListCtrlEx : public CListCtrl {
  Q_OBJECT

 public:
  static constexpr int kEmptyListText = 691;
  static const QColor kEmptyTextColour;
  // The header menu's entry for column n has the command id kShowColumnCommand + n.
  static constexpr int kShowColumnCommand = 0x9000;

  // The rows in their order sorted by a column (order[i] is the row that becomes row i), made
  // once per sort; replaces the comparison of the cells' texts when set.
  using RowOrder = std::function<std::vector<int>(int column, bool ascending)>;
  // The parent may refuse an edit before it begins (false refuses).
  using BeginEditVeto = std::function<bool(int row, int column)>;
  // Told of every accepted edit with the text written into the cell.
  using EndEditNotice = std::function<void(int row, int column, const QString& text)>;

  explicit CGridListCtrlEx(QWidget* parent = nullptr);
  ~CGridListCtrlEx() override;

  // A zero-width hidden first column, so that the visible first column may align as it likes.
  int InsertHiddenLabelColumn();
  // The list owns the trait; null gives a plain text column.
  int InsertColumnTrait(int column, const QString& heading, Align align, int width, CGridColumnTrait* trait);
  CGridColumnTrait* GetColumnTrait(int column) const;
  // Null for a column that does not exist.
  CGridColumnTrait::ColumnState* GetColumnState(int column);

  int GetFocusCell() const;  // the focus column, −1 without one
  int GetFocusRow() const;
  void SetFocusCell(int row, int column);

  void SetImageList(const QList<QIcon>& images) { images_ = images; }
  QIcon GetImage(int image) const;
  int GetCellImage(int row, int column) const;
  bool SetCellImage(int row, int column, int image);
  bool HasCheckBoxes() const;

  void SetEmptyMarkupText(const QString& text);
  const QString& GetEmptyMarkupText() const { return emptyText_; }
  void SetBeginEditVeto(BeginEditVeto veto) { beginEditVeto_ = std::move(veto); }
  void SetEndEditNotice(EndEditNotice notice) { endEditNotice_ = std::move(notice); }
  void SetRowOrder(RowOrder order) { rowOrder_ = std::move(order); }

  // Sorts the rows by the column; false when nothing could be sorted. Shows the arrow.
  virtual bool SortColumn(int column, bool ascending);
  int GetSortColumn() const { return sortColumn_; }
  bool IsSortAscending() const { return ascending_; }

  // The selected rows' visible cells, tab-separated, one line per row.
  QString SelectedRowsText() const;
  void CopySelectedRows() const;

  // Opens the header menu at a point of the header (popup, not modal).
  QMenu* OpenHeaderMenu(const QPoint& at);
  void SetColumnVisible(int column, bool visible);
  bool IsColumnVisible(int column) const;

  // Restores the layout saved under the section and index (call after the columns are in) and
  // saves it again when the list goes.
  void UseLayoutStore(const std::string& section, int index,
                      const std::filesystem::path& registryFile = AppRegistry::DefaultPath());
  bool SaveLayout();

  // The end of an edit: the text (or image) that the editor commits, through OnEditComplete,
  // written into the cell when accepted.
  void CompleteEdit(int row, int column, const std::optional<QString>& text, std::optional<int> image);

 protected:
  // Whether the edit is accepted; may change the text to commit.
  virtual bool OnEditComplete(int row, int column, std::optional<QString>& text, std::optional<int> image);
  // The text that sorting compares for a cell of the column.
  virtual QString SortText(int column, const QString& text) const;
  // A press on a cell: the kit's click handling (edit-at-once traits toggle here).
  void mousePressEvent(QMouseEvent* event) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void SetRowDragEnabled(bool enabled);

 private:
  void OnColumnsInserted(int first, int last);
  void OnColumnsRemoved(int first, int last);
  void ApplyDelegates();
  void OnHeaderClicked(int column);
  void ApplyLayout(const GridLayoutStore::Layout& layout);
  void SortByText(int column, bool ascending);

  std::vector<CGridColumnTrait*> traits_;
  CGridColumnTrait* pendingTrait_ = nullptr;
  QList<QIcon> images_;
  QString emptyText_;
  BeginEditVeto beginEditVeto_;
  EndEditNotice endEditNotice_;
  RowOrder rowOrder_;
  int sortColumn_ = -1;
  bool ascending_ = true;
  std::vector<int> hiddenWidths_;
  std::unique_ptr<GridLayoutStore> layoutStore_;
};
