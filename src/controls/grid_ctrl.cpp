/*
 * Shows a table whose column widths are kept at scale 1 in baseWidths_, while the fonts, row
 * height and visible widths are derived from them and scale_. Zooming runs from wheelEvent through
 * SetScale to ApplyScale; a header drag runs the other way, through OnSectionResized, back to a
 * base width. applyingWidths_ tells the grid's own resizing from the user's. Layouts go out by
 * CurrentLayout and SaveLayout and come back by StoredLayout and ApplyLayout; SetLayoutStore has
 * to come first, or nothing is loaded or saved.
 */
#include "controls/grid_ctrl.h"

#include <QHeaderView>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Pixels added to the font's line height for a row and for the header.
constexpr int kRowPadding = 6;
// One wheel notch (120 units) changes the scale by this factor.
constexpr double kZoomStep = 1.1;

}  // namespace

CGridCtrl::CGridCtrl(QWidget* parent) : QTableView(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setWordWrap(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->setVisible(true);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Must be read before SetHeader, which ends in ApplyScale: with the initial 0 the font would
  // shrink to the 1 point minimum.
  baseFontSize_ = font().pointSizeF();
  SetHeader(horizontalHeader());
}

void CGridCtrl::SetHeader(QHeaderView* header) {
  if (header != horizontalHeader()) setHorizontalHeader(header);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsMovable(false);
  header->setStretchLastSection(false);
  // No section carries the sort mark yet, so GetSortColumn answers −1 until a sort takes place.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  // Unique, so that setting the same header again does not report each resize twice.
  connect(header, &QHeaderView::sectionResized, this, &CGridCtrl::OnSectionResized, Qt::UniqueConnection);
  // A new header starts with its own font and section sizes and has to be brought to the current
  // scale.
  ApplyScale();
}

CGridCtrl::~CGridCtrl() = default;

// A width the user drags is kept at scale 1.
void CGridCtrl::OnSectionResized(int column, int, int width) {
  // Widths set by the grid itself must not be converted back, or rounding would shift them: base
  // 101 at scale 0.5 shows as 51, which would return as 102.
  if (applyingWidths_ || column < 0) return;
  if (static_cast<std::size_t>(column) >= baseWidths_.size()) baseWidths_.resize(column + 1, 0);
  // A column dragged to 150 pixels at scale 1.5 is kept as 100.
  baseWidths_[column] = static_cast<int>(std::lround(width / scale_));
  OnUserColumnWidth(column, baseWidths_[column]);
}

void CGridCtrl::SetScalingRange(double minimum, double maximum) {
  // The limits may come in either order. The current scale is then pulled into the new range, so
  // 2.0 becomes 1.5 under a range of 0.5 to 1.5.
  minScale_ = std::min(minimum, maximum);
  maxScale_ = std::max(minimum, maximum);
  SetScale(scale_);
}

void CGridCtrl::SetScale(double scale) {
  // NaN would pass through the clamp and spoil every later width and font size.
  if (!std::isfinite(scale)) return;
  const double clamped = std::clamp(scale, minScale_, maxScale_);
  if (clamped == scale_) return;
  scale_ = clamped;
  ApplyScale();
}

void CGridCtrl::ApplyScale() {
  QFont scaled = font();
  // Qt accepts only point sizes above 0, so small scales stop at 1 point.
  scaled.setPointSizeF(std::max(1.0, baseFontSize_ * scale_));
  setFont(scaled);
  horizontalHeader()->setFont(scaled);
  verticalHeader()->setFont(scaled);
  const int rowHeight = QFontMetrics(scaled).height() + kRowPadding;
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(rowHeight);
  ApplyColumnWidths();
}

void CGridCtrl::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QTableView::wheelEvent(event);
    return;
  }
  // Fine-grained wheels send parts of a notch, which scale in proportion; a turn of 240 units is
  // two notches, a factor of 1.21.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0) SetScale(scale_ * std::pow(kZoomStep, notches));
  // Accepted even when the scale is at its limit, so that Ctrl+wheel does not scroll instead.
  event->accept();
}

