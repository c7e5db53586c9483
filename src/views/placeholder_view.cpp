/*
 * Shows the view's name centred in an otherwise empty view and keeps the station and device
 * pointers it is given until they are detached.
 */
#include "views/placeholder_view.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderView::PlaceholderView(const QString& viewName, QWidget* parent) : DeviceView(parent) {
  setObjectName(viewName);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(viewName, this);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
}

void PlaceholderView::AttachProduct(Product* station, Product* device) {
  station_ = station;
  device_ = device;
}

void PlaceholderView::DetachProduct() {
  station_ = nullptr;
  device_ = nullptr;
}
