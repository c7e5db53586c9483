#include "vornedlg/view_stack.h"

ViewStack::ViewStack(QWidget* parent) : QStackedWidget(parent) {
  connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize ViewStack::sizeHint() const {
  const QWidget* shown = currentWidget();
  return shown != nullptr ? shown->sizeHint().expandedTo(minimumSizeHint()) : QSize();
}

// A view's explicit minimum and its layout's both count: neither may be cut.
QSize ViewStack::minimumSizeHint() const {
  const QWidget* shown = currentWidget();
  return shown != nullptr ? shown->minimumSizeHint().expandedTo(shown->minimumSize()) : QSize();
}