void CGridCtrl::EnableMarkSortedColumn(bool mark) {
  horizontalHeader()->setSortIndicatorShown(mark);
  setSortingEnabled(true);
}

void CGridCtrl::SetColumnBaseWidth(int column, int width) {
  if (column < 0) return;
  if (static_cast<std::size_t>(column) >= baseWidths_.size()) baseWidths_.resize(column + 1, 0);
  // The base width is stored even if the column does not exist yet; ApplyColumnWidths puts it into
  // force once it does.
  baseWidths_[column] = std::max(0, width);
  applyingWidths_ = true;
  setColumnWidth(column, static_cast<int>(std::lround(baseWidths_[column] * scale_)));
  applyingWidths_ = false;
}

int CGridCtrl::GetColumnBaseWidth(int column) const {
  return column >= 0 && static_cast<std::size_t>(column) < baseWidths_.size() ? baseWidths_[column] : 0;
}

void CGridCtrl::ApplyColumnWidths() {
  if (model() == nullptr) return;
  const int columns = model()->columnCount();
  // Columns without an entry start at the header's default width, and entries past the last column
  // are dropped.
  baseWidths_.resize(columns, horizontalHeader()->defaultSectionSize());
  applyingWidths_ = true;
  for (int column = 0; column < columns; ++column) {
    setColumnWidth(column, static_cast<int>(std::lround(baseWidths_[column] * scale_)));
  }
  applyingWidths_ = false;
}

int CGridCtrl::GetSortColumn() const {
  const int column = horizontalHeader()->sortIndicatorSection();
  // The header may still name a section that the present model does not have; that counts as
  // unsorted.
  return model() != nullptr && column >= 0 && column < model()->columnCount() ? column : -1;
}

bool CGridCtrl::IsSortAscending() const { return horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder; }

void CGridCtrl::SetLayoutStore(const std::string& section, int index, const std::filesystem::path& registryFile) {
  store_ = std::make_unique<GridLayoutStore>(section, index, registryFile);
}

std::optional<GridLayoutStore::Layout> CGridCtrl::StoredLayout() const {
  return store_ ? store_->Load() : std::nullopt;
}

bool CGridCtrl::LoadState() {
  const std::optional<GridLayoutStore::Layout> layout = StoredLayout();
  if (!layout) return false;
  ApplyLayout(*layout);
  return true;
}

bool CGridCtrl::SaveState() { return SaveLayout(CurrentLayout()); }

bool CGridCtrl::SaveLayout(const GridLayoutStore::Layout& layout) {
  if (!store_) return false;
  std::vector<GridLayoutStore::Column> columns;
  for (int column = 0; column < static_cast<int>(layout.columns.size()); ++column) {
    // An absent entry is written with width 0, which ApplyLayout passes over, so the column keeps
    // the width it has.
    columns.push_back(layout.columns[static_cast<std::size_t>(column)].value_or(GridLayoutStore::Column{column, true, 0}));
  }
  return store_->Save(columns, layout.sortColumn, layout.ascending);
}

GridLayoutStore::Layout CGridCtrl::CurrentLayout() const {
  GridLayoutStore::Layout layout;
  const int columns = model() != nullptr ? model()->columnCount() : 0;
  for (int column = 0; column < columns; ++column) {
    layout.columns.push_back(GridLayoutStore::Column{column, true, GetColumnBaseWidth(column)});
  }
  layout.sortColumn = GetSortColumn();
  layout.ascending = IsSortAscending();
  return layout;
}

// The column order is fixed: a saved place is not applied.
void CGridCtrl::ApplyLayout(const GridLayoutStore::Layout& layout) {
  const int columns = model() != nullptr ? model()->columnCount() : 0;
  const int count = std::min(static_cast<int>(layout.columns.size()), columns);
  for (int column = 0; column < count; ++column) {
    if (layout.columns[column] && layout.columns[column]->width > 0) {
      SetColumnBaseWidth(column, layout.columns[column]->width);
    }
  }
  if (layout.sortColumn >= 0 && layout.sortColumn < columns) {
    // This moves the header's sort mark as well, from which CurrentLayout later reads the sort.
    sortByColumn(layout.sortColumn, layout.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}
