/*
 * Shows a list in which each column has a trait as its item delegate. traits_ and hiddenWidths_
 * run parallel to the model's columns and are kept so by its insert and remove signals. A plain
 * left click on a toggle image is settled in mousePressEvent and ends in CompleteEdit; other edits
 * pass the checks in edit before the view opens the trait's editor. Header clicks and restored
 * layouts both sort through SortColumn, which records the column and direction for SaveLayout.
 * Columns are addressed by logical index, and only the header knows their visual places.
 */
#include "controls/grid_list_ctrl_ex.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "controls/grid_column_trait_check_box.h"
#include "controls/grid_column_trait_image.h"
#include "vornedlg/ui_text.h"

namespace {

// Room that a cell keeps beside its text, both sides together.
constexpr int kCellTextMargin = 8;

// Shows the wait cursor while the object lives. Qt stacks override cursors, so each one set needs
// exactly one restore; a copy would restore once too often.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

bool CtrlOrShift(Qt::KeyboardModifiers modifiers) {
  return (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
}

}  // namespace

const QColor CGridListCtrlEx::kEmptyTextColour{127, 127, 127};

CGridListCtrlEx::CGridListCtrlEx(QWidget* parent) : CListCtrl(parent), emptyText_(UiText(kEmptyListText)) {
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::EditKeyPressed);
  // Traits follow the model's signals rather than InsertColumnTrait, so that a column inserted in
  // another way gets one too.
  connect(ListModel(), &QAbstractItemModel::columnsInserted, this,
          [this](const QModelIndex&, int first, int last) { OnColumnsInserted(first, last); });
  connect(ListModel(), &QAbstractItemModel::columnsRemoved, this,
          [this](const QModelIndex&, int first, int last) { OnColumnsRemoved(first, last); });
  // The empty text goes with the first row.
  connect(ListModel(), &QAbstractItemModel::rowsInserted, viewport(), qOverload<>(&QWidget::update));
  connect(ListModel(), &QAbstractItemModel::rowsRemoved, viewport(), qOverload<>(&QWidget::update));
  QHeaderView* header = horizontalHeader();
  header->setSectionsClickable(true);
  header->setSectionsMovable(true);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QHeaderView::sectionClicked, this, &CGridListCtrlEx::OnHeaderClicked);
  connect(header, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OpenHeaderMenu(at); });
}

CGridListCtrlEx::~CGridListCtrlEx() {
  // The header and columns still exist here, so their widths and places can be read. The result is
  // not looked at: a failed save does not hold up closing.
  if (layoutStore_) SaveLayout();
}

int CGridListCtrlEx::InsertHiddenLabelColumn() {
  // Without a heading the column is left out of the header menu, so the user cannot bring it into
  // view there.
  const int column = InsertColumnTrait(0, QString(), Align::kLeft, 0, nullptr);
  setColumnHidden(column, true);
  return column;
}

int CGridListCtrlEx::InsertColumnTrait(int column, const QString& heading, Align align, int width,
                                       CGridColumnTrait* trait) {
  // The list becomes the parent and with that the owner of the trait.
  if (trait != nullptr) trait->setParent(this);
  // InsertColumn makes the model emit columnsInserted, and OnColumnsInserted picks the trait up
  // from here while that call is still running.
  pendingTrait_ = trait;
  const int index = InsertColumn(column, heading, align, width);
  // Cleared here too in case no column was added; otherwise a later column would take this trait.
  pendingTrait_ = nullptr;
  return index;
}

// An index out of range gives null. Callers rely on this for the column −1 of an invalid model
// index.
CGridColumnTrait* CGridListCtrlEx::GetColumnTrait(int column) const {
  return column >= 0 && column < static_cast<int>(traits_.size()) ? traits_[column] : nullptr;
}

CGridColumnTrait::ColumnState* CGridListCtrlEx::GetColumnState(int column) {
  CGridColumnTrait* trait = GetColumnTrait(column);
  return trait != nullptr ? &trait->GetColumnState() : nullptr;
}

