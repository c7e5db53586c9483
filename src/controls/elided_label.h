#pragma once

#include <QLabel>

// A one-line label that ends a text too long for it with an ellipsis instead of cutting it off
// mid-word; text() stays whole. The owner puts the whole text in the tooltip.
class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
