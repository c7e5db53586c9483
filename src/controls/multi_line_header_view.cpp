/*
 * Paints a header whose height is split into equal lines, with group labels above the column
 * captions. The base class draws the sections first, paintSection confining a grouped column's
 * caption to the bottom line, and paintEvent then draws the labels into the space left above.
 * GroupRect takes its place from the current section positions at each call, so labels follow
 * resizing and scrolling without stored geometry.
 */
#include "controls/multi_line_header_view.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

MultiLineHeaderView::MultiLineHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(false);
}

void MultiLineHeaderView::SetHeaderLineCount(int lines) {
  // Kept at one or more, because the painting and rectangle methods divide by it.
  lines_ = std::max(1, lines);
  updateGeometry();
  viewport()->update();
}

void MultiLineHeaderView::AddHeaderItem(Group group) {
  groups_.push_back(std::move(group));
  viewport()->update();
}

// Drops the multi-line marks along with the groups, so the marks have to be set again afterwards.
void MultiLineHeaderView::RemoveAllHeaderItems() {
  groups_.clear();
  multiLine_.clear();
  viewport()->update();
}

void MultiLineHeaderView::SetHeaderMultiLine(int column, bool multiLine) {
  if (multiLine) {
    multiLine_.insert(column);
  } else {
    multiLine_.erase(column);
  }
  viewport()->update();
}

int MultiLineHeaderView::LineHeight() const {
  // The height of a one-line header at the current font.
  return QHeaderView::sizeHint().height();
}

QSize MultiLineHeaderView::sizeHint() const {
  // Names the base class explicitly, here and in LineHeight, as a plain call would come back to
  // this override.
  QSize size = QHeaderView::sizeHint();
  size.setHeight(LineHeight() * lines_);
  return size;
}

bool MultiLineHeaderView::InGroup(int column) const {
  return std::any_of(groups_.begin(), groups_.end(), [column](const Group& group) {
    return column >= group.firstColumn && column < group.firstColumn + group.columnCount;
  });
}

QRect MultiLineHeaderView::GroupRect(int group) const {
  if (group < 0 || static_cast<std::size_t>(group) >= groups_.size()) return {};
  const Group& item = groups_[static_cast<std::size_t>(group)];
  const int first = item.firstColumn;
  // The last column is inclusive and cut to the sections present: a group of three from column 4
  // in a header of six ends at 5. A group wholly past the end gives an empty rectangle.
  const int last = std::min(item.firstColumn + item.columnCount, count()) - 1;
  if (first < 0 || last < first) return {};
  const int left = sectionViewportPosition(first);
  const int right = sectionViewportPosition(last) + sectionSize(last);
  const int lineHeight = height() / lines_;
  // Every line above the captions' line.
  return QRect(left, 0, right - left, lines_ > 1 ? height() - lineHeight : lineHeight);
}

QRect MultiLineHeaderView::CaptionRect(int column) const {
  if (column < 0 || column >= count()) return {};
  const int left = sectionViewportPosition(column);
  if (IsHeaderMultiLine(column) || lines_ == 1 || !InGroup(column)) return QRect(left, 0, sectionSize(column), height());
  const int lineHeight = height() / lines_;
  return QRect(left, height() - lineHeight, sectionSize(column), lineHeight);
}

void MultiLineHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  // The same test as in CaptionRect; the two have to agree for that rectangle to match what is
  // painted.
  if (IsHeaderMultiLine(logicalIndex) || lines_ == 1 || !InGroup(logicalIndex)) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  const int lineHeight = rect.height() / lines_;
  // QRect::bottom() is top + height − 1, hence the + 1: a section from 0 to 39 with two lines gets
  // its caption at 20, 20 high.
  const QRect caption(rect.left(), rect.bottom() + 1 - lineHeight, rect.width(), lineHeight);
  painter->save();
  QHeaderView::paintSection(painter, caption, logicalIndex);
  painter->restore();
}

void MultiLineHeaderView::paintEvent(QPaintEvent* event) {
  QHeaderView::paintEvent(event);
  if (lines_ < 2) return;
  QPainter painter(viewport());
  for (std::size_t group = 0; group < groups_.size(); ++group) {
    const QRect rect = GroupRect(static_cast<int>(group));
    // Skips groups that are cut to nothing or lie outside the area being repainted.
    if (rect.isEmpty() || !rect.intersects(event->rect())) continue;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.text = groups_[group].label;
    option.textAlignment = Qt::AlignCenter;
    option.section = groups_[group].firstColumn;
    option.position = QStyleOptionHeader::Middle;
    // The sort arrow belongs to a single column and is left to its caption.
    option.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_Header, &option, &painter, this);
  }
}