void CGridListCtrlEx::OnColumnsInserted(int first, int last) {
  for (int column = first; column <= last; ++column) {
    // The first new column takes the waiting trait; further ones, and columns inserted without a
    // trait, get the plain text trait.
    CGridColumnTrait* trait = pendingTrait_ != nullptr ? pendingTrait_ : new CGridColumnTrait(this);
    pendingTrait_ = nullptr;
    traits_.insert(traits_.begin() + column, trait);
    hiddenWidths_.insert(hiddenWidths_.begin() + column, 0);
  }
  ApplyDelegates();
}

void CGridListCtrlEx::OnColumnsRemoved(int first, int last) {
  // From the last to the first, so that erasing an entry does not shift those still to be erased.
  for (int column = last; column >= first; --column) {
    if (column >= static_cast<int>(traits_.size())) continue;
    traits_[column]->deleteLater();  // an editor of the column may still be closing
    traits_.erase(traits_.begin() + column);
    hiddenWidths_.erase(hiddenWidths_.begin() + column);
  }
  ApplyDelegates();
  // The sort mark follows its column: sorted by 5, the removal of columns 1 and 2 leaves 3. If the
  // sorted column itself goes, the list counts as unsorted.
  if (sortColumn_ >= first) sortColumn_ = sortColumn_ > last ? sortColumn_ - (last - first + 1) : -1;
}

// Column delegates are kept by index: every insertion or removal shifts them.
void CGridListCtrlEx::ApplyDelegates() {
  const int count = static_cast<int>(traits_.size());
  // Runs one index past the end: when 3 of 4 columns are left, index 3 still has the old delegate
  // and is cleared.
  for (int column = 0; column <= count; ++column) {
    setItemDelegateForColumn(column, column < count ? traits_[column] : nullptr);
  }
}

int CGridListCtrlEx::GetFocusCell() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

int CGridListCtrlEx::GetFocusRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void CGridListCtrlEx::SetFocusCell(int row, int column) {
  if (ListModel()->HasCell(row, column)) {
    // NoUpdate moves the focus and leaves the selection alone.
    selectionModel()->setCurrentIndex(ListModel()->index(row, column), QItemSelectionModel::NoUpdate);
  }
}

// A number outside the list gives a null icon, which the image trait takes as no image to draw.
QIcon CGridListCtrlEx::GetImage(int image) const { return image >= 0 && image < images_.size() ? images_[image] : QIcon(); }

int CGridListCtrlEx::GetCellImage(int row, int column) const { return ListModel()->Image(row, column); }

bool CGridListCtrlEx::SetCellImage(int row, int column, int image) { return ListModel()->SetImage(row, column, image); }

bool CGridListCtrlEx::HasCheckBoxes() const {
  return std::any_of(traits_.begin(), traits_.end(),
                     [](CGridColumnTrait* trait) { return qobject_cast<CGridColumnTraitCheckBox*>(trait) != nullptr; });
}

void CGridListCtrlEx::SetEmptyMarkupText(const QString& text) {
  emptyText_ = text;
  viewport()->update();
}

QString CGridListCtrlEx::SortText(int, const QString& text) const { return text; }

bool CGridListCtrlEx::SortColumn(int column, bool ascending) {
  if (column < 0 || column >= GetColumnCount()) return false;
  // An empty list skips the sorting but still records the column and shows the mark.
  if (GetItemCount() > 0) {
    const WaitCursor wait;
    // A row order supplied from outside replaces the comparison of texts altogether.
    if (rowOrder_) {
      ListModel()->ReorderRows(rowOrder_(column, ascending));
    } else {
      SortByText(column, ascending);
    }
  }
  sortColumn_ = column;
  ascending_ = ascending;
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  return true;
}

void CGridListCtrlEx::SortByText(int column, bool ascending) {
  CGridColumnTrait* trait = GetColumnTrait(column);
  ListModel()->SortRows([&](int a, int b) {
    const QString x = SortText(column, GetItemText(a, column));
    const QString y = SortText(column, GetItemText(b, column));
    // The trait decides what order means, for instance by time in a date column. Equal rows answer
    // false in both directions, as a sort requires; negating the ascending answer for descending
    // would break that.
    const int order = trait != nullptr ? trait->Compare(x, y) : QString::compare(x, y, Qt::CaseInsensitive);
    return ascending ? order < 0 : order > 0;
  });
}

