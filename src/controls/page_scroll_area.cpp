#include "controls/page_scroll_area.h"

#include <algorithm>

#include <QEvent>
#include <QScrollBar>
#include <QStyle>

PageScrollArea::PageScrollArea(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void PageScrollArea::SetPage(QWidget* page) {
  setWidget(page);
  page->installEventFilter(this);
}

// The page's width with room for the vertical scroll bar, which a page taller than the area shows.
int PageScrollArea::PageWidth(QSize pageSize) const {
  return pageSize.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2 * frameWidth();
}

QSize PageScrollArea::sizeHint() const {
  const QSize own = QScrollArea::sizeHint();
  return widget() != nullptr ? QSize(std::max(own.width(), PageWidth(widget()->sizeHint())), own.height()) : own;
}

QSize PageScrollArea::minimumSizeHint() const {
  const QSize own = QScrollArea::minimumSizeHint();
  if (widget() == nullptr) return own;
  const QSize page = widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
  return {std::max(own.width(), PageWidth(page)), own.height()};
}

// A page whose least size changed (sensors read, a row shown) changes the area's.
bool PageScrollArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}
