/*
 * Draws a menu button at the right edge of each header section for which the glyph source returns
 * 0 or more, and reports left presses on it through MenuButtonClicked. Painting and hit testing
 * share ButtonRectIn, so the area that reacts is the area drawn. A press on the button never
 * reaches QHeaderView, and pressedOnButton_ keeps the matching release from it too.
 */
#include "controls/filter_header_view.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

// The glyphs were drawn 12 by 12 at 96 dpi; the button leaves a margin around them.
constexpr int kGlyphSize = 12;
// 12 + 6 = 18 pixels, which leaves 3 on each side of the glyph.
constexpr int kButtonWidth = kGlyphSize + 6;

}  // namespace

FilterHeaderView::FilterHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  // A QHeaderView made on its own is not clickable by default, and without this a click on a
  // caption would not sort.
  setSectionsClickable(true);
  setHighlightSections(false);
}

// A narrow section gives up at most half its width: 20 pixels leave a button of 10. For a section
// at 0 that is 80 wide, right() is 79 and the button covers 61 to 78, so the last pixel stays free
// for the section's border.
QRect FilterHeaderView::ButtonRectIn(const QRect& sectionRect) const {
  const int width = std::min(kButtonWidth, sectionRect.width() / 2);
  return QRect(sectionRect.right() - width, sectionRect.top() + 1, width, sectionRect.height() - 2);
}

QRect FilterHeaderView::ButtonRect(int section) const {
  if (!glyphOf_ || section < 0 || section >= count() || isSectionHidden(section) || glyphOf_(section) < 0) return {};
  const QRect sectionRect(sectionViewportPosition(section), 0, sectionSize(section), height());
  return ButtonRectIn(sectionRect);
}

// Outside all sections the index is -1, for which ButtonRect is empty and contains no point.
int FilterHeaderView::ButtonAt(const QPoint& position) const {
  const int section = logicalIndexAt(position);
  return ButtonRect(section).contains(position) ? section : -1;
}

void FilterHeaderView::PaintGlyph(QPainter& painter, const QRect& rect, int glyph, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  // The box is centred in rect but not scaled to it, so a narrower button still gets a glyph of
  // full size.
  const QRectF box(rect.center().x() - kGlyphSize / 2.0, rect.center().y() - kGlyphSize / 2.0, kGlyphSize, kGlyphSize);
  QPainterPath shape;
  if (glyph >= 3) {
    // A funnel: a wide top narrowing to a stem.
    shape.moveTo(box.left() + 1, box.top() + 2);
    shape.lineTo(box.left() + 8, box.top() + 2);
    shape.lineTo(box.left() + 5.5, box.top() + 6);
    shape.lineTo(box.left() + 5.5, box.bottom() - 1);
    shape.lineTo(box.left() + 3.5, box.bottom() - 2);
    shape.lineTo(box.left() + 3.5, box.top() + 6);
    shape.closeSubpath();
  } else {
    // A menu arrow pointing down.
    shape.moveTo(box.left() + 1, box.top() + 4);
    shape.lineTo(box.left() + 8, box.top() + 4);
    shape.lineTo(box.left() + 4.5, box.top() + 8);
    shape.closeSubpath();
  }
  painter.drawPath(shape);
  // Glyph 5 is a funnel (5 >= 3) with a descending arrow (5 % 3 = 2); glyph 3 leaves 0 and has no
  // arrow.
  const int sort = glyph % 3;  // 1 ascending, 2 descending
  if (sort != 0) {
    QPainterPath arrow;
    // The arrow spans left + 8 to left + 12 of the box, just beyond the main shape, which ends at
    // left + 8.
    const double x = box.right() - 2;
    if (sort == 1) {
      arrow.moveTo(x, box.top() + 2);
      arrow.lineTo(x + 2, box.top() + 5);
      arrow.lineTo(x - 2, box.top() + 5);
    } else {
      arrow.moveTo(x, box.bottom() - 2);
      arrow.lineTo(x + 2, box.bottom() - 5);
      arrow.lineTo(x - 2, box.bottom() - 5);
    }
    arrow.closeSubpath();
    painter.drawPath(arrow);
    painter.fillRect(QRectF(x - 0.5, sort == 1 ? box.top() + 5 : box.bottom() - 9, 1, 4), colour);
  }
  painter.restore();
}

void FilterHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const int glyph = glyphOf_ ? glyphOf_(logicalIndex) : -1;
  if (glyph < 0) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  // The caption keeps clear of the button.
  const QRect button = ButtonRectIn(rect);
  painter->save();
  painter->setClipRect(rect.adjusted(0, 0, -button.width(), 0));
  QHeaderView::paintSection(painter, rect.adjusted(0, 0, -button.width(), 0), logicalIndex);
  // Lifts the clip, which would otherwise cut off the button strip painted next.
  painter->restore();
  QStyleOptionHeader option;
  initStyleOption(&option);
  // The strip runs to the section's very edge, one pixel past the button, so no gap stays
  // unpainted. CE_HeaderSection draws the background without a label.
  option.rect = QRect(button.left(), rect.top(), rect.right() - button.left() + 1, rect.height());
  option.section = logicalIndex;
  option.position = QStyleOptionHeader::End;
  style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
  PaintGlyph(*painter, button, glyph, palette().color(QPalette::ButtonText));
}

void FilterHeaderView::mousePressEvent(QMouseEvent* event) {
  const int section = event->button() == Qt::LeftButton ? ButtonAt(event->position().toPoint()) : -1;
  if (section < 0) {
    // Cleared here so that a button press whose release never arrived cannot swallow the release
    // of this press.
    pressedOnButton_ = false;
    QHeaderView::mousePressEvent(event);
    return;
  }
  // Set before the signal, because directly connected slots run inside the emit.
  pressedOnButton_ = true;
  event->accept();
  emit MenuButtonClicked(section, ButtonRect(section));
}

void FilterHeaderView::mouseReleaseEvent(QMouseEvent* event) {
  if (pressedOnButton_) {
    pressedOnButton_ = false;
    event->accept();
    return;
  }
  QHeaderView::mouseReleaseEvent(event);
}

bool FilterHeaderView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && tooltipOf_) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int section = ButtonAt(help->pos());
    if (section >= 0) {
      // Passing the button's rectangle makes Qt hide the tip once the mouse leaves the button.
      QToolTip::showText(help->globalPos(), tooltipOf_(section), this, ButtonRect(section));
      return true;
    }
  }
  return QHeaderView::event(event);
}