// The same column turns the direction; a new one starts ascending.
void CGridListCtrlEx::OnHeaderClicked(int column) { SortColumn(column, column == sortColumn_ ? !ascending_ : true); }

QString CGridListCtrlEx::SelectedRowsText() const {
  QString text;
  const QHeaderView* header = horizontalHeader();
  for (const int row : GetSelectedRows()) {
    QStringList cells;
    // Goes by visual place, so that the copied cells stand in the order the user sees after moving
    // columns.
    for (int place = 0; place < header->count(); ++place) {
      const int column = header->logicalIndex(place);
      if (!isColumnHidden(column)) cells.append(GetItemText(row, column));
    }
    // Tabs part the cells and each row ends in a line break, the last one too: two rows of two
    // cells give "a\tb\nc\td\n".
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return text;
}

void CGridListCtrlEx::CopySelectedRows() const {
  const QString text = SelectedRowsText();
  // With no row selected the clipboard keeps what it holds.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

QMenu* CGridListCtrlEx::OpenHeaderMenu(const QPoint& at) {
  auto* menu = new QMenu(this);
  // popup below returns at once, so the menu has to delete itself on closing; the returned pointer
  // is good only until then.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  int shown = 0;
  // Counted before the actions are made, because the lock on the last visible column needs the
  // total.
  for (int column = 0; column < GetColumnCount(); ++column) shown += IsColumnVisible(column) ? 1 : 0;
  for (int column = 0; column < GetColumnCount(); ++column) {
    const QString heading = GetColumnHeading(column);
    if (heading.isEmpty()) continue;  // the hidden label column
    QAction* action = menu->addAction(heading);
    action->setObjectName(QString::number(kShowColumnCommand + column));
    action->setCheckable(true);
    action->setChecked(IsColumnVisible(column));
    // The last visible column stays.
    action->setEnabled(!(IsColumnVisible(column) && shown == 1));
    // Connected after setChecked, so that the initial tick is not taken for a choice of the user.
    connect(action, &QAction::toggled, this, [this, column](bool on) { SetColumnVisible(column, on); });
  }
  menu->popup(horizontalHeader()->mapToGlobal(at));
  return menu;
}

void CGridListCtrlEx::SetColumnVisible(int column, bool visible) {
  // An unchanged state must stop here: hiding a hidden column again would overwrite its remembered
  // width with 0.
  if (column < 0 || column >= GetColumnCount() || visible == IsColumnVisible(column)) return;
  if (!visible) {
    // Read before hiding, because a hidden column reports a width of 0.
    hiddenWidths_[column] = columnWidth(column);
    setColumnHidden(column, true);
    return;
  }
  setColumnHidden(column, false);
  // A column that comes back without a width would stay unseen, so it gets the remembered width,
  // or the header's default when there is none.
  if (columnWidth(column) == 0) {
    setColumnWidth(column, hiddenWidths_[column] > 0 ? hiddenWidths_[column] : horizontalHeader()->defaultSectionSize());
  }
}

bool CGridListCtrlEx::IsColumnVisible(int column) const {
  return column >= 0 && column < GetColumnCount() && !isColumnHidden(column);
}

void CGridListCtrlEx::UseLayoutStore(const std::string& section, int index, const std::filesystem::path& registryFile) {
  layoutStore_ = std::make_unique<GridLayoutStore>(section, index, registryFile);
  // Applied at once and by index, so the columns have to be inserted before this call. From here
  // on the destructor saves the layout.
  if (const std::optional<GridLayoutStore::Layout> layout = layoutStore_->Load()) ApplyLayout(*layout);
}

bool CGridListCtrlEx::SaveLayout() {
  if (!layoutStore_) return false;
  std::vector<GridLayoutStore::Column> columns;
  for (int column = 0; column < GetColumnCount(); ++column) {
    const bool visible = !isColumnHidden(column);
    // The place is the visual one, while the position in the vector is the logical index. A hidden
    // column is saved with its remembered width, since the view reports 0 for it.
    columns.push_back({horizontalHeader()->visualIndex(column), visible,
                       visible ? columnWidth(column) : hiddenWidths_[column]});
  }
  return layoutStore_->Save(columns, sortColumn_, ascending_);
}

// A layout of another column count applies by index, as far as both go.
void CGridListCtrlEx::ApplyLayout(const GridLayoutStore::Layout& layout) {
  const int count = std::min(static_cast<int>(layout.columns.size()), GetColumnCount());
  std::vector<std::pair<int, int>> places;  // place, column
  for (int column = 0; column < count; ++column) {
    const std::optional<GridLayoutStore::Column>& saved = layout.columns[column];
    if (!saved) continue;
    if (saved->visible) {
      setColumnHidden(column, false);
      setColumnWidth(column, saved->width);
    } else {
      hiddenWidths_[column] = saved->width;
      setColumnHidden(column, true);
    }
    places.emplace_back(saved->place, column);
  }
  // Filling the places from left to right keeps those already filled in position, as later moves
  // go further right. Columns 0, 1, 2 saved at places 2, 0, 1 move as 1 0 2, then 1 2 0, and the
  // last move changes nothing.
  std::stable_sort(places.begin(), places.end());
  QHeaderView* header = horizontalHeader();
  for (const auto& [place, column] : places) {
    // A place beyond the present columns, as from a layout with more of them, becomes the last
    // one. The visual index is looked up anew because earlier moves change it.
    header->moveSection(header->visualIndex(column), std::min(place, GetColumnCount() - 1));
  }
  // The saved number may exceed the columns there are, and −1 means unsorted; in both cases the
  // rows keep their order.
  if (layout.sortColumn >= 0 && layout.sortColumn < GetColumnCount()) SortColumn(layout.sortColumn, layout.ascending);
}

void CGridListCtrlEx::CompleteEdit(int row, int column, const std::optional<QString>& text, std::optional<int> image) {
  // A copy, because OnEditComplete may change the text or take it away before it is stored.
  std::optional<QString> committed = text;
  if (!OnEditComplete(row, column, committed, image)) return;
  if (committed) SetItemText(row, column, *committed);
  if (image) SetCellImage(row, column, *image);
  // The notice comes after both changes and carries the text read back from the list, so the
  // receiver sees the cell as it now stands.
  if (endEditNotice_) endEditNotice_(row, column, GetItemText(row, column));
}

bool CGridListCtrlEx::OnEditComplete(int, int, std::optional<QString>& text, std::optional<int> image) {
  // An edit that brings neither text nor image is dropped without a notice.
  return text.has_value() || image.has_value();
}

void CGridListCtrlEx::mousePressEvent(QMouseEvent* event) {
  const QModelIndex hit = indexAt(event->position().toPoint());
  auto* images = qobject_cast<CGridColumnTraitImage*>(GetColumnTrait(hit.column()));
  // Everything but a plain left click on a toggling cell goes to the base class, which selects and
  // may start an edit. A click beside the cells has no trait and ends there too.
  if (event->button() != Qt::LeftButton || !hit.isValid() || images == nullptr || CtrlOrShift(event->modifiers()) ||
      images->OnClickEditStart() != CGridColumnTrait::ClickEdit::kAtOnce) {
    CListCtrl::mousePressEvent(event);
    return;
  }
  // Image toggles and check boxes change at once.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  // The base handler does not run on this path, so the focus cell is set here; the selected rows
  // stay as they are.
  SetFocusCell(hit.row(), hit.column());
  if (beginEditVeto_ && !beginEditVeto_(hit.row(), hit.column())) return;
  // kAtOnce implies at least two toggle images, so NextImage does not answer −1 here. A checked
  // box, image 1, becomes 0.
  CompleteEdit(hit.row(), hit.column(), std::nullopt, images->NextImage(GetCellImage(hit.row(), hit.column())));
}

// Ctrl and Shift clicks select, never edit; the parent may refuse any edit.
bool CGridListCtrlEx::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // With no trigger the view merely offers the event to the delegate. No editor opens, so the
  // parent is not asked.
  if (trigger == QAbstractItemView::NoEditTriggers) return CListCtrl::edit(index, trigger, event);
  if (event != nullptr && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick ||
                           event->type() == QEvent::MouseButtonPress)) {
    // The event type was tested above because the cast is valid for mouse events only.
    if (CtrlOrShift(static_cast<QMouseEvent*>(event)->modifiers())) return false;
  }
  CGridColumnTrait* trait = GetColumnTrait(index.column());
  // Both must agree: the kind of trait has to offer an editor and the column's state has to allow
  // it.
  if (trait == nullptr || !trait->Edits() || !trait->GetColumnState().editable) return false;
  // A selected click only arms a timer here; the edit itself comes back without an event.
  if (trigger != QAbstractItemView::SelectedClicked && beginEditVeto_ && !beginEditVeto_(index.row(), index.column())) {
    return false;
  }
  return CListCtrl::edit(index, trigger, event);
}

void CGridListCtrlEx::keyPressEvent(QKeyEvent* event) {
  // Taken before the base class, as Qt's item views copy just the current cell on this key.
  if (event->matches(QKeySequence::Copy)) {
    CopySelectedRows();
    event->accept();
    return;
  }
  // Space opens the editor of the focus cell, except in a list with check boxes, where the key
  // goes to the base class. It is used up even when edit refuses, so that it does not change the
  // selection as well.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && !HasCheckBoxes() &&
      currentIndex().isValid()) {
    edit(currentIndex(), QAbstractItemView::EditKeyPressed, event);
    event->accept();
    return;
  }
  CListCtrl::keyPressEvent(event);
}

void CGridListCtrlEx::paintEvent(QPaintEvent* event) {
  if (GetItemCount() > 0 || emptyText_.isEmpty()) {
    CListCtrl::paintEvent(event);
    return;
  }
  QPainter painter(viewport());
  // The base class does not paint in this case, so the background has to be filled here first.
  painter.fillRect(viewport()->rect(), palette().brush(QPalette::Base));
  painter.setPen(kEmptyTextColour);
  painter.setFont(font());
  painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextSingleLine, emptyText_);
}

// A tool tip with the whole text for a cell too narrow for it.
bool CGridListCtrlEx::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return CListCtrl::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  const QString text = index.isValid() ? GetItemText(index.row(), index.column()) : QString();
  const QRect rect = index.isValid() ? visualRect(index) : QRect();
  // A text 95 pixels wide in a 100 pixel column gets a tip, since 95 + 8 is more than 100.
  if (!text.isEmpty() && viewport()->fontMetrics().horizontalAdvance(text) + kCellTextMargin > rect.width()) {
    // Given the cell's rectangle, Qt hides the tip as soon as the mouse leaves the cell.
    QToolTip::showText(help->globalPos(), text, viewport(), rect);
  } else {
    QToolTip::hideText();
  }
  // Reported as handled, so that the view does not put up a tip of its own.
  return true;
}

void CGridListCtrlEx::SetRowDragEnabled(bool enabled) {
  setDragEnabled(enabled);
  setAcceptDrops(enabled);
  // dropEvent tests for this mode, so it also decides whether dropped rows are accepted.
  setDragDropMode(enabled ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(enabled);
}

// Rows dropped within the list move there; the drag is then reported as a copy, so that the
// view does not remove the moved rows a second time.
void CGridListCtrlEx::dropEvent(QDropEvent* event) {
  if (event->source() != this || dragDropMode() != QAbstractItemView::InternalMove) {
    event->ignore();
    return;
  }
  const QModelIndex at = indexAt(event->position().toPoint());
  // target is the row before which the dragged rows go; a drop below the last row means the end of
  // the list.
  int target = at.isValid() ? at.row() : GetItemCount();
  if (at.isValid() && dropIndicatorPosition() == QAbstractItemView::BelowItem) ++target;
  const std::vector<int> rows = GetSelectedRows();
  int moved = 0;
  for (const int row : rows) {
    // Moving a row from above the target shifts the following ones up: for rows 1 and 2 dropped at
    // 4, row 2 is found at 1 once row 1 is gone. This counts on ascending row numbers.
    const int from = row < target ? row - moved : row;
    if (ListModel()->MoveRow(from, target)) {
      if (row < target) {
        ++moved;
      } else {
        // A row from below pushes the insertion point down: rows 4 and 5 dropped at 1 land at 1
        // and 2 and keep their order. A refused move changes neither count.
        ++target;
      }
    }
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}
